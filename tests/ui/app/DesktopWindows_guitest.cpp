#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/WavWriter.h"
#include "tests/ui/app/ProgramUnderTest.h"
#include "tests/ui/app/WindowManager.h"

// The program under real window managers, read from outside as the window
// manager sees it: the main window's size limits and the chooser's place in
// the stacking order.
namespace
{
using namespace qm::test::desktop;
using qm::test::runCommandOutput;
using qm::test::shellQuote;

class DesktopWindows : public ::testing::Test, protected qm::test::ProgramUnderTest
{
protected:
    // The bells the program has written (the framework's alert sound).
    std::size_t Beeps() const
    {
        const std::string log = Log();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\a'));
    }

    void Check(const std::string& manager)
    {
        {
            // The tallest height a user can save.
            CHfcPreferences preferences;
            ASSERT_TRUE(preferences.Open());
            preferences.SetInt("MainWindowHeight", 5000);
        }
        qm::test::WriteWav(home.path() / "song.wav", 44100, 2, 44100, false, [](int, int) { return 0.1f; });
        Start(shellQuote((home.path() / "song.wav").string()));
        const std::string main = Window("untitled.qmpl\\* - QUILLMARK");
        ASSERT_FALSE(main.empty());
        // The tallest saved height is held to the work area: no panel covers
        // the window's lower edge.
        const std::vector<int> area = numbers("-root _NET_WORKAREA");
        ASSERT_GE(area.size(), 4u);
        std::vector<int> frame;
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] { return (frame = numbers("-id " + main + " _NET_FRAME_EXTENTS")).size() == 4 && frame[2] > 0; }, 20))
            << manager;
        EXPECT_TRUE(
            qm::test::PumpUntil([&] { return clientBounds(main).getBottom() + frame[3] <= area[1] + area[3]; }, 20))
            << manager << ": " << clientBounds(main).toString() << " in " << area[1] << "+" << area[3];
        // The caption is on the screen, inside the work area.
        EXPECT_TRUE(qm::test::PumpUntil([&] { return clientBounds(main).getY() - frame[2] >= area[1]; }, 20))
            << manager << ": " << clientBounds(main).toString() << " under a caption of " << frame[2] << " in "
            << area[1] << "+" << area[3];
        // The client keeps the design width under the frame.
        ASSERT_TRUE(qm::test::PumpUntil([&] { return clientBounds(main).getWidth() == 699; }, 20))
            << manager << ": " << clientBounds(main).toString();

        // A dialog of the main window stays the top client through clicks on
        // the main window's content and on its caption.
        const juce::Rectangle<int> bounds = clientBounds(main);
        const auto staysOnTop = [&](const std::string& what) {
            // The top client once it is the dialog: windows the program does
            // not make itself get their owner once they have shown, and on a
            // loaded machine another window (the sheet sliding in) can be the
            // top client for a moment before the dialog.
            std::string dialog;
            EXPECT_TRUE(qm::test::PumpUntil(
                [&] {
                    dialog = topClient();
                    return !dialog.empty() && dialog != main && transientFor(dialog) == main;
                },
                30))
                << manager << ": " << what << " (top client " << dialog << ")";
            Capture("DesktopWindows", manager + "-" + what);
            // A point of the main window's content beside the dialog and its
            // frame (a click on the dialog, where the window manager placed
            // it, would press its buttons).
            const juce::Rectangle<int> dialogBounds = clientBounds(dialog).expanded(30);
            juce::Point<int> content = bounds.getTopLeft() + juce::Point<int>(40, 480);
            for (const juce::Point<int> candidate :
                 {content, bounds.getTopLeft() + juce::Point<int>(10, bounds.getHeight() / 2),
                  bounds.getTopRight() + juce::Point<int>(-10, bounds.getHeight() / 2),
                  bounds.getBottomLeft() + juce::Point<int>(40, -10)})
                if (!dialogBounds.contains(candidate) && juce::Rectangle<int>(0, 0, 1280, 1024).contains(candidate))
                {
                    content = candidate;
                    break;
                }
            EXPECT_FALSE(dialogBounds.contains(content)) << manager << ": " << what << " covers the main window";
            std::vector<juce::Point<int>> points{content};
            // The caption, where it is on the screen.
            if (bounds.getY() - frame[2] >= 0)
                points.push_back({bounds.getX() + 130, bounds.getY() - frame[2] / 2});
            for (std::size_t i = 0; i < points.size(); ++i)
            {
                const bool onContent = i == 0;
                const std::size_t beeps = Beeps();
                Click(points[i]);
                // A click on the content is refused as input while the dialog
                // is modal: the framework restacks its modal windows, then
                // beeps (a bell on standard output). The caption's click is
                // the window manager's alone.
                if (onContent)
                {
                    EXPECT_TRUE(qm::test::PumpUntil([&] { return Beeps() > beeps; }, 20))
                        << manager << ": " << what << " at " << dialogBounds.toString() << ": the click at "
                        << points[i].toString() << " was not refused";
                }
                EXPECT_TRUE(qm::test::PumpUntil([&] { return topClient() == dialog; }, 20))
                    << manager << ": " << what << " after a click at " << points[i].toString() << " (top client "
                    << topClient() << ")";
            }
            return dialog;
        };
        // Closes the dialog and waits until the main window is the top
        // client again.
        const auto closeDialog = [&](const std::string& dialog) {
            Keys(dialog, "Escape");
            EXPECT_TRUE(qm::test::PumpUntil([&] { return topClient() == main; }, 20))
                << manager << ": top client " << topClient() << " after Escape in " << dialog << " (focus "
                << runCommandOutput("xdotool getwindowfocus -f") << ")\n"
                << runCommandOutput("xwininfo -id " + dialog + " 2>&1")
                << runCommandOutput("xprop -id " + dialog + " 2>&1") << "\nthe program's threads:\n"
                << Stacks() << "\nits output:\n"
                << Log();
        };

        Capture("DesktopWindows", manager + "-main");
        // The folder chooser, over the middle of the main window.
        Keys(main, "alt+o");
        const std::string chooser = staysOnTop("folder-chooser");
        const juce::Point<int> offset = clientBounds(chooser).getCentre() - bounds.getCentre();
        EXPECT_LE(std::abs(offset.x), 30) << manager << ": " << clientBounds(chooser).toString();
        EXPECT_LE(std::abs(offset.y), 30) << manager << ": " << clientBounds(chooser).toString();
        closeDialog(chooser);
        if (HasFatalFailure() || topClient() != main)
            return;

        // Dialogs opened from a sheet, which is modal inside the main
        // window: the export sheet's destination chooser and option dialog.
        Keys(main, "ctrl+shift+e");
        // The sheet's button takes clicks once the sheet has slid in; until
        // then a click there is refused as input to the main window (the
        // sheet is already modal).
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] {
                Click(bounds.getTopLeft() + juce::Point<int>(493, 104));
                return qm::test::PumpUntil([&] { return topClient() != main; }, 2);
            },
            40))
            << manager << ": the export sheet's destination chooser did not open";
        closeDialog(staysOnTop("export-destination"));
        Click(bounds.getTopLeft() + juce::Point<int>(476, 391));
        closeDialog(staysOnTop("export-option"));
        // A quit key that comes while the dialog's modal loop is still
        // unwinding is refused like any other input: press it again until the
        // program has ended.
        const auto ended = [&] {
            const std::string stat = Read("/proc/" + std::to_string(Pid()) + "/stat");
            const auto state = stat.rfind(") ");
            return stat.empty() || (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0);
        };
        EXPECT_TRUE(qm::test::PumpUntil(
            [&] {
                Keys(main, "ctrl+q");
                return qm::test::PumpUntil(ended, 10);
            },
            50))
            << manager << ": the program did not quit";
        EXPECT_EQ(Finish(), 0);
    }
};

// Openbox with a 40-pixel margin below, as a panel leaves.
TEST_F(DesktopWindows, UnderOpenbox)
{
    WindowManager manager(openboxWithPanel(home.path()), (home.path() / "wm.pid").string());
    ASSERT_TRUE(manager.ready());
    Check("openbox");
}

// Xfwm4 with its compositor off; the accessibility bus stays out of the test.
TEST_F(DesktopWindows, UnderXfwm4)
{
    qm::test::ScopedEnv noAccessibility{"NO_AT_BRIDGE", "1"};
    WindowManager manager(xfwm4WithoutCompositor(), (home.path() / "wm.pid").string());
    ASSERT_TRUE(manager.ready());
    Check("xfwm4");
}
} // namespace
