/*
 * Tests the disc-burn sheet against image-backed recorder targets. A plain test checks the
 * disc-state label texts; the fixture tests register image targets, build and open the sheet, then
 * drive it with button clicks, modal responders and message pumping. Target must run before Make,
 * and Make before Open. Each registered name is remembered so the destructor can remove it from
 * both the recorder and drive registries once no export session runs. Results are read from the
 * sheet's property, the saved settings, session listeners and the cue file that a burn writes.
 */
#include <gtest/gtest.h>

#include "app/core/WideText.h"
#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "platform/burn/DiscRecorderRegistry.h"
#include "platform/cd/CdDriveRegistry.h"
#include "session/parameters/DiscBurnParameter.h"
#include "tests/session/FakeExportSession.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Waits.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/disc/DiscBurnSheet.h"
#include "ui/disc/DiscOpenSheet.h"
#include "ui/export/ExportParameterDialog.h"

using Tavrel::DiscBurnParameter;
using Tavrel::DiscBurnSheet;

namespace
{
// The property key handed to the sheet; tests read it back as false after a finished burn, true
// after Cancel and void after a refused burn.
constexpr const char* kProperty = "isCancelled";

TEST(DiscBurnStates, TheLabelsTexts)
{
    // The label texts come from resources, so this test sets up the GUI framework and the resource
    // singleton itself and releases the resources at the end.
    juce::ScopedJuceInitialiser_GUI framework;
    CBJXResource::GetInstance();
    struct Case
    {
        int type;
        bool blank;
        const char* text;
    };
    // The cases cover the no-disc value -1, the unknown type 0 and three known types, with both
    // blank flags; the type is streamed on failure to tell the cases apart.
    for (const Case& c : {Case{-1, false, "No Disc"}, Case{0, true, "Unknown disc type"}, Case{2, true, "CD-R(Blank)"},
                          Case{3, false, "CD-RW(Used)"}, Case{20, false, "HD DVD-RW(Used)"}})
        EXPECT_EQ(DiscBurnSheet::discStateText(c.type, c.blank), c.text) << c.type;
    CBJXResource::Release();
}

// The sheet over image targets of the program's own disc writer.
class DiscBurnSheetTest : public qm::test::ExportUiFixture
{
protected:
    // The sheet is closed only when fully open. The wait of up to 60 for the current session kind
    // to reach 0 keeps a burn or erase from outliving the sheet and the targets it writes to; only
    // then are the targets unregistered.
    ~DiscBurnSheetTest() override
    {
        if (sheet != nullptr && sheet->getState() == CBfcSheet::kOpen)
            sheet->close();
        qm::test::PumpUntil([&] { return exports->getCurrentSessionKind() == 0; }, 60);
        sheet.reset();
        for (const std::string& name : targets)
        {
            qm::platform::DiscRecorderRegistry::Instance().UnregisterImageTarget(name);
            qm::platform::CdDriveRegistry::Instance().UnregisterImage(name);
        }
    }
    // Registers an image recorder at a file in the fixture folder and keeps the name the registry
    // hands back, not the path, for teardown; the burn proxy's recreate flag is set after each
    // registration.
    std::string Target(const std::string& name, const qm::platform::ImageRecorderOptions& options = {})
    {
        std::string registered;
        EXPECT_TRUE(qm::platform::DiscRecorderRegistry::Instance().RegisterImageTarget(folder.file(name).string(),
                                                                                       options, &registered));
        targets.push_back(registered);
        exports->getDiscBurnProxy()->SetRecreate(true);
        return registered;
    }
    void Make()
    {
        // The sheet is created hidden as a child of main; only Open starts its slide-in.
        sheet = std::make_unique<DiscBurnSheet>(kProperty);
        sheet->setVisible(false);
        main.addChildComponent(*sheet);
    }
    void Open()
    {
        ASSERT_TRUE(sheet->open());
        // Buttons answer only once the sheet has slid in, so Open waits for the kOpen state rather
        // than returning after open().
        ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kOpen; }, 5));
    }
    bool LabelReads(const juce::String& text)
    {
        // The label changes through polling on the message loop, so it is read repeatedly while
        // messages are pumped, for at most 5.
        return qm::test::PumpUntil([&] { return sheet->getDiscStateLabel().getText() == text; }, 5);
    }

    std::vector<std::string> targets;
    std::unique_ptr<DiscBurnSheet> sheet;
};

