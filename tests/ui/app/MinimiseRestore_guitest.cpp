#include <gtest/gtest.h>

#include <chrono>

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

bool isIconic(const std::string& window)
{
    return runCommandOutput("xprop -id " + window + " WM_STATE").find("Iconic") != std::string::npos;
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
    const std::vector<int> area = numbers("-root _NET_WORKAREA");
    ASSERT_GE(area.size(), 4u);
    const juce::Rectangle<int> workArea(area[0], area[1], area[2], area[3]);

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
    // The framed window inside the work area, caption and lower edge.
    std::vector<int> frame;
    const auto framedInside = [&](juce::Rectangle<int> client) {
        frame = numbers("-id " + main + " _NET_FRAME_EXTENTS");
        return frame.size() == 4 && frame[2] > 0 &&
               workArea.contains(client.withTrimmedLeft(-frame[0])
                                     .withTrimmedRight(-frame[1])
                                     .withTrimmedTop(-frame[2])
                                     .withTrimmedBottom(-frame[3]));
    };
    // Where the client is now (empty while minimised).
    const auto shownPlace = [&] { return isIconic(main) ? juce::Rectangle<int>() : clientBounds(main); };

    // The window at the same place, inside the work area, for half a second
    // (openbox's restore takes 150 ms).
    const auto atRest = [&](juce::Rectangle<int>& now) {
        juce::Rectangle<int> last;
        auto since = std::chrono::steady_clock::now();
        return qm::test::PumpUntil(
            [&] {
                now = shownPlace();
                if (!framedInside(now) || now != last)
                    since = std::chrono::steady_clock::now();
                last = now;
                return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(500);
            },
            30);
    };
    juce::Rectangle<int> place;
    if (!c.minimisedAtOnce)
    {
        ASSERT_TRUE(atRest(place)) << "the client at " << place.toString() << " under a frame of " << frame.size()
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
            back = atRest(now) && (place.isEmpty() || now == place);
            EXPECT_TRUE(back) << "the client at " << now.toString() << " under a frame of " << frame.size()
                              << " sides, not inside the work area " << workArea.toString()
                              << " (before: " << place.toString() << ")";
            place = now;
        }
        else
        {
            if (c.leftWhereItsFrameBelongs && cycle == 1)
            {
                ASSERT_TRUE(qm::test::PumpUntil([&] { return (now = shownPlace()) == place; }, 20))
                    << "the client at " << now.toString() << ", not back at " << place.toString();
                ASSERT_TRUE(framedInside(now));
                // The frame's place given as the frame's, one frame further:
                // the client lands where its frame was.
                runCommand("xdotool windowmove " + main + " " + std::to_string(place.getX() - 2 * frame[0]) + " " +
                           std::to_string(place.getY() - 2 * frame[2]));
            }
            back = qm::test::PumpUntil([&] { return (now = shownPlace()) == place; }, 20);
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
} // namespace
