#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Waits.h"
#include "tests/support/WavWriter.h"
#include "tests/ui/app/ProgramUnderTest.h"

// The built program quits while an in-place editor of the song list is open
// and holds the keyboard focus: by Ctrl+Q, by the window's close message and
// by SIGTERM; while the start of a burn asks its question; and while a sheet
// slides in. Each ends with status 0 and the normal-quit mark, so the next
// start asks no crash question.
namespace
{
namespace fs = std::filesystem;

// The main component's place in the window (under the menu bar) and the
// places of the song list's first row and of the value fields in it.
constexpr int kMenuBar = 20;
constexpr juce::Point<int> kWindowSize{699, kMenuBar + 533};
constexpr juce::Point<int> kFirstRow{43 + 11 + 150, 99 + 57 + 12};
constexpr juce::Point<int> kGainField{43 + 467 + 22, 99 + 51 + 7};
constexpr juce::Point<int> kFadeOutField{43 + 489 + 16, 99 + 127 + 7};

class Quit : public ::testing::Test, protected qm::test::ProgramUnderTest
{
protected:
    void DoubleClick(juce::Point<int> point)
    {
        qm::test::runCommand("xdotool mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) +
                             " click --repeat 2 --delay 80 1");
    }
    // Waits up to a minute for the program to end; one that is still running
    // then is killed, so that it never outlives its case. Its exit status, or
    // -1 when it had to be killed.
    int FinishOrKill()
    {
        const std::string stat = "/proc/" + std::to_string(Pid()) + "/stat";
        const bool ended = qm::test::PumpUntil(
            [&] {
                const std::string text = Read(stat);
                const auto close = text.rfind(") ");
                return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
            },
            60);
        if (!ended)
            Kill("KILL");
        const int status = Finish();
        return ended ? status : -1;
    }
};

TEST_F(Quit, WhileAnInPlaceEditorHoldsTheFocus)
{
    const fs::path song = home.path() / "song.wav";
    qm::test::WriteWav(song, 44100, 2, 44100, false, [](int, int) { return 0.1f; });
    enum class Way
    {
        ctrlQ,
        close,
        sigterm
    };
    struct Case
    {
        const char* name;
        Way way;
        // Empty: the song name's editor, opened with F2.
        juce::Point<int> field;
    };
    const Case cases[] = {
        {"Ctrl+Q in the gain field", Way::ctrlQ, kGainField},
        {"close in the song name", Way::close, {}},
        {"SIGTERM in the fade-out time", Way::sigterm, kFadeOutField},
    };
    // The close message's atoms exist before the program looks them up.
    ASSERT_EQ(qm::test::runCommand(std::string(QM_WINDOWS_TOOL) + " list >/dev/null"), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(qm::test::shellQuote(song.string()));
        const std::string window = Window("[^ ]+\\.qmpl\\*? - QUILLMARK");
        ASSERT_FALSE(window.empty()) << Log();
        ASSERT_TRUE(BackupHas(song.string()));
        // The window is made at a small default size and then given its
        // own: its place is taken once it has its size.
        juce::Rectangle<int> area;
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] {
                area = WindowBounds(window);
                return area.getWidth() >= kWindowSize.x && area.getHeight() >= kWindowSize.y;
            },
            30))
            << area.toString();
        const juce::Point<int> origin = area.getPosition() + juce::Point<int>(0, kMenuBar);
        Click(origin + kFirstRow);
        // The row selected, the editor is opened: the window changes, and
        // comes to rest again (but for the editor's caret).
        std::string selected;
        ASSERT_TRUE(qm::test::PumpUntilScreenStill(area, {}, 30, &selected));
        if (c.field.isOrigin())
            Keys(window, "F2");
        else
            DoubleClick(origin + c.field);
        ASSERT_TRUE(qm::test::PumpUntilScreenStill(area, selected)) << "the editor opens";
        Type(window, "3");
        EXPECT_TRUE(qm::test::PumpUntilScreenStill(area));
        Capture("Quit", std::string("editor-open-") + std::to_string(static_cast<int>(c.way)));
        switch (c.way)
        {
        case Way::ctrlQ:
            Keys(window, "ctrl+q");
            break;
        case Way::close:
            EXPECT_EQ(qm::test::runCommand(std::string(QM_WINDOWS_TOOL) + " close " + window), 0);
            break;
        case Way::sigterm:
            Kill("TERM");
            break;
        }
        EXPECT_EQ(Finish(), 0) << Log();
        EXPECT_EQ(NormalQuit(), 1);
        EXPECT_EQ(Log().find("Sanitizer"), std::string::npos) << Log();
    }
}

