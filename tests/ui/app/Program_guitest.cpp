#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/Waits.h"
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
    // A box of the program (named after it) that is on the screen; the
    // framework keeps other windows of that name that are not shown.
    std::string Box()
    {
        // Taken once the same box has been found twice, 300 ms apart, so
        // that it has been drawn.
        std::string id;
        std::string seen;
        qm::test::PumpUntil(
            [&] {
                seen = id;
                id = qm::test::runCommandOutput("xdotool search --onlyvisible --name '^QUILLMARK$' | tail -n1");
                while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
                    id.pop_back();
                if (id.empty() || id != seen)
                {
                    qm::test::PumpFor(300);
                    return false;
                }
                return true;
            },
            60);
        EXPECT_FALSE(id.empty()) << "no box on the screen";
        return id;
    }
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
    // The shown box: a window of that name the framework keeps hidden could
    // be found first, before the question comes.
    const std::string question = Box();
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

// The crash question answered by Return, as a user answers by habit: the
// focus is on its first button (Don't Restore), but Return is Restore's, and
// the killed run's list comes back. A song handed over afterwards joins it.
TEST_F(Program, CrashQuestionAnsweredByReturnRestoresTheList)
{
    const fs::path songs = home.path() / "songs";
    fs::create_directories(songs);
    qm::test::WriteWav(songs / "kept.wav", 44100, 2, 4410, false, [](int, int) { return 0.1f; });
    qm::test::WriteWav(songs / "later.wav", 44100, 2, 4410, false, [](int, int) { return 0.1f; });
    const std::string kept = (songs / "kept.wav").string();
    Start();
    ASSERT_FALSE(Window().empty());
    EXPECT_EQ(
        qm::test::runCommand(qm::test::shellQuote(QM_PROGRAM) + " " + qm::test::shellQuote(kept) + " >/dev/null 2>&1"),
        0);
    ASSERT_TRUE(BackupHas(kept)) << "the first run's list is in its recovery copy";
    ASSERT_TRUE(qm::test::PumpUntil([&] { return NormalQuit() == 0; }, 20)) << "a run is going on";
    Kill("KILL");
    Finish();

    Start();
    const std::string question = Box();
    ASSERT_FALSE(question.empty());
    // Held as a hand holds it: the program sees the press before the release.
    EXPECT_NE(qm::test::runCommand("timeout 20 xdotool windowfocus --sync " + question +
                                   " keydown Return sleep 0.15 keyup Return"),
              124);
    // The restored list is untitled, and may be marked as changed.
    const std::string window = Window("untitled.qmpl[*]? - QUILLMARK");
    ASSERT_FALSE(window.empty());
    Capture("crash-question-return");
    EXPECT_EQ(qm::test::runCommand("cd " + qm::test::shellQuote(songs.string()) + " && " +
                                   qm::test::shellQuote(QM_PROGRAM) + " later.wav >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(BackupHas((songs / "later.wav").string()));
    EXPECT_TRUE(BackupHas(kept, true, 1)) << "the killed run's list was restored";
    Kill("TERM");
    Finish();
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

    // A handed-over name that is not valid UTF-8 is refused and shown; the
    // file its overlong NUL would cut it down to is not added.
    qm::test::WriteWav(songs / "nul", 44100, 2, 4410, false, [](int, int) { return 0.1f; });
    qm::test::WriteWav(songs / "y.wav", 44100, 2, 4410, false, [](int, int) { return 0.1f; });
    EXPECT_EQ(qm::test::runCommand("cd " + qm::test::shellQuote(songs.string()) + " && " +
                                   qm::test::shellQuote(QM_PROGRAM) +
                                   " \"$(printf 'nul\\300\\200x.wav')\" y.wav >/dev/null 2>&1"),
              0);
    const std::string refusal = Box();
    ASSERT_FALSE(refusal.empty());
    Capture("handed-over-invalid-name");
    Keys(refusal, "Return");
    EXPECT_TRUE(BackupHas((songs / "y.wav").string()));
    EXPECT_EQ(Read(Backup()).find((songs / "nul").string() + "<"), std::string::npos);
    Keys(window, "ctrl+q");
    EXPECT_EQ(Finish(), 0);
}

// Voluntary context switches of all the process's threads so far; -1 when it
// is gone.
long long Wakeups(int pid)
{
    std::error_code error;
    long long total = -1;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total = std::max(total, 0LL) + std::atoll(line.c_str() + line.find(':') + 1);
    }
    return total;
}

// Runs the loop until the program wakes fewer than 50 times over a second
// (its start is over then: nothing more comes by itself), up to 40 s; the
// last second's count in `wakeups`.
bool ComesToRest(int pid, long long* wakeups)
{
    constexpr long long kRestingWakeups = 50;
    return qm::test::PumpUntil(
        [&] {
            const long long before = Wakeups(pid);
            qm::test::PumpFor(1000);
            const long long after = Wakeups(pid);
            *wakeups = before < 0 || after < 0 ? -1 : after - before;
            return *wakeups >= 0 && *wakeups < kRestingWakeups;
        },
        40);
}

// Once started, the program comes to rest and its threads sleep (the
// framework's repaint timer alone woke it 100 times a second, from the
// window's creation on). A song handed over by a later start after seconds
// at rest is shown without waiting for anything else to happen.
TEST_F(Program, SleepsAtRestAndShowsAHandedOverSongAtOnce)
{
    const fs::path songs = home.path() / "songs";
    fs::create_directories(songs);
    qm::test::WriteWav(songs / "x.wav", 44100, 2, 4410, false, [](int, int) { return 0.1f; });
    Start();
    const std::string window = Window();
    ASSERT_FALSE(window.empty());

    long long wakeups = -1;
    ASSERT_TRUE(ComesToRest(Pid(), &wakeups)) << "the program at rest wakes " << wakeups << " times a second";

    const juce::Rectangle<int> area = WindowBounds(window);
    std::string atRest;
    ASSERT_TRUE(qm::test::PumpUntilScreenStill(area, {}, 30, &atRest)) << "the main window keeps changing";
    EXPECT_EQ(qm::test::runCommand(qm::test::shellQuote(QM_PROGRAM) + " " +
                                   qm::test::shellQuote((songs / "x.wav").string()) + " >/dev/null 2>&1"),
              0);
    EXPECT_TRUE(qm::test::PumpUntilScreenStill(area, atRest, 10)) << "the handed-over song was not shown";
    Capture("handed-over-at-rest");
    EXPECT_TRUE(BackupHas((songs / "x.wav").string()));
    Keys(window, "ctrl+q");
    EXPECT_EQ(Finish(), 0);
}

// A runtime folder that others may enter is shown to the user, with how to
// mend it. The first start runs all the same; a later one finds it through
// its lock, says so in its language and ends, without a second main window
// and without taking the running program for one that crashed.
TEST_F(Program, AnOpenRuntimeFolderIsShownAndALaterStartEnds)
{
    fs::create_directories(runtime.path() / "quillmark");
    fs::permissions(runtime.path() / "quillmark", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    Start();
    const std::string box = Box();
    ASSERT_FALSE(box.empty());
    Capture("open-folder-first-start");
    Keys(box, "Return");
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(qm::test::PumpUntil([&] { return NormalQuit() == 0; }, 20)) << "a run is going on";

    for (const char* language : {"C.UTF-8", "ja_JP.UTF-8"})
    {
        SCOPED_TRACE(language);
        juce::ChildProcess later;
        const std::string line = std::string("LANG=") + language + " LC_ALL= LC_MESSAGES= exec " +
                                 qm::test::shellQuote(QM_PROGRAM) + " x.wav >/dev/null 2>&1";
        ASSERT_TRUE(later.start(juce::StringArray{"/bin/sh", "-c", juce::String(line)}, 0));
        const std::string refusal = Box();
        ASSERT_FALSE(refusal.empty());
        Capture(std::string("open-folder-later-start-") + (language[0] == 'j' ? "ja" : "en"));
        Keys(refusal, "Return");
        ASSERT_TRUE(later.waitForProcessToFinish(60000));
        EXPECT_EQ(later.getExitCode(), 1u);
    }
    EXPECT_EQ(qm::test::runCommandOutput("xdotool search --name '^untitled.qmpl - QUILLMARK$' | wc -l"), "1\n");
    EXPECT_EQ(NormalQuit(), 0) << "the later starts left the running program's mark alone";
    Keys(window, "ctrl+q");
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(NormalQuit(), 1);
}

// The usage and the version are printed on standard output without a window
// and without asking a running program (the runtime folder is not even made);
// a start that cannot open its display says which one on standard error and
// ends with 1 instead of crashing in its first window.
TEST_F(Program, UsageVersionAndNoDisplay)
{
    // A display number with no server behind it.
    int free = 4000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free)))
        ++free;
    const std::string missing = ":" + std::to_string(free);
    const std::string usage = "Usage: Quillmark [FILE...]\n";
    const struct
    {
        std::string environment;
        std::string arguments;
        int status;
        std::string outStart;
        std::string err;
    } cases[] = {
        {"", "--help", 0, usage, ""},
        {"", "-h x.wav", 0, usage, ""},
        {"", "--version", 0, "Quillmark 1.0.0\n", ""},
        {"DISPLAY=" + missing, "--version", 0, "Quillmark 1.0.0\n", ""},
        {"DISPLAY=" + missing, "x.wav", 1, "", "Quillmark: cannot open display " + missing + "\n"},
    };
    const fs::path out = home.path() / "stdout";
    const fs::path err = home.path() / "stderr";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.environment + " " + c.arguments);
        // A program that opens its window instead runs into the time-out.
        const int status =
            qm::test::runCommand("cd " + qm::test::shellQuote(home.path().string()) + " && " + c.environment +
                                 " timeout 30 " + qm::test::shellQuote(QM_PROGRAM) + " " + c.arguments + " >" +
                                 qm::test::shellQuote(out.string()) + " 2>" + qm::test::shellQuote(err.string()));
        EXPECT_EQ(status, c.status);
        const std::string printed = Read(out);
        EXPECT_EQ(printed.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(printed.empty(), c.outStart.empty());
        EXPECT_EQ(Read(err), c.err);
        EXPECT_FALSE(fs::exists(runtime.path() / "quillmark")) << "no running program was looked for";
    }
    Start("--help");
    EXPECT_EQ(Finish(), 0);
    const std::string printed = Log();
    EXPECT_NE(printed.find("QUILLMARK_CD_IMAGES"), std::string::npos) << printed;
    EXPECT_NE(printed.find("XDG_CONFIG_HOME"), std::string::npos) << printed;
}

