#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/BusyCores.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WindowManager.h"
#include "tests/ui/app/ProgramUnderTest.h"

// Where the main window comes at a start under openbox and xfwm4, read from
// outside as the window manager sees it. The window manager frames the window
// where it was made before the program knows the frame, and the program then
// places it centred in the work area below its caption. On a busy machine the
// window manager may make that move late: the framework meanwhile reads the
// window's place at the first framing from its events, and sends that place
// back as a move when it first draws the window. The window manager then made
// both moves, the program's first, and the window stayed at its first framing
// (a frame's offset off) with the program taking it for a place the user
// chose; every restore brought it back there.
namespace
{
using namespace qm::test::desktop;
using qm::test::runCommand;
using qm::test::runCommandOutput;

class MainWindowAtStart : public ::testing::Test, protected qm::test::ProgramUnderTest
{
protected:
    void EveryStartOnABusyMachine(bool xfwm4);
};

// The client at the place `placeFor` gives for its size, and held there for
// `still` (longer than the program watches a window just shown), within
// `seconds`; `now` is where it was last, `place` where it was to be.
bool restsAt(const std::string& window, const std::function<juce::Point<int>(juce::Rectangle<int>)>& placeFor,
             std::chrono::milliseconds still, int seconds, juce::Rectangle<int>& now, juce::Point<int>& place)
{
    auto since = std::chrono::steady_clock::now();
    return qm::test::PumpUntil(
        [&] {
            now = shownPlace(window);
            place = placeFor(now);
            if (now.isEmpty() || now.getPosition() != place)
                since = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - since >= still;
        },
        seconds);
}

// The last processor the test may run on, for `taskset -c`.
std::string lastProcessor()
{
    const juce::String list(runCommandOutput("taskset -cp $$"));
    return list.fromFirstOccurrenceOf(":", false, false)
        .trim()
        .fromLastOccurrenceOf(",", false, false)
        .fromLastOccurrenceOf("-", false, false)
        .toStdString();
}

// Starts the program again and again while four cores are kept busy: each
// time the window comes to rest where the program places it, and a minimise
// and a restore bring it back there. The settings are kept from one start to
// the next, as a user's are. The window manager runs on the one processor
// the program runs on, at a low priority once it is ready, so that it frames
// the window and makes the program's moves only while the program waits: the
// late framing of a busy machine, every time.
void MainWindowAtStart::EveryStartOnABusyMachine(bool xfwm4)
{
    const std::string processor = lastProcessor();
    ASSERT_FALSE(processor.empty());
    const qm::test::ScopedEnv noAccessibility{"NO_AT_BRIDGE", std::optional<std::string>("1")};
    WindowManager manager("taskset -c " + processor + " " +
                              (xfwm4 ? xfwm4WithoutCompositor() : openboxWithPanel(home.path())),
                          (home.path() / "wm.pid").string());
    ASSERT_TRUE(manager.ready());
    // Late from now on, not while it takes the screen: a window manager
    // starved before it is ready never frames anything.
    ASSERT_TRUE(manager.lowerPriority(10));
    // Openbox publishes the work area a moment after it has taken the screen.
    juce::Rectangle<int> workArea;
    ASSERT_TRUE(qm::test::PumpUntil([&] { return !(workArea = workAreaOfRoot()).isEmpty(); }, 10));
    const qm::test::BusyCores busy(4);
    constexpr int kStarts = 5;
    constexpr std::chrono::milliseconds kStill(2500);
    for (int start = 1; start <= kStarts; ++start)
    {
        SCOPED_TRACE("start " + std::to_string(start));
        Start({}, {}, "taskset -c " + processor);
        const std::string main = Window();
        ASSERT_FALSE(main.empty());
        std::vector<int> frame;
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] { return (frame = numbers("-id " + main + " _NET_FRAME_EXTENTS")).size() == 4 && frame[2] > 0; }, 20))
            << "the window manager did not frame the window";
        // Centred in the work area below the caption, for the size the
        // client has (read with the place: a window manager framing the
        // window late may hold it at another size for a moment).
        const auto placeFor = [&](juce::Rectangle<int> client) {
            return juce::Point<int>(workArea.getX() + (workArea.getWidth() - client.getWidth()) / 2,
                                    workArea.getY() + (workArea.getHeight() - frame[2] - client.getHeight()) / 2);
        };
        juce::Rectangle<int> now;
        juce::Point<int> place;
        EXPECT_TRUE(restsAt(main, placeFor, kStill, 20, now, place))
            << "the client at " << now.toString() << ", not at " << place.toString();

        ASSERT_TRUE(qm::test::PumpUntil(
            [&] {
                runCommand("xdotool windowminimize " + main);
                return qm::test::PumpUntil([&] { return isIconic(main); }, 2);
            },
            20))
            << "the window was not minimised";
        runCommand("xdotool windowactivate " + main);
        EXPECT_TRUE(restsAt(main, placeFor, kStill, 20, now, place))
            << "after a restore: the client at " << now.toString() << ", not at " << place.toString();
        if (HasFailure())
            Capture("MainWindowAtStart", (xfwm4 ? "xfwm4-start-" : "openbox-start-") + std::to_string(start));

        EXPECT_TRUE(QuitByShortcut(main, 40)) << "the program did not quit";
        EXPECT_EQ(Finish(), 0);
        if (HasFailure())
            break;
    }
}

TEST_F(MainWindowAtStart, EveryStartUnderOpenboxOnABusyMachine)
{
    EveryStartOnABusyMachine(false);
}

TEST_F(MainWindowAtStart, EveryStartUnderXfwm4OnABusyMachine)
{
    EveryStartOnABusyMachine(true);
}
} // namespace