// A blank target: the label, no update while nothing changes, the options,
// and a burn that saves the settings and writes two tracks.
TEST_F(DiscBurnSheetTest, BurnOntoABlankTarget)
{
    const std::string target = Target("blank");
    Named({"one", "two"}, 4.0); // a disc's shortest track
    for (Tavrel::TrackInfo* song : host->tracks)
        song->setTextField("Round Trip", Tavrel::TrackInfo::kAlbum, false);
    Make();
    Open();
    ASSERT_TRUE(LabelReads("CD-R(Blank)"));
    // Both counts are taken after the label settled. Two further polls are awaited, and posted
    // messages are flushed so that an update a poll may have posted has run before the counts are
    // compared.
    const int updates = sheet->getStateUpdateCount();
    const int polls = sheet->getPollCount();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getPollCount() >= polls + 2; }, 20)) << "the sheet polls";
    qm::test::PumpPosted();
    EXPECT_EQ(sheet->getStateUpdateCount(), updates) << "equal polls update nothing";
    // Rows are 16 high: four rows give 64 here, and the two rows of a drive without CD-TEXT give
    // 32 in TheGapWarning.
    EXPECT_EQ(sheet->getOptionsDisplay().getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 296, 64))
        << "a writer of CD-TEXT: four rows";

    // Eject goes to the drive under the burner's lock while polling goes on.
    sheet->getEjectButton().triggerClick();
    qm::test::PumpPosted();
    EXPECT_TRUE(sheet->isPolling());

    // Records whether the session finished and whether it was aborted; it is added before the
    // click so a quick finish is not missed, and removed before it goes out of scope.
    struct Started final : public Tavrel::ExportSessionListener
    {
        void exportSessionFinished(Tavrel::ExportSession*, bool wasAborted) override
        {
            finished = true;
            aborted = wasAborted;
        }
        bool finished = false;
        bool aborted = false;
    } events;
    exports->AddListener(&events);
    sheet->getBurnButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return events.finished; }, 60));
    exports->RemoveListener(&events);
    EXPECT_FALSE(events.aborted);
    // false here means the sheet ended by burning, not by Cancel.
    EXPECT_EQ(sheet->getProperties()[kProperty], juce::var(false));
    // Each of these keys must have been written to the settings by the burn.
    for (const char* key : {"Export_Disc_Format", "Export_Disc_Gap", "Export_Disc_EraseMode", "Export_Drive_Name",
                            "Export_Common_Source", "Export_Common_NormalizeMode"})
        EXPECT_TRUE(SettingsHold(key)) << key;
    // cd-info reads the cue file written beside the target; every occurrence of "audio" in its
    // output is counted, so only a lower bound of two is checked.
    const std::string info = qm::test::runCommandOutput("cd-info --no-device-info --cue-file " +
                                                        qm::test::shellQuote(target + ".cue") + " 2>/dev/null");
    int audioTracks = 0;
    for (size_t at = info.find("audio"); at != std::string::npos; at = info.find("audio", at + 1))
        ++audioTracks;
    EXPECT_GE(audioTracks, 2);

    // Round trip: the disc in the disc-open sheet, with its album title;
    // Open adds its two songs, as long as the songs burned (within a sector).
    sheet->close();
    // Registering the cue file as a drive image puts the burned disc in front of the disc-open
    // sheet.
    ASSERT_TRUE(qm::platform::CdDriveRegistry::Instance().RegisterImage(target + ".cue"));
    Tavrel::DiscOpenSheet open;
    open.setVisible(false);
    main.addChildComponent(open);
    ASSERT_TRUE(open.open());
    ASSERT_TRUE(qm::test::PumpUntil([&] { return open.getShownDiscCount() == 1; }, 10));
    EXPECT_EQ(open.getShownDisc(0)->title, "Round Trip");
    // Its buttons answer once it has slid in, as a user meets them.
    ASSERT_TRUE(qm::test::PumpUntil([&] { return open.getState() == CBfcSheet::kOpen; }, 10));
    open.getTable().selectRow(0);
    open.getOpenButton().triggerClick();
    // Two songs were already there, so the two opened tracks make four, at indices 2 and 3.
    ASSERT_TRUE(qm::test::PumpUntil([&] { return host->GetTrackCount() == 4; }, 20));
    for (int i = 2; i < 4; ++i)
        EXPECT_NEAR(host->GetTrack(i)->getLengthInSeconds(), 4.0, 588.0 / 44100.0 + 1e-6) << i;
}