// A start that ends with a box (here at a lock planted as a link) ends at
// SIGTERM and SIGINT as the main window does, without the box being answered,
// and still with the status of a refused start.
TEST_F(Program, ARefusedStartEndsAtAQuitSignal)
{
    fs::create_directories(runtime.path() / "quillmark");
    fs::permissions(runtime.path() / "quillmark", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_symlink(home.path() / "elsewhere", runtime.path() / "quillmark" / "instance.lock");
    for (const char* signal : {"TERM", "INT"})
    {
        SCOPED_TRACE(signal);
        Start();
        ASSERT_FALSE(Box().empty());
        Capture(std::string("refused-start-sig") + signal);
        Kill(signal);
        EXPECT_EQ(Finish(), 1);
    }
    EXPECT_FALSE(fs::exists(home.path() / "elsewhere")) << "the link was not followed";
}

// A settings folder that cannot be made is told once at start-up, naming it;
// the program then runs and quits as it does otherwise.
TEST_F(Program, AnUnwritableSettingsFolderIsTold)
{
    std::ofstream(home.path() / "blocked") << "a file where a folder should be";
    qm::test::ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "blocked" / "config").string());
    Start();
    const std::string box = Box();
    ASSERT_FALSE(box.empty());
    Capture("settings-not-kept");
    Keys(box, "Return");
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    // Told once: the box goes, and no other comes after it.
    const auto boxes = [] {
        return qm::test::runCommandOutput("xdotool search --onlyvisible --name '^QUILLMARK$' | wc -l");
    };
    EXPECT_TRUE(qm::test::PumpUntil([&] { return boxes() == "0\n"; }, 20));
    // A box that came later would come before the start is over.
    long long wakeups = -1;
    EXPECT_TRUE(ComesToRest(Pid(), &wakeups))
        << "the program does not come to rest: " << wakeups << " wake-ups a second";
    Capture("settings-not-kept-answered");
    EXPECT_EQ(boxes(), "0\n") << "told once";
    EXPECT_TRUE(QuitByShortcut(window, 60));
    EXPECT_EQ(Finish(), 0);
}
} // namespace
