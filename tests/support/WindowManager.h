#pragma once

// A real window manager in the test's X server, and what it says about the
// program's windows, read from outside as the window manager sees them
// (xprop, xwininfo).

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/MessageLoop.h"
#include "tests/support/TempFolder.h"

namespace qm::test::desktop
{
using qm::test::runCommandOutput;

// A window manager running in the test's X server for the test's length, on
// a session bus of its own (xfwm4 keeps its settings there). Its process id
// is kept in the file so that it can be asked to end (SIGTERM); its bus ends
// with it. The bus listens in the pid file's folder (the test's own), not in
// the system's temporary folder: the bus daemon, ended with the session, leaves
// its socket file behind, and the test's folder goes with everything in it.
class WindowManager
{
public:
    WindowManager(const std::string& commandLine, const std::string& pidFile)
        : m_pidFile(pidFile),
          m_quit("kill -TERM $(cat " + pidFile + ")")
    {
        // A window manager that ran before in this server (a repeated run)
        // left its marks on the root window: without them, the new one is
        // ready once it has announced itself.
        runCommandOutput("xprop -root -remove _NET_SUPPORTING_WM_CHECK -remove _NET_WORKAREA 2>/dev/null");
        const std::string busConfig = writeBusConfig(std::filesystem::path(pidFile).parent_path());
        const std::string line = "exec dbus-run-session --config-file=" + shellQuote(busConfig) +
                                 " -- sh -c 'echo $$ > " + pidFile + "; exec " + commandLine + "'";
        m_started = m_process.start(juce::StringArray{"/bin/sh", "-c", juce::String(line)}, 0);
        // Ready once it has announced itself on the root window.
        m_ready =
            m_started &&
            qm::test::PumpUntil(
                [] {
                    return runCommandOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                           std::string::npos;
                },
                30);
    }
    ~WindowManager()
    {
        if (!m_started)
            return;
        runCommandOutput(m_quit + " 2>/dev/null");
        if (!m_process.waitForProcessToFinish(10000))
        {
            m_process.kill();
            m_process.waitForProcessToFinish(10000);
        }
    }
    bool ready() const { return m_ready; }
    // Lowers the running window manager's priority to the niceness given
    // (renice, each of its threads), so that it waits for a core behind
    // everything else: it frames and moves windows late, as on a busy
    // machine. Done once it is ready, so that its start is never what is
    // starved. False when it is not ready or renice failed.
    bool lowerPriority(int niceness) const
    {
        if (!m_ready)
            return false;
        const std::string tasks = "/proc/$(cat " + shellQuote(m_pidFile) + ")/task";
        return runCommandOutput("ls " + tasks + " | xargs renice -n " + std::to_string(niceness) +
                                " -p >/dev/null 2>&1 && echo lowered")
                   .find("lowered") != std::string::npos;
    }

private:
    // A session bus as the system's own, but listening in the folder.
    static std::string writeBusConfig(const std::filesystem::path& folder)
    {
        const std::string config = (folder / "session-bus.conf").string();
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><keep_umask/>"
                                 "<listen>unix:dir="
                              << folder.string()
                              << "</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        return config;
    }

    std::string m_pidFile;
    std::string m_quit;
    juce::ChildProcess m_process;
    bool m_started = false;
    bool m_ready = false;
};

// Four numbers of a property of a window ("x, y, w, h" or frame extents).
inline std::vector<int> numbers(const std::string& arguments)
{
    const juce::String text(runCommandOutput("xprop " + arguments));
    std::vector<int> values;
    for (const auto& item : juce::StringArray::fromTokens(text.fromFirstOccurrenceOf("=", false, false), ",", ""))
        values.push_back(item.trim().getIntValue());
    return values;
}

// Where a window's client area is on the screen, as the server has it.
inline juce::Rectangle<int> clientBounds(const std::string& window)
{
    const juce::StringArray lines =
        juce::StringArray::fromLines(juce::String(runCommandOutput("xwininfo -id " + window)));
    const auto value = [&](const char* label) {
        for (const auto& line : lines)
            if (line.trim().startsWith(label))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getIntValue();
        return 0;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

// The root window's work area (empty before the window manager has
// published it).
inline juce::Rectangle<int> workAreaOfRoot()
{
    const std::vector<int> area = numbers("-root _NET_WORKAREA");
    return area.size() >= 4 ? juce::Rectangle<int>(area[0], area[1], area[2], area[3]) : juce::Rectangle<int>();
}

inline bool isIconic(const std::string& window)
{
    return runCommandOutput("xprop -id " + window + " WM_STATE").find("Iconic") != std::string::npos;
}

// Where the client is now (empty while minimised).
inline juce::Rectangle<int> shownPlace(const std::string& window)
{
    return isIconic(window) ? juce::Rectangle<int>() : clientBounds(window);
}

// The client windows bottom first, as the window manager stacks them.
inline std::vector<std::string> stacking()
{
    const std::string text = runCommandOutput("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<std::string> ids;
    for (const auto& item :
         juce::StringArray::fromTokens(juce::String(text).fromFirstOccurrenceOf("#", false, false), ", ", ""))
        if (item.startsWith("0x"))
            ids.push_back(std::to_string(item.getHexValue64()));
    return ids;
}

inline std::string topClient()
{
    const auto ids = stacking();
    return ids.empty() ? std::string() : ids.back();
}

inline std::string transientFor(const std::string& window)
{
    const juce::String text(runCommandOutput("xprop -id " + window + " WM_TRANSIENT_FOR"));
    const juce::String hex = text.fromFirstOccurrenceOf("window id # ", false, false).trim();
    return hex.startsWith("0x") ? std::to_string(hex.getHexValue64()) : std::string();
}

// The command line of openbox with a 40-pixel margin below, as a panel
// leaves; its settings are written into the folder.
inline std::string openboxWithPanel(const std::filesystem::path& folder)
{
    const std::string config = (folder / "openbox.xml").string();
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                             "<margins><top>0</top><bottom>40</bottom><left>0</left><right>0</right></margins>"
                             "</openbox_config>\n";
    return "openbox --config-file " + config;
}

// The command line of xfwm4 with its compositor off. Set NO_AT_BRIDGE=1
// beside it to keep the accessibility bus out of the test.
inline std::string xfwm4WithoutCompositor()
{
    return "xfwm4 --compositor=off";
}
} // namespace qm::test::desktop
