// One cap on picture bytes for every source: a cover in an MP3's ID3 tag, in
// a WMA file's attributes or in an MP4 file holds the picture byte budget and
// no more. The size the file declares is checked before a byte is copied,
// and a cover inside the budget is copied once on its way to the decoder:
// the process's peak memory shows both.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audiofile/media/CAsfAttributeWriter.h"
#include "engine/audiofile/tags/CImageFileRead.h"
#include "tests/support/HostileMedia.h"
#include "tests/support/TempFolder.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kBudget = CImageFileReadBase::kMaxPictureBytes;
constexpr std::int64_t kSlackKiB = 24 * 1024;

// A small real JPEG (the tools that write an MP4's cover read its size).
const Bytes& Jpeg()
{
    static const Bytes bytes = [] {
        std::ifstream in(std::filesystem::path(QM_SOURCE_DIR) / "tests/fuzz/seeds/picture_decoder/yuv420.jpg",
                         std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

enum class Source
{
    Mp3,
    Wma,
    Mp4,
};

// An audio file of the kind whose cover is `size` bytes: the JPEG, then
// zeros.
std::filesystem::path WriteCovered(const qm::test::TempFolder& folder, Source source, std::uint32_t size)
{
    const std::string name = std::to_string(size);
    const auto run = [](const std::string& command) { ASSERT_EQ(qm::test::runCommand(command), 0) << command; };
    switch (source)
    {
    case Source::Mp3: {
        const auto path = folder.file(name + ".mp3");
        qm::test::WriteMp3WithCoverBytes(path, Jpeg(), "image/jpeg", size - Jpeg().size());
        return path;
    }
    case Source::Wma: {
        const auto path = folder.file(name + ".wma");
        run("ffmpeg -v error -y -f lavfi -i sine=duration=0.5 -c:a wmav2 " + qm::test::shellQuote(path.string()));
        Bytes cover(size, 0);
        std::copy(Jpeg().begin(), Jpeg().end(), cover.begin());
        CAsfAttributeWriter attributes;
        attributes.AddPicture(u"image/jpeg", cover.data(), size);
        EXPECT_TRUE(attributes.WriteTo(path.u16string().c_str()));
        return path;
    }
    case Source::Mp4: {
        const auto cover = folder.file(name + ".jpg");
        Bytes bytes(size, 0);
        std::copy(Jpeg().begin(), Jpeg().end(), bytes.begin());
        qm::test::WriteBytes(cover, bytes);
        const auto path = folder.file(name + ".m4a");
        run("ffmpeg -v error -y -f lavfi -i sine=duration=0.5 -i " + qm::test::shellQuote(cover.string()) +
            " -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic " + qm::test::shellQuote(path.string()));
        std::filesystem::remove(cover);
        return path;
    }
    }
    return {};
}

struct CoverCase
{
    const char* name;
    Source source;
    std::uint32_t size;
};

TEST(CoverBudget, EverySourceHoldsTheBudgetAndCopiesOnce)
{
    qm::test::TempFolder folder;
    const std::int64_t budgetKiB = kBudget / 1024;
    const CoverCase cases[] = {
        {"MP3 at the budget", Source::Mp3, kBudget}, {"MP3 past it", Source::Mp3, kBudget + 1},
        {"WMA at the budget", Source::Wma, kBudget}, {"WMA past it", Source::Wma, kBudget + 1},
        {"MP4 at the budget", Source::Mp4, kBudget}, {"MP4 past it", Source::Mp4, kBudget + 1},
    };
    for (const CoverCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = WriteCovered(folder, c.source, c.size);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(qm::test::ResetPeakResident(getpid()));
        const std::int64_t before = qm::test::ResidentKiB(getpid());
        {
            const std::unique_ptr<CImageFileReadBase> reader(CreateImageFileRead(path.u16string().c_str()));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->GetDataSize(), c.size) << "the declared size";
            if (c.size <= kBudget)
            {
                ASSERT_EQ(reader->Load(), c.size);
                EXPECT_EQ(Bytes(reader->GetData(), reader->GetData() + Jpeg().size()), Jpeg());
            }
            else
            {
                EXPECT_EQ(reader->Load(), 0u);
                EXPECT_EQ(reader->GetData(), nullptr);
            }
        }
        const std::int64_t rise = qm::test::PeakResidentKiB(getpid()) - before;
        const std::int64_t copies = c.size <= kBudget ? budgetKiB : 0;
        EXPECT_LT(rise, copies + kSlackKiB) << "KiB of peak memory";
        std::filesystem::remove(path);
    }
}
} // namespace
