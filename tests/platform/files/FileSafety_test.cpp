/*
 * Tests atomic file replacement and no-replace renaming. replaceFile keeps the target's
 * permissions, follows symlinks by default, and writes to the file a link names even when that
 * file does not yet exist. With LinkHandling::Refuse it rejects links. It refuses directories,
 * FIFOs and read-only files, and a failed write keeps the old content. SafeFileReplacer writes
 * into a sibling file that is removed if it is never committed, and both commitAsNew and
 * renameNoReplace leave an existing name alone. Sorted folder listings prove that no sibling or
 * stray file is left behind.
 */
#include "platform/files/FileSafety.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using qm::platform::RenameResult;
using qm::platform::ReplaceResult;

namespace
{
// Reads the whole file in binary; a file that cannot be opened reads as an empty string.
std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps text byte for byte, and any existing content is truncated.
void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names are sorted so that comparisons do not depend on directory order; a leftover
// replacement sibling would show up as an extra name.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses the default link handling, which these tests show follows links.
ReplaceResult replaceWith(const fs::path& path, const std::string& text)
{
    return qm::platform::replaceFile(path.string(), text.data(), text.size());
}
} // namespace

TEST(FileSafety, ReplacesKeepingPermissionsAndLinks)
{
    qm::test::TempFolder folder;
    // The name does not exist yet, so the replacement creates the file.
    const auto created = folder.file("new.qmpl");
    EXPECT_EQ(replaceWith(created, "first"), ReplaceResult::Ok);
    EXPECT_EQ(contentOf(created), "first");

    const auto kept = folder.file("kept.qmpl");
    put(kept, "old");
    ::chmod(kept.c_str(), 0640);
    EXPECT_EQ(replaceWith(kept, "new"), ReplaceResult::Ok);
    EXPECT_EQ(contentOf(kept), "new");
    struct stat info = {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A link stays a link; the file it names gets the new content, also when
    // that file does not exist yet.
    const auto link = folder.file("link.qmpl");
    // The relative target is resolved against the link's own folder, so the link names kept.qmpl.
    fs::create_symlink("kept.qmpl", link);
    EXPECT_EQ(replaceWith(link, "through the link"), ReplaceResult::Ok);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(kept), "through the link");
    const auto dangling = folder.file("dangling.qmpl");
    fs::create_symlink("named.qmpl", dangling);
    // The link points at named.qmpl, which does not exist; the replacement creates it and leaves
    // the link in place.
    EXPECT_EQ(replaceWith(dangling, "made"), ReplaceResult::Ok);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(contentOf(folder.file("named.qmpl")), "made");

    // Exactly these five names remain: no temporary sibling is left, and no link was replaced by a
    // regular file.
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"dangling.qmpl", "kept.qmpl", "link.qmpl", "named.qmpl", "new.qmpl"}));
}

TEST(FileSafety, RefusalsLeaveEverythingAsItWas)
{
    qm::test::TempFolder folder;
    fs::create_directory(folder.file("a folder"));
    ASSERT_EQ(::mkfifo(folder.file("a fifo").c_str(), 0600), 0);
    put(folder.file("read-only"), "kept");
    ::chmod(folder.file("read-only").c_str(), 0444);
    // Snapshot taken before any attempt, so that refusals can be shown to create and remove
    // nothing.
    const auto before = namesIn(folder.path());

    const struct
    {
        fs::path target;
        ReplaceResult expected;
    } cases[] = {
        {folder.file("a folder"), ReplaceResult::NotAFile},
        {folder.file("a fifo"), ReplaceResult::NotAFile},
        {folder.file("read-only"), ReplaceResult::ReadOnly},
        {folder.file("no such folder") / "list.qmpl", ReplaceResult::CreateFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target.string());
        EXPECT_EQ(replaceWith(c.target, "new"), c.expected);
    }
    EXPECT_EQ(contentOf(folder.file("read-only")), "kept");
    // The read-only file keeps its content, and the folder listing is unchanged.
    EXPECT_EQ(namesIn(folder.path()), before);
}

