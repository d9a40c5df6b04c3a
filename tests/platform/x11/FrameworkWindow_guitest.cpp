// The framework's native window as the program builds it (with the patches of
// cmake/juce-patches/): it sleeps at rest, wakes for a repaint or a
// vertical-blank listener, handles X events that Xlib read into its queue
// while the message thread waited for a reply, and keeps the foremost of two
// modal windows in front.

#include <gtest/gtest.h>

#include "platform/x11/DesktopWindowRoles.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XInput.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
// A window that counts its paints and the keys it is given, and paints one
// colour.
class CountingWindow final : public juce::Component
{
public:
    CountingWindow()
    {
        setWantsKeyboardFocus(true);
        setOpaque(true);
        setBounds(100, 100, 300, 200);
        addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        setVisible(true);
    }
    ~CountingWindow() override { removeFromDesktop(); }
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(colour);
    }
    bool keyPressed(const juce::KeyPress&) override
    {
        ++presses;
        return true;
    }
    bool keyStateChanged(bool down) override
    {
        if (!down)
            ++releases;
        return false;
    }
    juce::Colour colour = juce::Colours::darkgrey;
    int paints = 0;
    int presses = 0;
    int releases = 0;
};

// Voluntary context switches of the framework's timer thread so far (the
// thread that wakes the message thread for every timer); -1 when not found.
long long TimerThreadWakeups()
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "JUCE Timer")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atoll(line.c_str() + line.find(':') + 1);
    }
    return -1;
}

// The timer thread's wake-ups over a second of running the message loop. A
// window's vertical-blank timer alone would wake it 100 times (60 on a
// display that reports 60 Hz); with no timer due it wakes 10 times.
long long TimerWakeupsOverASecond()
{
    const long long before = TimerThreadWakeups();
    qm::test::PumpFor(1000);
    const long long after = TimerThreadWakeups();
    return before < 0 || after < 0 ? -1 : after - before;
}

constexpr long long kRestingWakeups = 30;

// The window sleeps once painted, also with its back buffer kept (the timer
// fires once more, 3 s after the last paint, to drop it). A change of its
// content is painted at once and reaches the X server at once, both while the
// buffer is kept and after seconds at rest; a vertical-blank listener
// attached then is called; when the listener goes, it sleeps again.
TEST(FrameworkWindow, SleepsAtRestAndWakesForARepaintOrAListener)
{
    CountingWindow window;
    ASSERT_TRUE(qm::test::PumpUntil([&] { return window.paints > 0; }, 10)) << "the window was never painted";
    // The timer thread names itself once it runs, which a busy machine may
    // not let it do by the first paint.
    ASSERT_TRUE(qm::test::PumpUntil([] { return TimerThreadWakeups() >= 0; }, 10)) << "no thread named \"JUCE Timer\"";

    // What counts is what the X server shows, read through a connection of
    // its own without running the loop: a paint whose pictures stay in
    // Xlib's output buffer is not seen until some other request goes out.
    const juce::Point<int> middle = window.getScreenBounds().getCentre();
    const auto changeTo = [&](juce::Colour colour, const char* when) {
        const int paintsBefore = window.paints;
        window.colour = colour;
        window.repaint();
        const auto changed = std::chrono::steady_clock::now();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return window.paints > paintsBefore; }, 5))
            << "a change " << when << " was not painted";
        EXPECT_LT(std::chrono::steady_clock::now() - changed, std::chrono::seconds(1))
            << "the repaint " << when << " waited";
        const auto shown = qm::test::screenshots::screenPixel(middle);
        EXPECT_EQ(shown.value_or(juce::Colours::transparentBlack).toDisplayString(true), colour.toDisplayString(true))
            << "the change " << when << " was painted but not sent to the server";
    };

    EXPECT_LT(TimerWakeupsOverASecond(), kRestingWakeups) << "a painted window at rest keeps the timer thread awake";
    changeTo(juce::Colours::orange, "with the back buffer kept");

    // Past the back buffer's release: the window has rested for seconds.
    qm::test::PumpFor(3500);
    EXPECT_LT(TimerWakeupsOverASecond(), kRestingWakeups) << "the window wakes after its back buffer went";
    changeTo(juce::Colours::skyblue, "after seconds at rest");

    int blanks = 0;
    {
        juce::VBlankAttachment listener(&window, [&] { ++blanks; });
        EXPECT_TRUE(qm::test::PumpUntil([&] { return blanks >= 3; }, 5))
            << "a listener attached at rest was called " << blanks << " times";
    }
    EXPECT_LT(TimerWakeupsOverASecond(), kRestingWakeups) << "the window stays awake after its listener went";
}

