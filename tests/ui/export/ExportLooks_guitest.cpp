/*
 * Renders the export sheet, its options dialog, the progress windows of scripted sessions, the
 * export's warning messages and the burn window's two questions, once per language, and keeps each
 * image as a named artefact. ExportScene builds the UI fixture for one locale and puts a sized
 * background into its main component. Keep files every image under its name plus a language
 * suffix. Modal dialogs are pictured from inside their own modal loops: a ModalResponder callback
 * snaps the dialog and then answers it, so the test can go on. Each session is cancelled, and the
 * test waits until no session kind is current before it starts the next one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "session/parameters/CommonExportParameter.h"
#include "tests/session/ScriptedExportSession.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Waits.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/export/ExportParameterDialog.h"
#include "ui/export/ExportSheet.h"
#include "ui/main/ExportAndBurnCD.h"
#include "ui/progress/ExportProgressWindow.h"

// Pictures of the export sheet, its options dialog and the session windows
// in both languages, kept as test artefacts for the developer to look at:
//   QM_RENDER_DIR=/tmp/renders tests/support/own-display.sh
//     build/asan/tests/test_ui_gui --gtest_filter='ExportLooks*'
namespace
{
// Built as a plain object rather than through TEST_F, so that one test can make a fresh scene for
// each locale; TestBody is overridden empty only so the class can be instantiated.
struct ExportScene final : public qm::test::ExportUiFixture
{
    explicit ExportScene(const char* locale)
        : qm::test::ExportUiFixture(locale)
    {
        background.setBounds(0, 0, 699, 533);
        main.addAndMakeVisible(background);
    }
    void TestBody() override {}
    using ExportUiFixture::language;
    using ExportUiFixture::main;

    // With the same name, the English and Japanese runs give separate files, for example
    // "sheet-wav-en" and "sheet-wav-ja".
    juce::String Suffix() const { return language.isJapanese() ? "-ja" : "-en"; }
    void Keep(const juce::Image& image, const std::string& name)
    {
        qm::test::screenshots::artifactFile("ExportLooks", name);
        qm::test::KeepRender(image, juce::String(name) + Suffix());
    }
    // Grabs the component's whole local area, clipped to its bounds, at scale 1, so every picture
    // has the component's own pixel size.
    juce::Image Snap(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); }

    // A progress window over a session that says one thing and waits.
    void SessionWindow(std::unique_ptr<Tavrel::ExportProgressWindow> window, const char* title, const char* key,
                       const juce::StringArray& texts, const std::string& name)
    {
        // The script reports 37 and then stays in waitForStop, which keeps the window mid-run for
        // the picture; it reaches notifyFinished only once the session is told to stop.
        auto owned = std::make_unique<ScriptedExportSession>(title, [key, texts](ScriptedExportSession& s) {
            s.notifyProgress(37.0, key, texts);
            s.waitForStop();
            s.notifyFinished(true);
        });
        window->show();
        ASSERT_TRUE(exports->startSession(std::move(owned)));
        // Waits until the window has taken the session's report; any progress above 0.3 counts,
        // and the 37 report meets it.
        ASSERT_TRUE(qm::test::PumpUntil([&] { return window->getProgress() > 0.3; }, 5));
        // The bar follows its value on a timer of its own.
        EXPECT_TRUE(qm::test::PumpUntilPictureStill(*window->getWindow()));
        Keep(Snap(*window->getWindow()), name);
        // The session is cancelled and the test waits for it to end before returning, so the next
        // startSession does not meet a session that is still running.
        exports->cancelSession();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return exports->getCurrentSessionKind() == 0; }, 5));
        // The window is destroyed only after its session has ended.
        window.reset();
    }

    BackGroundComponent background;
};

TEST(ExportLooks, Pictures)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        ExportScene scene(locale);
        {
            // The property name is the one the sheet marks on cancel or confirm; this run only
            // looks at the sheet and reads no result.
            Tavrel::ExportSheet sheet("isCancelled");
            // Added hidden; open() is what brings it on screen, and the pump waits for the open
            // state before the first picture.
            sheet.setVisible(false);
            scene.main.addChildComponent(sheet);
            ASSERT_TRUE(sheet.open());
            ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }, 5));
            EXPECT_TRUE(qm::test::PumpUntilPictureStill(scene.main));
            scene.Keep(scene.Snap(scene.main), "sheet-wav");
            // MP3 is found by its text because its index in the box is not fixed; the async
            // notification is why the test then pumps until the bit-rate box appears.
            for (int i = 0; i < sheet.getFormatBox().getNumItems(); ++i)
                if (sheet.getFormatBox().getItemText(i) == "MP3")
                    sheet.getFormatBox().setSelectedItemIndex(i, juce::sendNotificationAsync);
            EXPECT_TRUE(qm::test::PumpUntil([&] { return sheet.getBitRateBox().isVisible(); }, 10));
            scene.Keep(scene.Snap(scene.main), "sheet-mp3");

            // The options dialog, pictured from inside its modal loop.
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& self) {
                scene.Keep(scene.Snap(modal), "options-dialog");
                // Answering Cancel leaves the sheet's options as they were, so the next sheet run
                // starts from the same values.
                qm::test::ModalResponder::pressButton(CBJXResource::GetString("Button_Cancel"))(modal, self);
            });
            // The open sheet is modal too: only the dialog above it is answered.
            responder.acceptOnly([&](juce::Component& modal) { return &modal != &sheet; });
            sheet.getEditButton().triggerClick();
            ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
            // Posted messages are run after the answer so the dialog's modal loop has unwound
            // before the sheet, itself modal, is closed.
            qm::test::PumpPosted();
            sheet.close();
            qm::test::PumpPosted();
        }
        // The export window is pictured with the normalising step and one song name; the erase
        // window has no extra texts.
        scene.SessionWindow(std::make_unique<Tavrel::ExportProgressWindow>(), "Export_Title",
                            "Export_DetectNormalizeGain", {"Song number 1"}, "export-normalising");
        scene.SessionWindow(std::make_unique<Tavrel::DiscEraseProgressWindow>(), "DiscErase_Title", "DiscErase_Erase",
                            {}, "erase");

        // The export's own messages, as the main window shows them: the
        // key's text, then the songs.
        for (const char* key : {"Export_OutputIsNotAFile", "Export_PictureLeftOut"})
        {
            // Each warning box is kept under its key's own name and dismissed with Return.
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& self) {
                scene.Keep(scene.Snap(modal), key);
                qm::test::ModalResponder::pressKey("Return")(modal, self);
            });
            // "%1" becomes a sample folder path and each "##" a line break, so the box shows the
            // message as the main window would format it.
            const juce::String text =
                CBJXResource::GetString(key).replace("%1", "/home/user/Music/Export").replace("##", "\n");
            showOkMessageBox(juce::MessageBoxIconType::WarningIcon, CBJXResource::GetString("Common_ErrorDialogTitle"),
                             text, "Song number 1");
            // This is checked with no pump in between, so the box must already have been answered
            // by the time showOkMessageBox returns.
            EXPECT_TRUE(responder.answered());
        }

        // The burn window's two questions.
        for (const bool succeeded : {true, false})
        {
            auto window = std::make_unique<Tavrel::DiscBurnProgressWindow>();
            // -1 means the question has not been answered yet; the script stores 1 or 0 from
            // notifyAskRepeat, and the test waits for a value of 0 or more.
            std::atomic<int> answered{-1};
            auto owned = std::make_unique<ScriptedExportSession>(
                "DiscBurn_Title", [&answered, succeeded](ScriptedExportSession& s) {
                    // Where the write's last report left the bar.
                    s.notifyProgress(succeeded ? 96.0 : 40.0, "DiscBurn_WriteTracks", {});
                    answered = s.notifyAskRepeat() ? 1 : 0;
                    s.waitForStop();
                    s.notifyFinished(true);
                });
            // Both are set before startSession hands the session over, because the session is
            // moved away at that point.
            owned->succeeded = succeeded;
            owned->failureText = CBJXResource::GetString("DiscBurn_Failed");
            window->show();
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& self) {
                scene.Keep(scene.Snap(modal), succeeded ? "burn-again" : "burn-retry");
                // Escape answers the question; the test only needs some answer to arrive, not a
                // particular one.
                qm::test::ModalResponder::pressKey("Escape")(modal, self);
            });
            // The bar moves to its value on a timer of its own: pictured once
            // the question has been up for a while.
            juce::uint32 asked = 0;
            // The question is accepted only once the window's button row is showing and more than
            // 800 ms have passed since that was first seen; asked stays 0 until that first
            // sighting.
            responder.acceptOnly([&](juce::Component&) {
                if (!window->getButtonRow().isShowing())
                    return false;
                if (asked == 0)
                    asked = juce::Time::getMillisecondCounter();
                return juce::Time::getMillisecondCounter() - asked > 800;
            });
            ASSERT_TRUE(scene.exports->startSession(std::move(owned)));
            ASSERT_TRUE(qm::test::PumpUntil([&] { return answered >= 0; }, 10));
            scene.exports->cancelSession();
            ASSERT_TRUE(qm::test::PumpUntil([&] { return scene.exports->getCurrentSessionKind() == 0; }, 5));
            window.reset();
        }
    }
}
} // namespace
