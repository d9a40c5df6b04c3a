/*
 * Drives the export sheet through its boxes and buttons. It checks the defaults on opening, the
 * format change that resets and tints dependent boxes, OK starting an export and saving the
 * settings, OK being refused while another session runs, Cancel with the real keys, and the
 * options dialog. ExportSheetTest registers a Finished listener on the export manager before each
 * test and removes it last. The sheet marks its result in its properties under kCancelledProperty,
 * which Property reads. Teardown closes an open sheet and, unless a fake session was started,
 * waits for the session to end before destroying the sheet.
 */
#include <gtest/gtest.h>

#include "session/parameters/CommonExportParameter.h"
#include "session/parameters/FileExportParameter.h"
#include "tests/session/FakeExportSession.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Waits.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/export/ExportSheet.h"

using Tavrel::CommonExportParameter;
using Tavrel::ExportSheet;
using Tavrel::FileExportParameter;
namespace xinput = qm::test::xinput;

namespace
{
// Read back from the sheet's properties: true after Cancel or Escape, false once OK has started an
// export, and absent (void) when OK was refused.
constexpr const char* kCancelledProperty = "isCancelled";

// Notes the end of a session.
struct Finished final : public Tavrel::ExportSessionListener
{
    // Counts the manager's notifications; tests wait for finished to reach 1 before checking the
    // output.
    void exportSessionStarted(Tavrel::ExportSession*) override { ++started; }
    void exportSessionFinished(Tavrel::ExportSession*, bool) override { ++finished; }
    int started = 0;
    int finished = 0;
};

class ExportSheetTest : public qm::test::ExportUiFixture
{
protected:
    ExportSheetTest()
    {
        // Registered before the sheet exists so no session start or end is missed; the destructor
        // removes it only after the sheet is gone.
        exports->AddListener(&events);
        sheet = std::make_unique<ExportSheet>(kCancelledProperty);
        sheet->setVisible(false);
        main.addChildComponent(*sheet);
    }
    ~ExportSheetTest() override
    {
        // A test may end with the sheet still open; closing it first keeps destruction away from
        // an open, modal sheet.
        if (sheet->getState() == CBfcSheet::kOpen)
            sheet->close();
        // Waits up to 30 seconds for a real export started by the test to end before the sheet and
        // listener are torn down.
        if (!fakeRuns)
            qm::test::PumpUntil([&] { return exports->getCurrentSessionKind() == 0; }, 30);
        sheet.reset();
        exports->RemoveListener(&events);
    }
    void Open()
    {
        // ASSERT inside a helper returns only from the helper, so a failed open stops Open but not
        // the calling test.
        ASSERT_TRUE(sheet->open());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kOpen; }, 5));
        qm::test::PumpPosted();
    }
    void Close()
    {
        ASSERT_TRUE(sheet->close());
        qm::test::PumpPosted();
    }
    // Selects the entry whose text matches. Two rounds of posted messages are run: one for the
    // async notification itself, and one for anything its handling posts in turn.
    void Pick(juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == text)
            {
                box.setSelectedItemIndex(i, juce::sendNotificationAsync);
                qm::test::PumpPosted();
                qm::test::PumpPosted();
                return;
            }
        // A missing entry is a non-fatal failure, so the test goes on with the box unchanged.
        ADD_FAILURE() << "no entry " << text << " in " << box.getName();
    }
    // isItemEnabled takes an item ID, so the index found by text is turned into an ID first; an
    // absent text reads as disabled.
    static bool IsItemEnabledByText(juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == text)
                return box.isItemEnabled(box.getItemId(i));
        return false;
    }
    // A missing property comes back as a void var, which is how ARefusedOkSavesNothing tells "no
    // result" apart from true or false.
    juce::var Property() { return sheet->getProperties()[kCancelledProperty]; }

    Finished events;
    // A fake session that never reports its end runs: nothing to wait for.
    bool fakeRuns = false;
    std::unique_ptr<ExportSheet> sheet;
};