// A key pressed and released while the message thread waits for a reply of
// the X server (here a pointer query, as a button's repaint makes) is read
// into Xlib's queue with that reply, and the connection has nothing more to
// read; the loop still hands it over before it sleeps (it was left there
// until some later event came: a dialog stayed open after its Escape until
// the mouse moved).
TEST(FrameworkWindow, AKeyReadWithAReplyIsHandledWithoutFurtherEvents)
{
    CountingWindow window;
    ASSERT_TRUE(qm::test::xinput::focus(window));
    // xdotool ends after the server has taken its key, so the press and the
    // release are on their way to this program before the reply.
    ASSERT_EQ(qm::test::runCommand("xdotool key --clearmodifiers x"), 0);
    (void)juce::Desktop::getMousePosition(); // a request with a reply
    EXPECT_TRUE(qm::test::PumpUntil([&] { return window.presses == 1 && window.releases == 1; }, 5))
        << "presses " << window.presses << ", releases " << window.releases;
}

qm::platform::NativeWindow NativeOf(const juce::Component& window)
{
    return window.getPeer() != nullptr
               ? reinterpret_cast<qm::platform::NativeWindow>(window.getPeer()->getNativeHandle())
               : 0;
}

// Two top-level windows modal at once (a question over a progress window, a
// box over a box): whenever the framework brings its modal windows to the
// front (a click on a blocked window, a modal state's end, a blocked window
// taking the focus), the foremost stays in front of the one under it, with no
// window manager and under real ones. The framework put each window under the
// foremost "behind" the window above it by restacking them the wrong way
// round, which raised it over the foremost: the window that takes the answers
// went out of sight (without a window manager at once and for good; window
// managers may raise the foremost again as they activate it).
TEST(FrameworkWindow, TheForemostOfTwoModalWindowsStaysInFront)
{
    for (const char* manager : {"", "openbox", "xfwm4"})
    {
        SCOPED_TRACE(*manager != 0 ? manager : "no window manager");
        qm::test::TempFolder home;
        std::unique_ptr<qm::test::desktop::WindowManager> running;
        if (*manager != 0)
        {
            const std::string command = std::string(manager) == "xfwm4"
                                            ? qm::test::desktop::xfwm4WithoutCompositor()
                                            : qm::test::desktop::openboxWithPanel(home.path());
            running = std::make_unique<qm::test::desktop::WindowManager>(command, (home.path() / "wm.pid").string());
            ASSERT_TRUE(running->ready());
        }
        CountingWindow under;
        CountingWindow foremost;
        foremost.setBounds(150, 150, 300, 200);
        under.enterModalState(true);
        foremost.enterModalState(true);
        const auto inFront = [&] { return qm::platform::isStackedBelow(NativeOf(under), NativeOf(foremost)); };
        ASSERT_TRUE(qm::test::PumpUntil(inFront, 20)) << "the later modal window never came in front";
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
            EXPECT_TRUE(qm::test::PumpUntil(inFront, 5)) << "the window under the foremost came over it";
        }
        foremost.exitModalState(0);
        under.exitModalState(0);
    }
}
} // namespace
