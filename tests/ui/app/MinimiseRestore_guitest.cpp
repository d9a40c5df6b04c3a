#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/BusyCores.h"
#include "tests/support/WindowManager.h"
#include "tests/ui/app/ProgramUnderTest.h"

// The main window minimised and restored through openbox, read from outside
// as the window manager sees it: it comes back where it was, inside the work
// area with its caption on the screen. Openbox draws a minimise and a restore
// as the frame's caption travelling between the window's place and a point
// below the screen; a place of the window read while it travels and sent back
// to the window manager as a move leaves the window there, almost off the
// screen.
namespace
{
using namespace qm::test::desktop;
using qm::test::runCommand;
using qm::test::runCommandOutput;

// The saved height, and whether the first minimise comes as soon as the
// window appears or once the program has placed it.
struct Case
{
    int height;
    bool minimisedAtOnce;
    // After the second restore the client is moved where its frame belongs,
    // where a place read during openbox's drawing and sent back as a move now
    // and then leaves it. Openbox ignores a move back by exactly the frame's
    // size, so the window stayed there while the program believed it back.
    bool leftWhereItsFrameBelongs = false;
};

class MinimiseRestore : public ::testing::Test, protected qm::test::ProgramUnderTest
{
protected:
    void Check(Case c);
};

// The framed client inside the work area, caption and lower edge; the frame's
// extents are read into `frame`.
bool framedInside(const std::string& window, juce::Rectangle<int> workArea, juce::Rectangle<int> client,
                  std::vector<int>& frame)
{
    frame = numbers("-id " + window + " _NET_FRAME_EXTENTS");
    return frame.size() == 4 && frame[2] > 0 &&
           workArea.contains(client.withTrimmedLeft(-frame[0])
                                 .withTrimmedRight(-frame[1])
                                 .withTrimmedTop(-frame[2])
                                 .withTrimmedBottom(-frame[3]));
}

// The window at the same place, framed inside the work area, for `still`
// (openbox's restore takes 150 ms).
bool atRest(const std::string& window, juce::Rectangle<int> workArea, std::chrono::milliseconds still,
            juce::Rectangle<int>& now, std::vector<int>& frame)
{
    juce::Rectangle<int> last;
    auto since = std::chrono::steady_clock::now();
    return qm::test::PumpUntil(
        [&] {
            now = shownPlace(window);
            if (!framedInside(window, workArea, now, frame) || now != last)
                since = std::chrono::steady_clock::now();
            last = now;
            return std::chrono::steady_clock::now() - since >= still;
        },
        30);
}

// A saved height of 0 leaves the window at its least height; 5000 is the
// tallest a user can save, held to the work area.
void MinimiseRestore::Check(Case c)
{
    {
        CHfcPreferences preferences;
        ASSERT_TRUE(preferences.Open());
        preferences.SetInt("MainWindowHeight", c.height);
    }
    WindowManager manager(openboxWithPanel(home.path()), (home.path() / "wm.pid").string());
    ASSERT_TRUE(manager.ready());
    Start();
    // The first minimise comes as soon as the window has appeared, while the
    // window manager is still framing it and the program placing it where
    // the frame lets it be, or once the window is at rest where the program
    // placed it.
    if (c.minimisedAtOnce)
    {
        const std::string first = qm::test::xinput::findWindow("untitled.qmpl - QUILLMARK", 60);
        runCommand("xdotool windowminimize " + first + " 2>/dev/null");
    }
    const std::string main = Window();
    ASSERT_FALSE(main.empty());
    const juce::Rectangle<int> workArea = workAreaOfRoot();
    ASSERT_FALSE(workArea.isEmpty());
    std::vector<int> frame;

    // Minimises through the window manager and waits until it has done so.
    const auto minimise = [&](int cycle) {
        ASSERT_TRUE(isIconic(main) || qm::test::PumpUntil(
                                          [&] {
                                              runCommand("xdotool windowminimize " + main);
                                              return qm::test::PumpUntil([&] { return isIconic(main); }, 2);
                                          },
                                          20))
            << "cycle " << cycle << ": the window was not minimised";
    };
    juce::Rectangle<int> place;
    if (!c.minimisedAtOnce)
    {
        ASSERT_TRUE(atRest(main, workArea, std::chrono::milliseconds(500), place, frame))
            << "the client at " << place.toString() << " under a frame of " << frame.size()
            << " sides, not inside the work area " << workArea.toString();
    }
    constexpr int kCycles = 6;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        minimise(cycle);
        if (HasFatalFailure())
            return;
        // Once the window has been left minimised for a while (the framework
        // then lets go of the window's picture, and draws it anew when it is
        // shown again).
        if (cycle == kCycles - 1)
            qm::test::PumpFor(3500);
        runCommand("xdotool windowactivate " + main);
        juce::Rectangle<int> now;
        bool back = false;
        if (cycle == 0)
        {
            // The place the program gave the window, or where it was before.
            // A window minimised at once may first be shown where the window
            // manager framed it, before the program puts it in its place.
            back = atRest(main, workArea, std::chrono::milliseconds(2500), now, frame) &&
                   (place.isEmpty() || now == place);
            EXPECT_TRUE(back) << "the client at " << now.toString() << " under a frame of " << frame.size()
                              << " sides, not inside the work area " << workArea.toString()
                              << " (before: " << place.toString() << ")";
            place = now;
        }
        else
        {
            if (c.leftWhereItsFrameBelongs && cycle == 1)
            {
                ASSERT_TRUE(qm::test::PumpUntil([&] { return (now = shownPlace(main)) == place; }, 20))
                    << "the client at " << now.toString() << ", not back at " << place.toString();
                ASSERT_TRUE(framedInside(main, workArea, now, frame));
                // The frame's place given as the frame's, one frame further:
                // the client lands where its frame was.
                runCommand("xdotool windowmove " + main + " " + std::to_string(place.getX() - 2 * frame[0]) + " " +
                           std::to_string(place.getY() - 2 * frame[2]));
            }
            back = qm::test::PumpUntil([&] { return (now = shownPlace(main)) == place; }, 20);
            EXPECT_TRUE(back) << "cycle " << cycle << ": the client at " << now.toString() << ", not back at "
                              << place.toString();
        }
        Capture("MinimiseRestore", std::to_string(c.height) + (c.minimisedAtOnce ? "-at-once-" : "-") +
                                       (c.leftWhereItsFrameBelongs ? "put-back-" : "") + std::to_string(cycle));
        if (!back)
            break;
    }

