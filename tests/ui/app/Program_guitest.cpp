#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/WavWriter.h"
#include "tests/ui/app/ProgramUnderTest.h"

// The built program, started as a user starts it, in this test's own X
// server and with settings in a temporary folder.
namespace
{
namespace fs = std::filesystem;

class Program : public ::testing::Test, protected qm::test::ProgramUnderTest
{
protected:
    void Capture(const std::string& name) { ProgramUnderTest::Capture("Program", name); }
};

// A first start quits with Ctrl+Q and notes a normal end; a killed run makes
// the next start clear up and ask; SIGTERM is a normal end too.
TEST_F(Program, StartQuitCrashAndSignals)
{
    Start();
    const std::string first = Window();
    ASSERT_FALSE(first.empty());
    Capture("first-start");
    Keys(first, "ctrl+q");
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(NormalQuit(), 1);

    // Leftovers of a run that did not end normally.
    const fs::path temp = home.path() / "scratch";
    fs::create_directories(temp / "TavrelDiscImage_20240101120000");
    std::ofstream(temp / "TavrelTempFile.abc.tmp") << "x";
    std::ofstream(temp / "TavrelTempFile.abcd.tmp") << "x";
    {
        CHfcPreferences preferences;
        ASSERT_TRUE(preferences.Open());
        preferences.SetString("Export_Disc_TempDirectory", juce::String(temp.string()));
    }
    Start();
    ASSERT_FALSE(Window().empty());
    // The mark is set at the end of the start, after the window shows.
    EXPECT_TRUE(qm::test::PumpUntil([&] { return NormalQuit() == 0; }, 20)) << "a run is going on";
    Kill("KILL");
    Finish();

    Start();
    const std::string question = Window("QUILLMARK");
    ASSERT_FALSE(question.empty());
    Capture("crash-question");
    EXPECT_FALSE(fs::exists(temp / "TavrelDiscImage_20240101120000"));
    EXPECT_FALSE(fs::exists(temp / "TavrelTempFile.abc.tmp"));
    EXPECT_TRUE(fs::exists(temp / "TavrelTempFile.abcd.tmp"));
    Keys(question, "Escape");
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(NormalQuit(), 0) << "the mark of the crashed run stays";
    Kill("TERM");
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(NormalQuit(), 1) << "SIGTERM ends the run normally";
}

// A later start, from another folder and with a relative name, hands its
// file to the running program and ends at once; a stale socket does not stop
// a first start.
TEST_F(Program, LaterStartsHandTheirFilesOver)
{
    fs::create_directories(runtime.path() / "quillmark");
    fs::permissions(runtime.path() / "quillmark", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(runtime.path() / "quillmark" / "instance.sock") << "stale";
    const fs::path songs = home.path() / "songs";
    fs::create_directories(songs / "sub");
    qm::test::WriteWav(songs / "x.wav", 44100, 2, 4410, false, [](int, int) { return 0.1f; });
    Start();
    const std::string window = Window();
    ASSERT_FALSE(window.empty());

    const auto started = std::chrono::steady_clock::now();
    const int status = qm::test::runCommand("cd " + qm::test::shellQuote((songs / "sub").string()) + " && " +
                                            qm::test::shellQuote(QM_PROGRAM) + " ../x.wav >/dev/null 2>&1");
    EXPECT_EQ(status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The recovery copy of the list is written shortly after each change.
    const std::string added = (songs / "x.wav").string();
    EXPECT_TRUE(BackupHas(added)) << "the first program added " << added;
    Capture("handed-over");
    Keys(window, "ctrl+q");
    EXPECT_EQ(Finish(), 0);
}

// A runtime folder that others may enter is refused with a message; the
// program runs without the guard.
TEST_F(Program, AnOpenRuntimeFolderIsRefused)
{
    fs::create_directories(runtime.path() / "quillmark");
    fs::permissions(runtime.path() / "quillmark", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    Start();
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    const std::string log = Log();
    EXPECT_NE(log.find("is not a private folder"), std::string::npos) << log;
    Keys(window, "ctrl+q");
    EXPECT_EQ(Finish(), 0);
}
} // namespace
