#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "tests/support/WavWriter.h"
#include "tests/support/WindowManager.h"
#include "tests/ui/app/ProgramUnderTest.h"

// The program under real window managers, read from outside as the window
// manager sees it: the main window's size limits and its dialogs' place in
// the stacking order.
namespace
{
namespace fs = std::filesystem;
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

    // Runs the body under the window manager named ("openbox": with a
    // 40-pixel margin below, as a panel leaves; "xfwm4": with its compositor
    // off and the accessibility bus out of the test).
    void Under(const std::string& name, const std::function<void()>& body)
    {
        const bool xfwm4 = name == "xfwm4";
        const char* accessibility = std::getenv("NO_AT_BRIDGE");
        qm::test::ScopedEnv noAccessibility{
            "NO_AT_BRIDGE",
            xfwm4 ? std::optional<std::string>("1")
                  : (accessibility != nullptr ? std::optional<std::string>(accessibility) : std::nullopt)};
        WindowManager wm(xfwm4 ? xfwm4WithoutCompositor() : openboxWithPanel(home.path()),
                         (home.path() / "wm.pid").string());
        ASSERT_TRUE(wm.ready()) << name;
        manager = name;
        body();
    }

    // Starts the program with songs of the lengths given (seconds) at the
    // tallest height a user can save, and waits until the window manager has
    // framed its main window at the design width.
    void Open(const std::vector<double>& seconds)
    {
        {
            CHfcPreferences preferences;
            ASSERT_TRUE(preferences.Open());
            preferences.SetInt("MainWindowHeight", 5000);
        }
        std::string arguments;
        for (std::size_t i = 0; i < seconds.size(); ++i)
        {
            const fs::path song = home.path() / ("song" + std::to_string(i + 1) + ".wav");
            qm::test::WriteWav(song, 44100, 2, static_cast<int>(seconds[i] * 44100), false,
                               [](int, int) { return 0.1f; });
            arguments += " " + shellQuote(song.string());
        }
        Start(arguments);
        main = Window("untitled.qmpl\\* - QUILLMARK");
        ASSERT_FALSE(main.empty()) << manager;
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] { return (frame = numbers("-id " + main + " _NET_FRAME_EXTENTS")).size() == 4 && frame[2] > 0; }, 20))
            << manager;
        // The client keeps the design width under the frame.
        ASSERT_TRUE(qm::test::PumpUntil([&] { return clientBounds(main).getWidth() == 699; }, 20))
            << manager << ": " << clientBounds(main).toString();
        bounds = clientBounds(main);
    }

    // Repeats an action until a dialog opens over the main window, each
    // time waiting for it up to `seconds`. A sheet's button takes clicks
    // once the sheet has slid in; until then a click there is refused as
    // input to the main window (the sheet is already modal). A key that
    // comes while a dialog's modal loop is still unwinding is refused too.
    void UntilADialogOpens(const std::function<void()>& action, const std::string& what, int seconds = 3)
    {
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] {
                action();
                return qm::test::PumpUntil([&] { return topClient() != main; }, seconds);
            },
            60))
            << manager << ": " << what << " did not open";
    }
    // Clicks a point of the main window's client until a dialog opens.
    void ClickUntilADialogOpens(juce::Point<int> offset, const std::string& what)
    {
        UntilADialogOpens([&] { Click(bounds.getTopLeft() + offset); }, what);
    }

    // A dialog of the main window stays the top client through clicks on
    // the main window's content (refused as input while the dialog is
    // modal) and on its caption. Gives the dialog's window.
    std::string StaysOnTop(const std::string& what)
    {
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
        // Over the middle of the main window, with its caption on the
        // screen (a dialog the window manager took over at the screen's
        // corner stays there unless the program puts it back).
        EXPECT_TRUE(qm::test::PumpUntil(
            [&] {
                const juce::Rectangle<int> placed = clientBounds(dialog);
                const juce::Point<int> offset = placed.getCentre() - bounds.getCentre();
                return std::abs(offset.x) <= 30 && std::abs(offset.y) <= 30 && placed.getY() - frame[2] >= 0;
            },
            20))
            << manager << ": " << what << " at " << clientBounds(dialog).toString() << ", the main window at "
            << bounds.toString();
        Capture("DesktopWindows", manager + "-" + what);
        // A point of the main window's content beside the dialog and its
        // frame (a click on the dialog, where the window manager placed it,
        // would press its buttons).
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
            // A click on the content is refused: the framework restacks its
            // modal windows, then beeps (a bell on standard output). The
            // caption's click is the window manager's alone.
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
    }

    // Closes the dialog by its keys and waits until the main window is the
    // top client again.
    void CloseDialog(const std::string& dialog, const std::string& keys = "Escape")
    {
        Keys(dialog, keys);
        EXPECT_TRUE(qm::test::PumpUntil([&] { return topClient() == main; }, 20))
            << manager << ": top client " << topClient() << " after " << keys << " in " << dialog << " (focus "
            << runCommandOutput("xdotool getwindowfocus -f") << ")\n"
            << runCommandOutput("xwininfo -id " + dialog + " 2>&1") << runCommandOutput("xprop -id " + dialog + " 2>&1")
            << "\nthe program's threads:\n"
            << Stacks() << "\nits output:\n"
            << Log();
    }

    // Quits by the shortcut and expects a clean end.
    void Quit()
    {
        EXPECT_TRUE(QuitByShortcut(main, 50)) << manager << ": the program did not quit";
        EXPECT_EQ(Finish(), 0);
    }

    // The size limits, then the Open Folder chooser and the export sheet's
    // destination chooser and option dialog.
    void Check()
    {
        ASSERT_NO_FATAL_FAILURE(Open({1.0}));
        // The tallest saved height is held to the work area: no panel covers
        // the window's lower edge, and the caption is on the screen, inside
        // the work area.
        const std::vector<int> area = numbers("-root _NET_WORKAREA");
        ASSERT_GE(area.size(), 4u);
        EXPECT_TRUE(
            qm::test::PumpUntil([&] { return clientBounds(main).getBottom() + frame[3] <= area[1] + area[3]; }, 20))
            << manager << ": " << clientBounds(main).toString() << " in " << area[1] << "+" << area[3];
        EXPECT_TRUE(qm::test::PumpUntil([&] { return clientBounds(main).getY() - frame[2] >= area[1]; }, 20))
            << manager << ": " << clientBounds(main).toString() << " under a caption of " << frame[2] << " in "
            << area[1] << "+" << area[3];
        bounds = clientBounds(main);

        Capture("DesktopWindows", manager + "-main");
        // The folder chooser, over the middle of the main window.
        Keys(main, "alt+o");
        const std::string chooser = StaysOnTop("folder-chooser");
        CloseDialog(chooser);
        if (HasFatalFailure() || topClient() != main)
            return;

        // Dialogs opened from a sheet, which is modal inside the main
        // window: the export sheet's destination chooser and option dialog.
        Keys(main, "ctrl+shift+e");
        ASSERT_NO_FATAL_FAILURE(ClickUntilADialogOpens({493, 104}, "the export sheet's destination chooser"));
        CloseDialog(StaysOnTop("export-destination"));
        ASSERT_NO_FATAL_FAILURE(ClickUntilADialogOpens({476, 391}, "the export sheet's option dialog"));
        CloseDialog(StaysOnTop("export-option"));
        Quit();
    }

    // The burn sheet's option dialog, then a burn onto an image target and
    // the box that ends it, asking whether to burn another disc.
    void CheckBurn()
    {
        const fs::path burned = home.path() / "burned";
        qm::test::ScopedEnv burnImages{"QUILLMARK_BURN_IMAGES", burned.string()};
        // A disc's shortest track is 4 s.
        ASSERT_NO_FATAL_FAILURE(Open({4.5}));
        Keys(main, "ctrl+shift+b");
        // The sheet's Edit button, below its options.
        ASSERT_NO_FATAL_FAILURE(ClickUntilADialogOpens({472, 376}, "the burn sheet's option dialog"));
        CloseDialog(StaysOnTop("burn-option"));
        if (HasFailure())
            return;

        // The shortcut is the open sheet's Burn button: the sheet closes and
        // the progress box of the burn opens. Once the burn runs the
        // shortcut asks to cancel it: it is pressed again only after a
        // long wait for the box.
        ASSERT_NO_FATAL_FAILURE(UntilADialogOpens([&] { Keys(main, "ctrl+shift+b"); }, "the burn's progress box", 15));
        const std::string cue = burned.string() + ".cue";
        ASSERT_TRUE(qm::test::PumpUntil([&] { return fs::exists(cue); }, 60)) << manager << ": nothing was burned";
        // The write is over; the same box then asks whether to burn another
        // disc. While the write goes on the main window takes clicks; once
        // the question is asked they are refused.
        const std::size_t beeps = Beeps();
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] {
                Click(bounds.getTopLeft() + juce::Point<int>(40, 480));
                return qm::test::PumpUntil([&] { return Beeps() > beeps; }, 3);
            },
            60))
            << manager << ": no click on the main window was refused (the question after the burn was not asked, "
            << "or the main window takes input while it is up)";
        // Escape answers "Don't Create".
        CloseDialog(StaysOnTop("burn-completed"));
        Quit();
    }

    // The batch editor of several songs and the chooser of its picture.
    void CheckBatchEditor()
    {
        ASSERT_NO_FATAL_FAILURE(Open({1.0, 1.0}));
        Keys(main, "ctrl+a");
        Keys(main, "ctrl+shift+i");
        // The sheet's picture, which opens the chooser.
        ASSERT_NO_FATAL_FAILURE(ClickUntilADialogOpens({493, 128}, "the batch editor's picture chooser"));
        CloseDialog(StaysOnTop("picture-chooser"));
        Quit();
    }

    std::string manager;
    std::string main;
    juce::Rectangle<int> bounds;
    std::vector<int> frame;
};

TEST_F(DesktopWindows, UnderOpenbox)
{
    Under("openbox", [&] { Check(); });
}

TEST_F(DesktopWindows, UnderXfwm4)
{
    Under("xfwm4", [&] { Check(); });
}

TEST_F(DesktopWindows, BurnSheetUnderOpenbox)
{
    Under("openbox", [&] { CheckBurn(); });
}

TEST_F(DesktopWindows, BurnSheetUnderXfwm4)
{
    Under("xfwm4", [&] { CheckBurn(); });
}

TEST_F(DesktopWindows, BatchEditorUnderOpenbox)
{
    Under("openbox", [&] { CheckBatchEditor(); });
}

TEST_F(DesktopWindows, BatchEditorUnderXfwm4)
{
    Under("xfwm4", [&] { CheckBatchEditor(); });
}
} // namespace
