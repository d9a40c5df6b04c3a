#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audiofile/aiff/CAiffFileWrite.h"
#include "engine/audiofile/wav/CWavFileWrite.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

namespace
{
uint32_t writeRampUntilFull(CAudioRecorderOutput& writer, uint32_t frames)
{
    std::vector<int32_t> left(frames);
    std::vector<int32_t> right(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        left[i] = static_cast<int32_t>((i & 0x7FFFu) * 0x10000u);
        right[i] = -left[i];
    }
    int32_t* channels[2] = {left.data(), right.data()};
    return writer.WriteInt32(channels, frames);
}
} // namespace

// A full disk (a file-size limit stands in for one) must reach the caller:
// the call whose write fails accepts only what reached the file, writes past it
// are refused, and the close that cannot finish the file says so. Frames still
// staged when the disk fills fail the close. The writers stage up to 192 KiB, so
// the first case writes more than that in one call.
TEST(PcmFileWrite, AFullDiskIsReported)
{
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<CAudioFileWriteBase>()> make;
        uint32_t headerBytes;
    } formats[] = {
        {"full.wav", [] { return std::make_unique<CWavFileWrite>(); }, 44},
        {"full.aif", [] { return std::make_unique<CAiffFileWrite>(); }, 54},
    };
    qm::test::TempFolder folder;
    for (const auto& format : formats)
    {
        SCOPED_TRACE(format.name);
        const auto writer = format.make();
        ASSERT_EQ(writer->Open(folder.file(format.name).u16string().c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);

        qm::test::ScopedFileSizeLimit limit(10000);
        ASSERT_TRUE(limit.isSet());
        const uint32_t accepted = writeRampUntilFull(*writer, 60000);
        const uint32_t afterwards = writeRampUntilFull(*writer, 100);
        const bool closed = writer->Close();
        limit.lift();

        EXPECT_LT(accepted, 60000u);
        EXPECT_LE(format.headerBytes + accepted * 4u, 10000u);
        EXPECT_EQ(afterwards, 0u);
        EXPECT_FALSE(closed);

        // Staged frames that the close cannot write.
        const std::string staged = std::string("staged-") + format.name;
        ASSERT_EQ(writer->Open(folder.file(staged).u16string().c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);
        qm::test::ScopedFileSizeLimit small(1000);
        ASSERT_TRUE(small.isSet());
        EXPECT_EQ(writeRampUntilFull(*writer, 1000), 1000u);
        EXPECT_FALSE(writer->Close());
    }
}