// A quit while the start of a burn asks whether songs too short for an audio
// CD may be lengthened with silence: by SIGTERM and by the window's close
// message, the question to stop burning and shut down answered Yes by its
// letter. Nothing of the burn runs yet, so the program ends at once.
TEST_F(Quit, WhileTheStartOfABurnAsksItsQuestion)
{
    const fs::path song = home.path() / "short song.wav";
    qm::test::WriteWav(song, 44100, 2, 44100, false, [](int, int) { return 0.1f; });
    const fs::path burned = home.path() / "burned";
    qm::test::ScopedEnv burnImages{"QUILLMARK_BURN_IMAGES", burned.string()};
    const struct
    {
        const char* name;
        bool sigterm;
    } cases[] = {{"SIGTERM", true}, {"close", false}};
    ASSERT_EQ(qm::test::runCommand(std::string(QM_WINDOWS_TOOL) + " list >/dev/null"), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(qm::test::shellQuote(song.string()));
        const std::string window = Window("[^ ]+\\.qmpl\\*? - QUILLMARK");
        ASSERT_FALSE(window.empty()) << Log();
        ASSERT_TRUE(BackupHas(song.string()));
        // The shortcut opens the burn sheet, and once the sheet is open it is
        // its Burn button's: pressed until the start asks about the short
        // song (a loaded machine may take longer than the slide-in).
        bool asked = false;
        for (int tries = 0; tries < 8 && !asked; ++tries)
        {
            Keys(window, "ctrl+shift+b");
            asked = qm::test::PumpUntil(
                [] { return !qm::test::runCommandOutput("xdotool search --name '^Warning$'").empty(); }, 4);
        }
        ASSERT_TRUE(asked) << "the question about the short song; " << Log();
        if (c.sigterm)
            Kill("TERM");
        else // to the main window as it is now (the framework may have made its X window again)
            EXPECT_EQ(
                qm::test::runCommand(std::string(QM_WINDOWS_TOOL) + " close " + Window("[^ ]+\\.qmpl\\*? - QUILLMARK")),
                0);
        const std::string question = Window("Burn Disc");
        ASSERT_FALSE(question.empty()) << Log();
        Capture("Quit", std::string("burn-start-question-") + c.name);
        Keys(question, "y");
        EXPECT_EQ(FinishOrKill(), 0) << Log();
        EXPECT_EQ(NormalQuit(), 1);
        EXPECT_EQ(Log().find("Sanitizer"), std::string::npos) << Log();
        EXPECT_FALSE(fs::exists(burned.string() + ".cue")) << "nothing was burned";
    }
}

// A quit while the export sheet slides in: the slide's picture goes with the
// sheet when the program ends, so the sanitizer finds nothing left behind.
// Both keys go in one burst, so the quit comes within the slide's 0.3 s.
TEST_F(Quit, WhileASheetSlidesIn)
{
    const fs::path song = home.path() / "song.wav";
    qm::test::WriteWav(song, 44100, 2, 44100, false, [](int, int) { return 0.1f; });
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Start(qm::test::shellQuote(song.string()));
        const std::string window = Window("[^ ]+\\.qmpl\\*? - QUILLMARK");
        ASSERT_FALSE(window.empty()) << Log();
        ASSERT_TRUE(BackupHas(song.string()));
        Keys(window, "ctrl+shift+e ctrl+q");
        EXPECT_EQ(FinishOrKill(), 0) << Log();
        EXPECT_EQ(NormalQuit(), 1);
        EXPECT_EQ(Log().find("Sanitizer"), std::string::npos) << Log();
    }
}
} // namespace