TEST_F(ExportSheetTest, OpensWithTheDefaults)
{
    // A stored source of 1 with nothing selected must still open on "All", with "Selected" greyed
    // out.
    CTVPreferences::GetStoredInstance()->SetInt("Export_Common_Source", 1);
    Open();
    EXPECT_EQ(sheet->getPosition(), juce::Point<int>(169, 0));
    EXPECT_EQ(sheet->getSourceBox().getText(), Text("Export_Source_All")) << "a stored source of 1 with no selection";
    EXPECT_FALSE(IsItemEnabledByText(sheet->getSourceBox(), Text("Export_Source_Selected")));
    EXPECT_EQ(sheet->getFormatBox().getText(), "WAV");
    EXPECT_EQ(sheet->getFileTypeBox().getText(), Text("Export_FileType_Stereo"));
    EXPECT_EQ(sheet->getSampleRateBox().getText(), "44.1 kHz");
    EXPECT_TRUE(sheet->getBitDepthBox().isVisible());
    EXPECT_FALSE(sheet->getBitRateBox().isVisible());
    Tavrel::ExportParameterDisplay& display = sheet->getOptionsDisplay();
    EXPECT_EQ(display.getBounds(), juce::Rectangle<int>(32, 312, 296, 16));
    // Row 1 of the options display is the normalise mode, shown off by default; rows 0 and 2 stay
    // hidden.
    EXPECT_EQ(display.getValueLabel(1).getText(), Text("Export_Normalize_Off"));
    EXPECT_FALSE(display.getRowComponent(0).isVisible());
    EXPECT_FALSE(display.getRowComponent(2).isVisible());
}

// MP3 with 96 kHz chosen: the rate falls back to 44.1 kHz and the bit-rate
// row shows; the boxes the sets changed flash, the one the user chose does
// not.
TEST_F(ExportSheetTest, ChoosingMp3FlashesWhatTheSettingsChanged)
{
    Open();
    // 96 kHz is picked first so that choosing MP3 has a rate it must change.
    Pick(sheet->getSampleRateBox(), "96.0 kHz");
    ASSERT_EQ(sheet->getSampleRateBox().getText(), "96.0 kHz");
    // Child counts are taken before the change; a tint shows up as extra children, so a larger
    // count means the box was flashed.
    const int formatChildren = sheet->getFormatBox().getNumChildComponents();
    const int rateChildren = sheet->getSampleRateBox().getNumChildComponents();
    Pick(sheet->getFormatBox(), "MP3");
    EXPECT_EQ(sheet->getSampleRateBox().getText(), "44.1 kHz");
    EXPECT_TRUE(sheet->getBitRateBox().isVisible());
    EXPECT_FALSE(sheet->getBitDepthBox().isVisible());
    EXPECT_EQ(sheet->getBitRateBox().getText(), "128 kbps");
    EXPECT_GT(sheet->getSampleRateBox().getNumChildComponents(), rateChildren) << "tinted";
    EXPECT_GT(sheet->getBitRateBox().getNumChildComponents(), 1) << "tinted";
    EXPECT_EQ(sheet->getFormatBox().getNumChildComponents(), formatChildren) << "the user's choice is not tinted";
    // The tint fades: the rate box's child count must fall back to its earlier value within 10
    // seconds.
    EXPECT_TRUE(
        qm::test::PumpUntil([&] { return sheet->getSampleRateBox().getNumChildComponents() == rateChildren; }, 10))
        << "clear after the fade";
}

// OK starts the export and saves the settings; the sheet stays open.
TEST_F(ExportSheetTest, OkStartsTheExportAndSavesTheSettings)
{
    // Two songs, so the export should write two files into the destination.
    Named({"one", "two"}, 0.2);
    Open();
    const juce::File destination(folder.file("out").string());
    ASSERT_TRUE(destination.createDirectory());
    // The destination is typed into the file parameter directly, so no folder chooser is involved.
    ASSERT_TRUE(sheet->getFile().setItemText(destination.getFullPathName(), FileExportParameter::kDestination));
    sheet->getOkButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return events.finished == 1; }, 60));
    // One output file per song.
    EXPECT_EQ(destination.getNumberOfChildFiles(juce::File::findFiles), 2);
    EXPECT_EQ(Property(), juce::var(false));
    EXPECT_EQ(sheet->getState(), CBfcSheet::kOpen);
    // Each common, disc and file setting must be stored after the OK.
    for (const char* key :
         {"Export_Common_Source", "Export_Common_DsdFilter", "Export_Common_NormalizeMode", "Export_Common_DitherType",
          "Export_Disc_TempDirectory", "Export_File_OutputPath", "Export_File_OutputPath_0", "Export_File_Format",
          "Export_File_Type", "Export_File_SampleRate", "Export_File_BitDepth", "Export_File_QualityOption"})
        EXPECT_TRUE(SettingsHold(key)) << key;
}