// The options dialog takes typing at once: its Album Title (an editable
// label inside a row) has the keyboard without a click, and Return after the
// title gives OK with the title kept.
TEST_F(DiscBurnSheetTest, TheOptionsDialogsAlbumTitleTakesTypingAtOnce)
{
    Target("blank");
    Named({"one"}, 4.0);
    Make();
    Open();
    ASSERT_TRUE(LabelReads("CD-R(Blank)"));
    // The foremost modal component is the dialog, or the label inside it
    // while the label is being edited.
    const auto dialogOf = [](juce::Component& modal) {
        // While the title label is being edited it is the modal component, so the dialog is then
        // found as its parent.
        auto* dialog = dynamic_cast<Tavrel::ExportParameterDialog*>(&modal);
        return dialog != nullptr ? dialog : modal.findParentComponentOfClass<Tavrel::ExportParameterDialog>();
    };
    const juce::String typed = "Live at Home";
    bool titleFirst = false;
    qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
        Tavrel::ExportParameterDialog& dialog = *dialogOf(modal);
        // The title counts as first only when the dialog has four rows and row 0 is a Label.
        titleFirst = dialog.getRowCount() == 4 && dynamic_cast<juce::Label*>(&dialog.getRowControl(0)) != nullptr;
        // No click is made, so the dialog's window must take focus by itself within 20, or the
        // responder fails.
        if (!qm::test::PumpUntil([&] { return dialog.getPeer() != nullptr && dialog.getPeer()->isFocused(); }, 20))
            return r.fail("the dialog does not have the keyboard");
        qm::test::xinput::type(dialog, typed.toStdString());
        qm::test::ModalResponder::pressKey("Return")(modal, r);
    });
    // Only modal components inside an ExportParameterDialog are answered; the sheet itself is left
    // alone.
    responder.acceptOnly([&](juce::Component& modal) { return dialogOf(modal) != nullptr; });
    sheet->getEditButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.gone(); }, 60));
    // The responder being gone is not enough: the dialog must also have left the modal stack
    // before the title is read.
    ASSERT_TRUE(qm::test::PumpUntil(
        [&] {
            return dynamic_cast<Tavrel::ExportParameterDialog*>(juce::Component::getCurrentlyModalComponent()) ==
                   nullptr;
        },
        20))
        << "the dialog is still open";
    EXPECT_TRUE(titleFirst) << "the Album Title is the dialog's first row";
    EXPECT_EQ(sheet->getDisc().getAlbumTitle(), typed);
}

// A drive without raw P-W writing: the gap warning after the slide-in;
// ticked, it stays away for that drive, also in a new process.
TEST_F(DiscBurnSheetTest, TheGapWarning)
{
    qm::platform::ImageRecorderOptions trackAtOnce;
    trackAtOnce.modes = {true, false, false, false};
    Target("tao", trackAtOnce);
    Make();
    {
        // Ticks every toggle button in the warning, then presses Return.
        qm::test::ModalResponder responder([](juce::Component& modal, qm::test::ModalResponder& self) {
            for (juce::Component* child : modal.getChildren())
                if (auto* box = dynamic_cast<juce::ToggleButton*>(child))
                    box->setToggleState(true, juce::dontSendNotification);
            qm::test::ModalResponder::pressKey("Return")(modal, self);
        });
        // The sheet is modal itself once it has slid in: only the warning is answered.
        responder.acceptOnly([&](juce::Component& modal) { return &modal != sheet.get(); });
        Open();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
        qm::test::PumpPosted();
        EXPECT_EQ(responder.seen().title, Text("Common_WarningDialogTitle"));
    }
    // Two rows of 16 each, against four on a CD-TEXT writer.
    EXPECT_EQ(sheet->getOptionsDisplay().getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 296, 32))
        << "no CD-TEXT on this drive: gap and normalise only";
    EXPECT_TRUE(SettingsHold("Export_Num_Drives_Hides_Warnings"));
    EXPECT_TRUE(SettingsHold("Export_Drive_Hides_Warnings_0"));
    sheet->getCancelButton().triggerClick();
    qm::test::PumpPosted();
    EXPECT_EQ(sheet->getProperties()[kProperty], juce::var(true));
    EXPECT_EQ(sheet->getState(), CBfcSheet::kClosed);

    // Opened again, and in a new process (the settings read anew): no warning.
    ASSERT_TRUE(qm::test::PumpUntilAnimationsEnd()) << "the sheet slides out";
    // Releasing and re-creating the preferences makes them read the stored settings again, as a
    // new process would.
    CTVPreferences::Release();
    CTVPreferences::GetInstance();
    sheet.reset();
    Make();
    Open();
    qm::test::PumpPosted();
    // With the sheet itself as the foremost modal component, no warning stands in front of it.
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), sheet.get());
}