    // The size saved at quit is the size shown.
    EXPECT_TRUE(QuitByShortcut(main, 40)) << "the program did not quit";
    EXPECT_EQ(Finish(), 0);
    CHfcPreferences preferences;
    ASSERT_TRUE(preferences.Open());
    EXPECT_EQ(preferences.GetInt("MainWindowHeight", 0), place.getHeight());
}

TEST_F(MinimiseRestore, LeastHeightUnderOpenbox)
{
    Check({0, false});
}

TEST_F(MinimiseRestore, TallestHeightUnderOpenbox)
{
    Check({5000, false});
}

TEST_F(MinimiseRestore, LeastHeightMinimisedAtOnceUnderOpenbox)
{
    Check({0, true});
}

TEST_F(MinimiseRestore, TallestHeightMinimisedAtOnceUnderOpenbox)
{
    Check({5000, true});
}
TEST_F(MinimiseRestore, PutBackWhenLeftWhereItsFrameBelongsUnderOpenbox)
{
    Check({0, false, true});
}

// The window minimised while openbox frames it, with the program held
// meanwhile as a busy machine now and then holds it, and let go while openbox
// draws the minimise: the program learns of its frame and places itself while
// openbox moves the frame off the screen step by step. Shown again, the
// window is where the program places it (centred in the work area below its
// caption), not at a step of that drawing nor where openbox first framed it.
// Let go at a few steps of the drawing, each a start of its own.
TEST_F(MinimiseRestore, MinimisedWhileFramedWithTheProgramHeldUnderOpenbox)
{
    WindowManager manager(openboxWithPanel(home.path()), (home.path() / "wm.pid").string());
    ASSERT_TRUE(manager.ready());
    // Openbox publishes the work area a moment after it has taken the screen.
    juce::Rectangle<int> workArea;
    ASSERT_TRUE(qm::test::PumpUntil([&] { return !(workArea = workAreaOfRoot()).isEmpty(); }, 10));
    const qm::test::BusyCores busy(2);
    for (const int steps : {0, 2, 0, 6})
    {
        SCOPED_TRACE("let go after " + std::to_string(steps) + " steps of the minimise drawing");
        const std::filesystem::path ready = home.path() / "held-ready";
        const std::filesystem::path held = home.path() / "held-window";
        std::filesystem::remove(ready);
        std::filesystem::remove(held);
        runCommand(qm::test::shellQuote(QM_MINIMISE_WHILE_FRAMED) + " " +
                   qm::test::shellQuote((home.path() / "pid").string()) + " " + qm::test::shellQuote(ready.string()) +
                   " " + std::to_string(steps) + " >" + qm::test::shellQuote(held.string()) + " 2>&1 &");
        ASSERT_TRUE(qm::test::PumpUntil([&] { return std::filesystem::exists(ready); }, 10));
        Start();
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] { return std::filesystem::exists(held) && std::filesystem::file_size(held) > 0; }, 60))
            << "the window was not framed and minimised";
        const std::string main = Window();
        ASSERT_FALSE(main.empty());
        runCommand("xdotool windowactivate " + main);
        juce::Rectangle<int> now;
        std::vector<int> frame;
        EXPECT_TRUE(atRest(main, workArea, std::chrono::milliseconds(2500), now, frame))
            << "the client at " << now.toString() << " under a frame of " << frame.size()
            << " sides, not inside the work area " << workArea.toString();
        if (frame.size() == 4)
        {
            const juce::Point<int> centred(workArea.getX() + (workArea.getWidth() - now.getWidth()) / 2,
                                           workArea.getY() + (workArea.getHeight() - frame[2] - now.getHeight()) / 2);
            EXPECT_EQ(now.getPosition(), centred) << "the client at " << now.toString();
        }
        Capture("MinimiseRestore", "held-" + std::to_string(steps));
        EXPECT_TRUE(QuitByShortcut(main, 40)) << "the program did not quit";
        EXPECT_EQ(Finish(), 0);
        if (HasFailure())
            break;
    }
}
} // namespace
