#pragma once

// The built program, started as a user starts it, in the test's own X server
// with its settings, recovery files and single-instance folder in temporary
// folders. The program is driven from outside: real keys and clicks through
// xdotool, its state read from its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/CTVPreferences.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XInput.h"

namespace qm::test
{
class ProgramUnderTest
{
public:
    ProgramUnderTest() = default;
    ~ProgramUnderTest()
    {
        if (m_pid > 0)
            runCommand("kill -KILL " + std::to_string(m_pid) + " 2>/dev/null");
    }
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Starts the program with the arguments (shell words), in the folder
    // given or the test's own, through the launcher (shell words that run a
    // command, such as `taskset -c 3`) if one is given; its process id is
    // kept for signals. Its output goes to out.log in the home folder.
    void Start(const std::string& arguments = {}, const std::filesystem::path& folder = {},
               const std::string& launcher = {})
    {
        const std::string pidFile = (home.path() / "pid").string();
        std::filesystem::remove(pidFile);
        const std::string into = folder.empty() ? std::string() : "cd " + shellQuote(folder.string()) + " && ";
        const std::string line = into + "echo $$ > " + shellQuote(pidFile) + "; exec " + launcher + " " +
                                 shellQuote(QM_PROGRAM) + " " + arguments + " >" +
                                 shellQuote((home.path() / "out.log").string()) + " 2>&1";
        ASSERT_TRUE(m_process.start(juce::StringArray{"/bin/sh", "-c", juce::String(line)}, 0));
        ASSERT_TRUE(
            PumpUntil([&] { return std::filesystem::exists(pidFile) && std::filesystem::file_size(pidFile) > 0; }, 10));
        std::ifstream(pidFile) >> m_pid;
    }
    int Pid() const { return m_pid; }

    // The X window named exactly `name` (a regular expression), waited for up
    // to a minute (a sanitizer build starts slowly). The framework may make a
    // window's X window again while it sets it up, so the id is taken once the
    // same one has been found twice, 300 ms apart.
    std::string Window(const std::string& name = "untitled.qmpl - QUILLMARK")
    {
        std::string id = xinput::findWindow(name, 60);
        for (int tries = 0; tries < 20 && !id.empty(); ++tries)
        {
            PumpFor(300);
            const std::string again = xinput::findWindow(name, 60);
            if (again == id)
                break;
            id = again;
        }
        return id;
    }
    // Waits for the program to end and gives its exit status. A program that
    // has not ended within 30 s fails the test with its output and where each
    // of its threads waits, and is killed, so the test ends well inside its
    // own time-out with what is needed to find the cause.
    int Finish()
    {
        if (!m_process.waitForProcessToFinish(30000))
        {
            ADD_FAILURE() << "the program has not ended within 30 s; its output:\n"
                          << Log() << "\nits threads:\n"
                          << Stacks();
            runCommand("kill -KILL " + std::to_string(m_pid) + " 2>/dev/null");
            EXPECT_TRUE(m_process.waitForProcessToFinish(30000));
        }
        m_pid = 0;
        return static_cast<int>(m_process.getExitCode());
    }
    // True once the program's process has ended (a zombie has).
    bool Ended() const
    {
        const std::string stat = Read("/proc/" + std::to_string(m_pid) + "/stat");
        const auto state = stat.rfind(") ");
        return stat.empty() || (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0);
    }
    // Presses Ctrl+Q in the window until the program has ended: a quit key
    // that comes while a dialog's modal loop is still unwinding, or while
    // the window is still being activated, is refused like any other input.
    // False when it has not ended within `seconds`.
    bool QuitByShortcut(const std::string& window, int seconds)
    {
        return PumpUntil(
            [&] {
                Keys(window, "ctrl+q");
                return PumpUntil([&] { return Ended(); }, 10);
            },
            seconds);
    }
    // Where each of the program's threads is now (gdb), for a failure's
    // message.
    std::string Stacks() const
    {
        return runCommandOutput("timeout 30 gdb -p " + std::to_string(m_pid) +
                                " -batch -ex 'thread apply all bt 30' 2>&1 | grep -E '^(Thread|#)'");
    }
    // Sends a signal and forgets the process once it has ended.
    void Kill(const char* signal) { runCommand(std::string("kill -") + signal + " " + std::to_string(m_pid)); }
    // Real key presses in the window (xdotool key names).
    void Keys(const std::string& window, const std::string& keys)
    {
        // --sync waits for the focus to arrive, without end if it never does
        // (status 124 from the time-out). Other statuses are not judged:
        // xdotool fails when the keys close the window before it ends.
        EXPECT_NE(runCommand("timeout 20 xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys), 124)
            << "window " << window << " never took the focus for keys " << keys;
    }
    // Types text into the window.
    void Type(const std::string& window, const std::string& text)
    {
        EXPECT_NE(
            runCommand("timeout 30 xdotool windowfocus --sync " + window + " type --delay 30 " + shellQuote(text)), 124)
            << "window " << window << " never took the focus for typing";
    }
    // A click at a point of the screen.
    void Click(juce::Point<int> point)
    {
        xinput::moveToScreen(point);
        xinput::buttonDown();
        xinput::buttonUp();
    }
    // Where the window is on the screen.
    juce::Rectangle<int> WindowBounds(const std::string& window)
    {
        const std::string text = runCommandOutput("xdotool getwindowgeometry --shell " + window);
        juce::Rectangle<int> bounds;
        for (const auto& line : juce::StringArray::fromLines(juce::String(text)))
        {
            const int value = line.fromFirstOccurrenceOf("=", false, false).getIntValue();
            if (line.startsWith("X="))
                bounds.setX(value);
            else if (line.startsWith("Y="))
                bounds.setY(value);
            else if (line.startsWith("WIDTH="))
                bounds.setWidth(value);
            else if (line.startsWith("HEIGHT="))
                bounds.setHeight(value);
        }
        return bounds;
    }
    // The value the program keeps to tell a normal end from a crash (-2 when
    // the settings cannot be read, -1 when it was never written).
    int NormalQuit()
    {
        CHfcPreferences preferences;
        if (!preferences.Open())
            return -2;
        return preferences.GetInt("AppHasNormallyQuit", -1);
    }
    juce::File Capture(const std::string& suite, const std::string& name)
    {
        return screenshots::captureScreen(suite, name);
    }
    std::string Log() const { return Read(home.path() / "out.log"); }
    // The recovery copy of the list, written shortly after each change.
    std::filesystem::path Backup() const { return home.path() / "config" / "Tavrel" / "TavrelBackup.qmpl"; }
    // Waits until the recovery copy holds (or no longer holds) a text.
    bool BackupHas(const std::string& text, bool present = true, int seconds = 30)
    {
        return PumpUntil([&] { return (Read(Backup()).find(text) != std::string::npos) == present; }, seconds);
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempFolder home;
    ScopedEnv homeVariable{"HOME", home.path().string()};
    ScopedEnv configVariable{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    // The single-instance guard's folder (a fresh temporary folder is 0700).
    TempFolder runtime;
    ScopedEnv runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().string()};

private:
    juce::ChildProcess m_process;
    int m_pid = 0;
};
} // namespace qm::test