// Burn while another session runs: refused, nothing saved, polling again.
TEST_F(DiscBurnSheetTest, ARefusedBurn)
{
    Target("blank");
    Named({"one"}, 4.0);
    // Static so that the capture-free lambda can reach them; the fake session keeps running until
    // it is released or cancelled and then reports an abort.
    static FakeExportSession::Record record;
    static std::atomic<bool> release{false};
    ASSERT_TRUE(exports->startSession(
        std::make_unique<FakeExportSession>(record, "Export_Title", true, [](FakeExportSession& s) {
            while (!release && !s.cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            s.notifyFinished(true);
        })));
    Make();
    Open();
    ASSERT_TRUE(LabelReads("CD-R(Blank)"));
    // The settings' bytes before the click, to show that a refused burn writes nothing.
    const juce::MemoryBlock before = SettingsBytes();
    sheet->getBurnButton().triggerClick();
    qm::test::PumpPosted();
    EXPECT_TRUE(SettingsBytes() == before);
    // Void means the sheet neither finished a burn nor was cancelled.
    EXPECT_TRUE(sheet->getProperties()[kProperty].isVoid());
    EXPECT_EQ(sheet->getState(), CBfcSheet::kOpen);
    EXPECT_TRUE(qm::test::PumpUntil([&] { return sheet->isPolling(); }, 5));
    // Lets the fake session end, so that the fixture destructor's wait for no running session
    // succeeds.
    release = true;
}

// Erasing: the check names the songs read from the disc; a passed check asks
// with "Quick Erase", and a full erase is stored and done.
TEST_F(DiscBurnSheetTest, Erasing)
{
    qm::platform::ImageRecorderOptions rewritable;
    // A rewritable target makes the label read CD-RW instead of CD-R.
    rewritable.rewritable = true;
    const std::string target = Target("rw", rewritable);
    Named({"one"}, 1.0);
    Make();
    Open();
    ASSERT_TRUE(LabelReads("CD-RW(Blank)"));
    struct Ended final : public Tavrel::ExportSessionListener
    {
        void exportSessionFinished(Tavrel::ExportSession*, bool) override { ++finished; }
        int finished = 0;
    } events;
    exports->AddListener(&events);
    // A burn first puts a track on the disc, so that there is something to erase.
    sheet->getBurnButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return events.finished == 1; }, 60));
    // The burned image registered as a drive is what lets the reader below open Track01.cda.
    ASSERT_TRUE(qm::platform::CdDriveRegistry::Instance().RegisterImage(target + ".cue"));
    {
        // A song read from the disc in the drive.
        std::unique_ptr<CAudioFileReadBase> reader(
            CreateAudioFileReader(toEngineText(juce::String(target + "/Track01.cda")).c_str(), false));
        ASSERT_NE(reader, nullptr);
        // The song is added to the host's tracks, the host listens to it and the name index is
        // rebuilt, so that the erase check finds a song that refers to the disc.
        auto* song = new Tavrel::TrackInfo(*reader);
        song->setTextField("from the disc", Tavrel::TrackInfo::kSongName, false);
        host->tracks.push_back(song);
        song->addListener(host);
        host->RebuildNameIndex();
    }
    {
        // The error box is closed with Return; no erase starts, so the finished count stays at 1.
        qm::test::ModalResponder responder(qm::test::ModalResponder::pressKey("Return"));
        responder.acceptOnly([&](juce::Component& modal) { return &modal != sheet.get(); });
        sheet->getEraseButton().triggerClick();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
        qm::test::PumpPosted();
        EXPECT_EQ(responder.seen().title, Text("Common_ErrorDialogTitle"));
        EXPECT_TRUE(responder.seen().message.contains(Text("DiscErase_DiscRefferedBySongs")));
        EXPECT_TRUE(responder.seen().message.contains("from the disc"));
    }
    // Without that song: the question, "Quick Erase" unticked, Erase.
    ASSERT_TRUE(host->RemoveTracks(host->GetTrackCount() - 1, true, true, true));
    {
        // Unticks every toggle, Quick Erase among them, then presses the Erase button.
        qm::test::ModalResponder responder([](juce::Component& modal, qm::test::ModalResponder& self) {
            for (juce::Component* child : modal.getChildren())
                if (auto* box = dynamic_cast<juce::ToggleButton*>(child))
                    box->setToggleState(false, juce::dontSendNotification);
            qm::test::ModalResponder::pressButton(Text("Button_Erase"))(modal, self);
        });
        responder.acceptOnly([&](juce::Component& modal) { return &modal != sheet.get(); });
        sheet->getEraseButton().triggerClick();
        // A second finished session is the erase itself.
        ASSERT_TRUE(qm::test::PumpUntil([&] { return events.finished == 2; }, 30));
        EXPECT_EQ(responder.seen().title, Text("DiscErase_Title"));
    }
    exports->RemoveListener(&events);
    // The choice from the question is kept in the disc parameters as erase mode 1 and saved to the
    // settings.
    EXPECT_EQ(sheet->getDisc().getEraseMode(), 1);
    EXPECT_TRUE(SettingsHold("Export_Disc_EraseMode"));
    // Erasing the image target removes its cue file.
    EXPECT_FALSE(juce::File(target + ".cue").existsAsFile()) << "erased";
    EXPECT_TRUE(qm::test::PumpUntil([&] { return sheet->isPolling(); }, 5)) << "polling again after the erase";
}
} // namespace