// OK while another session runs: nothing saved, the sheet keeps its values.
TEST_F(ExportSheetTest, ARefusedOkSavesNothing)
{
    Named({"one"}, 0.2);
    // The manager keeps the session after the test's body (and cancels it
    // when it goes), so what the session touches lives as long.
    static FakeExportSession::Record record;
    // Static for the same reason as record; the session's loop ends only once this is set or the
    // session is cancelled.
    static std::atomic<bool> release{false};
    // The fake session does not report its end, so teardown must not wait for it.
    fakeRuns = true;
    ASSERT_TRUE(exports->startSession(
        std::make_unique<FakeExportSession>(record, "Export_Title", true, [&](FakeExportSession& s) {
            while (!release && !s.cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        })));
    Open();
    Pick(sheet->getFormatBox(), "AIFF");
    // The settings' raw bytes are captured after the AIFF pick, so any write by the refused OK
    // would change them.
    const juce::MemoryBlock before = SettingsBytes();
    sheet->getOkButton().triggerClick();
    qm::test::PumpPosted();
    EXPECT_TRUE(SettingsBytes() == before);
    EXPECT_EQ(sheet->getState(), CBfcSheet::kOpen);
    EXPECT_EQ(sheet->getFormatBox().getText(), "AIFF");
    // A refused OK marks neither confirm nor cancel.
    EXPECT_TRUE(Property().isVoid());
    // Lets the fake session's loop finish.
    release = true;
}

// Cancel: the property is true, the sheet closes and nothing is kept; real
// keys confirm and cancel only while the sheet is open.
TEST_F(ExportSheetTest, CancelAndTheKeys)
{
    Open();
    Pick(sheet->getFormatBox(), "AIFF");
    const juce::MemoryBlock before = SettingsBytes();
    sheet->getCancelButton().triggerClick();
    qm::test::PumpPosted();
    // Cancel marks true and closes the sheet at once, but the AIFF choice must not reach the
    // settings.
    EXPECT_EQ(Property(), juce::var(true));
    EXPECT_EQ(sheet->getState(), CBfcSheet::kClosed);
    EXPECT_TRUE(SettingsBytes() == before);
    // The sheet must finish sliding out before it can be opened again.
    ASSERT_TRUE(qm::test::PumpUntilAnimationsEnd()) << "the sheet slides out";
    Open();
    // Reopening reads the stored settings, so the unsaved AIFF choice is gone.
    EXPECT_EQ(sheet->getFormatBox().getText(), "WAV");

    // Real Escape cancels.
    sheet->getProperties().remove(kCancelledProperty);
    ASSERT_TRUE(xinput::key(main, "Escape"));
    EXPECT_EQ(Property(), juce::var(true));
    EXPECT_EQ(sheet->getState(), CBfcSheet::kClosed);
    // Once the sheet is closed, neither button keeps its shortcut, so the keys fall back to the
    // main window.
    EXPECT_FALSE(sheet->getOkButton().isRegisteredForShortcut(
        juce::KeyPress('e', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(sheet->getCancelButton().isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));

    // Real Ctrl+Shift+E confirms: the export starts.
    ASSERT_TRUE(qm::test::PumpUntilAnimationsEnd()) << "the sheet slides out";
    Named({"one"}, 0.2);
    Open();
    const juce::File destination(folder.file("keys").string());
    ASSERT_TRUE(destination.createDirectory());
    ASSERT_TRUE(sheet->getFile().setItemText(destination.getFullPathName(), FileExportParameter::kDestination));
    // The real key press confirms like OK: the export runs, the listener sees it finish, and the
    // property becomes false.
    ASSERT_TRUE(xinput::key(main, "ctrl+shift+e"));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return events.finished == 1; }, 60));
    EXPECT_EQ(Property(), juce::var(false));
}

// Edit: the options dialog with the normalise mode; Cancel puts it back.
TEST_F(ExportSheetTest, TheOptionsDialog)
{
    Open();
    qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& self) {
        // Searches the dialog's children and their children for combo boxes, and picks the entry
        // with the "each" normalise text synchronously so the check below sees its effect at once.
        for (juce::Component* child : modal.getChildren())
            for (juce::Component* inner : child->getChildren())
                if (auto* box = dynamic_cast<juce::ComboBox*>(inner))
                    for (int i = 0; i < box->getNumItems(); ++i)
                        if (box->getItemText(i) == Text("Export_Normalize_Each"))
                            box->setSelectedItemIndex(i, juce::sendNotificationSync);
        // The sheet's display follows the dialog's choice while the dialog is still open.
        EXPECT_EQ(sheet->getOptionsDisplay().getValueLabel(1).getText(), Text("Export_Normalize_Each"));
        qm::test::ModalResponder::pressButton(Text("Button_Cancel"))(modal, self);
    });
    // The open sheet is modal too: only the dialog above it is answered.
    responder.acceptOnly([&](juce::Component& modal) { return &modal != sheet.get(); });
    sheet->getEditButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
    qm::test::PumpPosted();
    // The dialog is the one titled for export, with the options message.
    EXPECT_EQ(responder.seen().title, Text("Export_Title"));
    EXPECT_EQ(responder.seen().message, Text("Export_Option"));
    // Cancel restores the mode that was there before the dialog opened.
    EXPECT_EQ(sheet->getOptionsDisplay().getValueLabel(1).getText(), Text("Export_Normalize_Off"));
}
} // namespace