// The program's own files refuse a link in their place, to a file or to a
// name not yet taken, and change nothing; a regular file is replaced.
TEST(FileSafety, RefusingLinksWritesNothingThroughThem)
{
    qm::test::TempFolder folder;
    put(folder.file("elsewhere.txt"), "theirs");
    fs::create_symlink(folder.file("elsewhere.txt"), folder.file("link.qmpl"));
    fs::create_symlink(folder.file("made.txt"), folder.file("dangling.qmpl"));
    put(folder.file("own.qmpl"), "old");
    // Refuse mode rejects a link whether it points at an existing file or a free name.
    const auto refusing = [](const fs::path& path) {
        return qm::platform::replaceFile(path.string(), "new", 3, qm::platform::LinkHandling::Refuse);
    };
    EXPECT_EQ(refusing(folder.file("link.qmpl")), ReplaceResult::NotAFile);
    // The dangling link is refused without creating made.txt, which is absent from the final
    // listing.
    EXPECT_EQ(refusing(folder.file("dangling.qmpl")), ReplaceResult::NotAFile);
    EXPECT_EQ(refusing(folder.file("own.qmpl")), ReplaceResult::Ok);
    // A free name is not a link, so it is created normally.
    EXPECT_EQ(refusing(folder.file("new.qmpl")), ReplaceResult::Ok);
    EXPECT_EQ(contentOf(folder.file("elsewhere.txt")), "theirs");
    EXPECT_EQ(contentOf(folder.file("own.qmpl")), "new");
    EXPECT_TRUE(fs::is_symlink(folder.file("link.qmpl")));
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"dangling.qmpl", "elsewhere.txt", "link.qmpl", "new.qmpl", "own.qmpl"}));
}

TEST(FileSafety, AFullDiskKeepsTheOldFileAndLeavesNoSibling)
{
    qm::test::TempFolder folder;
    const auto target = folder.file("list.qmpl");
    put(target, "the user's list");
    {
        // While the limit object is in scope, a 5000-byte file cannot be written in full, so the
        // write fails part-way.
        qm::test::ScopedFileSizeLimit limit(1000);
        // Without the limit, the write could succeed and the test would prove nothing.
        ASSERT_TRUE(limit.isSet());
        EXPECT_EQ(replaceWith(target, std::string(5000, 'x')), ReplaceResult::WriteFailed);
    }
    // The old content survives, and the listing shows the failed sibling was removed.
    EXPECT_EQ(contentOf(target), "the user's list");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.qmpl"});

    // A replacer given up half-way removes its sibling too.
    {
        // This replacer is begun and partly written but never committed, so leaving the block must
        // delete its sibling.
        qm::platform::SafeFileReplacer replacer;
        ASSERT_EQ(replacer.begin(target.string()), ReplaceResult::Ok);
        EXPECT_TRUE(replacer.write("part", 4));
        // The sibling's name is recognised as a replacement sibling of list.qmpl.
        EXPECT_TRUE(
            qm::platform::isReplacementSiblingName(fs::path(replacer.siblingPath()).filename().string(), "list.qmpl"));
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.qmpl"});
}

TEST(FileSafety, RenameNeverReplaces)
{
    qm::test::TempFolder folder;
    put(folder.file("part"), "new");
    put(folder.file("taken"), "old");
    // The existing target wins: the rename reports TargetExists and leaves both files untouched.
    EXPECT_EQ(qm::platform::renameNoReplace(folder.file("part").string(), folder.file("taken").string()),
              RenameResult::TargetExists);
    EXPECT_EQ(contentOf(folder.file("taken")), "old");
    EXPECT_EQ(contentOf(folder.file("part")), "new");
    EXPECT_EQ(qm::platform::renameNoReplace(folder.file("part").string(), folder.file("free").string()),
              RenameResult::Ok);
    EXPECT_EQ(contentOf(folder.file("free")), "new");
    EXPECT_FALSE(qm::platform::pathExists(folder.file("part").string()));
    // part was moved away in the previous step, so there is nothing left to rename.
    EXPECT_EQ(qm::platform::renameNoReplace(folder.file("part").string(), folder.file("other").string()),
              RenameResult::Failed);

    // A replacer committed as a new file takes only a free name.
    for (const char* name : {"taken", "new"})
    {
        // For taken, commitAsNew refuses because the name exists; for new, it creates the file.
        qm::platform::SafeFileReplacer replacer;
        ASSERT_EQ(replacer.begin(folder.file(name).string()), ReplaceResult::Ok);
        EXPECT_TRUE(replacer.write("written", 7));
        EXPECT_EQ(replacer.commitAsNew(),
                  name == std::string("taken") ? ReplaceResult::TargetExists : ReplaceResult::Ok);
    }
    EXPECT_EQ(contentOf(folder.file("taken")), "old");
    EXPECT_EQ(contentOf(folder.file("new")), "written");
    // The refused commit for taken left no sibling behind.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"free", "new", "taken"}));
}
