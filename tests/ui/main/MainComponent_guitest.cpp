#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/commands/ActionManagerCommand.h"
#include "tests/session/ScriptedExportSession.h"
#include "tests/support/BusyCores.h"
#include "tests/support/DrawnOnScreen.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/ModalStack.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/Waits.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XInput.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/export/ExportSheet.h"
#include "ui/info/InfoEditorSheet.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainComponentCommand.h"
#include "ui/preferences/PreferencesSheet.h"
#include "ui/progress/ExportProgressWindow.h"
#include "ui/songlist/CTVLayerList.h"
#include "ui/widgets/FadeInProxyComponent.h"
#include "ui/windows/DialogStacking.h"

using qm::test::ModalResponder;
using Tavrel::MainComponent;
namespace xinput = qm::test::xinput;

namespace
{
// Stands in for the main window: a command target whose next target is the
// action manager.
class Frame final : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }
    void getAllCommands(juce::Array<juce::CommandID>&) override {}
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform(const InvocationInfo&) override { return false; }
    juce::ApplicationCommandTarget* next = nullptr;
};

class Main : public qm::test::ExportUiFixture
{
protected:
    Main()
    {
        frame.next = actions.get();
        main.addAndMakeVisible(frame);
        frame.setBounds(0, 0, 699, 533);
        main.addKeyListener(commands->getKeyMappings());
        CTVHost::SetQuitHook([this] { ++quits; });
        Make();
    }
    ~Main() override
    {
        CTVHost::SetQuitHook({});
        main.removeKeyListener(commands->getKeyMappings());
        if (component != nullptr)
        {
            closeSheets();
            Drop();
        }
    }
    void Make()
    {
        component = std::make_unique<MainComponent>(*host);
        frame.addAndMakeVisible(*component);
        commands->registerAllCommandsForTarget(component.get());
        commands->setFirstCommandTarget(component.get());
        actions->addActionBlocker(component.get());
        qm::test::PumpPosted();
    }
    // Deletes the component as the main window deletes its content.
    void Drop()
    {
        actions->removeActionBlocker(component.get());
        commands->setFirstCommandTarget(actions.get());
        component.reset();
    }
    // Closes the open sheets and waits until their slide-outs have ended
    // (the commands are off until then).
    void closeSheets()
    {
        for (juce::Component* child : component->getChildren())
            if (auto* sheet = dynamic_cast<CBfcSheet*>(child);
                sheet != nullptr && sheet->getState() == CBfcSheet::kOpen)
                sheet->close();
        EXPECT_TRUE(qm::test::PumpUntil([] { return CBfcSheet::getOpenSheetCount() == 0; }, 5));
        qm::test::PumpPosted();
    }
    bool Enabled(juce::CommandID id) { return CommandEnabled(id); }
    juce::String Name(juce::CommandID id)
    {
        juce::ApplicationCommandInfo info(id);
        commands->getTargetForCommand(id, info);
        return info.shortName;
    }
    bool Invoke(juce::CommandID id) { return commands->invokeDirectly(id, false); }
    bool OpenedAndCounted(CBfcSheet* sheet)
    {
        return sheet != nullptr && qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kOpen; }, 5) &&
               CBfcSheet::getOpenSheetCount() == 1 && sheet->isCurrentlyModal(false);
    }
    // A session of the title whose script waits until the test lets it end.
    ScriptedExportSession* StartSession(const char* title, std::function<void(ScriptedExportSession&)> script)
    {
        auto owned = std::make_unique<ScriptedExportSession>(title, std::move(script));
        ScriptedExportSession* session = owned.get();
        EXPECT_TRUE(exports->startSession(std::move(owned)));
        return session;
    }
    // A session of the title that runs until it is stopped or cancelled,
    // once its start has been heard (the boxes a test raises then come after
    // the start's progress window).
    ScriptedExportSession* StartRunningSession(const char* title)
    {
        ScriptedExportSession* session = StartSession(title, [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.step = 1;
            s.waitForStop();
            s.notifyFinished(true);
        });
        EXPECT_TRUE(qm::test::PumpUntil([&] { return session->step == 1; }, 5));
        return session;
    }
    // Quits while `modal` is up, as a quit from the window's close button or
    // a signal does then; a box that comes over `modal` is counted in
    // `boxes` and answered with the button, so that nothing hangs.
    void QuitOver(juce::Component& modal, const juce::String& answer, int& boxes)
    {
        ModalResponder over([&](juce::Component& other, ModalResponder& self) {
            ++boxes;
            ModalResponder::pressButton(answer)(other, self);
        });
        over.acceptOnly([&modal](juce::Component& other) { return &other != &modal; });
        over.mayNeverCome();
        component->quitSafely();
    }
    bool SessionEnded()
    {
        return qm::test::PumpUntil([&] { return exports->getCurrentSessionKind() == 0; }, 10);
    }

    Frame frame;
    std::unique_ptr<MainComponent> component;
    int quits = 0;
};

TEST_F(Main, CommandsAndTheirStates)
{
    juce::Array<juce::CommandID> ids;
    component->getAllCommands(ids);
    EXPECT_EQ(ids, juce::Array<juce::CommandID>({31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41}));
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(0, 0, 699, 533));
    for (juce::CommandID id : {32, 33, 35, 36, 37, 38, 41})
        EXPECT_FALSE(Enabled(id)) << id << " with an empty list";
    for (juce::CommandID id : {31, 34, 39, 40})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Name(34), "Quit Safely");

    const struct
    {
        juce::CommandID id;
        const char* keys;
    } keys[] = {{31, "ctrl + alt + O"},
                {32, "ctrl + shift + E"},
                {33, "ctrl + shift + B"},
                {35, "ctrl + A"},
                {37, "F2, ctrl + return"},
                {38, "ctrl + shift + I"},
                {39, "ctrl + ,"},
                {36, ""},
                {40, ""},
                {41, ""}};
    for (const auto& k : keys)
    {
        juce::StringArray described;
        for (const juce::KeyPress& key : commands->getKeyMappings()->getKeyPressesAssignedToCommand(k.id))
            described.add(key.getTextDescription());
        EXPECT_EQ(described.joinIntoString(", "), k.keys) << k.id;
    }

    Named({"one", "two"});
    host->SetSelection(juce::SparseSet<int>(), 0);
    for (juce::CommandID id : {32, 33, 35, 36, 37, 38})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(41)) << "no selection";
    ASSERT_TRUE(Invoke(Tavrel::kCommandSelectAll));
    EXPECT_EQ(host->GetSelection().size(), 2);
    juce::SparseSet<int> first;
    first.addRange({0, 1});
    host->SetSelection(first, 0);
    ASSERT_TRUE(Invoke(Tavrel::kCommandInvertSelection));
    EXPECT_TRUE(host->GetSelection().contains(1));
    EXPECT_FALSE(host->GetSelection().contains(0));

    // A sheet open blocks every command but the user's guide and the safe
    // quit, the action manager's too.
    ASSERT_TRUE(Invoke(Tavrel::kCommandPreferences));
    ASSERT_TRUE(OpenedAndCounted(component->getPreferencesSheet()));
    for (juce::CommandID id : {31, 32, 33, 35, 38, 39, 40, 41, 1, 6, 10, 17, 30})
        EXPECT_FALSE(Enabled(id)) << id << " while a sheet is open";
    EXPECT_TRUE(Enabled(34));
    EXPECT_TRUE(Enabled(29));
    component->perform(juce::ApplicationCommandTarget::InvocationInfo(Tavrel::kCommandBatchEdit));
    EXPECT_EQ(component->getInfoEditorSheet(), nullptr) << "no second sheet";
    closeSheets();
    ASSERT_TRUE(qm::test::PumpUntil([] { return CBfcSheet::getOpenSheetCount() == 0; }, 5));
    EXPECT_TRUE(Enabled(6));

    host->SetMode(CTVHost::kSessionMode);
    for (juce::CommandID id : {31, 35, 38, 39})
        EXPECT_FALSE(Enabled(id)) << id << " outside player mode";
    host->SetMode(CTVHost::kPlayerMode);
}

// Sheets open through their commands; the folder chooser's title follows
// the sheet; no drive, no burn sheet; closing resets the cancel mark.
TEST_F(Main, Sheets)
{
    Named({"one"});
    ASSERT_TRUE(Invoke(Tavrel::kCommandExport));
    ASSERT_TRUE(OpenedAndCounted(component->getExportSheet()));
    EXPECT_EQ(TRANS("Choose a new directory"), "Select Destination");
    component->getExportSheet()->getProperties().set(MainComponent::kCancelledProperty, true);
    component->getExportSheet()->getCancelButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return component->getExportSheet()->getState() == CBfcSheet::kClosed; }, 5));
    qm::test::PumpPosted();
    EXPECT_FALSE(component->getExportSheet()->getProperties().contains(MainComponent::kCancelledProperty));
    ASSERT_TRUE(qm::test::PumpUntil([] { return CBfcSheet::getOpenSheetCount() == 0; }, 5));

    ASSERT_TRUE(Invoke(Tavrel::kCommandPreferences));
    ASSERT_TRUE(OpenedAndCounted(component->getPreferencesSheet()));
    EXPECT_EQ(TRANS("Choose a new directory"), "Select Temporary Folder");
    closeSheets();

    ASSERT_TRUE(Invoke(Tavrel::kCommandBatchEdit));
    ASSERT_TRUE(OpenedAndCounted(component->getInfoEditorSheet()));
    closeSheets();
    ASSERT_TRUE(qm::test::PumpUntil([] { return CBfcSheet::getOpenSheetCount() == 0; }, 5));

    ModalResponder responder(ModalResponder::pressButton("OK"));
    ASSERT_TRUE(Invoke(Tavrel::kCommandBurnDisc));
    EXPECT_EQ(responder.seen().title, "Error");
    EXPECT_EQ(responder.seen().message, "Cannot find any recordable CD/DVD drives.");
    EXPECT_EQ(component->getDiscBurnSheet(), nullptr);
}

// A sheet keeps the commands off from its first frame: the keyboard's Open
// Songlist, pressed while the export sheet slides in (about 0.15 s after
// Export, on busy cores), asks nothing and opens nothing; the sheet stays the
// foremost modal component. A quit in the middle of the slide-in or of the
// slide-out deletes the slide's picture with the main component.
TEST_F(Main, ASheetSlidingInKeepsTheCommandsOff)
{
    qm::test::ScriptedUiServices services;
    Named({"one"});
    ASSERT_TRUE(xinput::focus(*component));
    qm::test::BusyCores busy(4);

    // The export sheet's state when Open Songlist reached the main component.
    struct KeyWatch final : juce::KeyListener
    {
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override
        {
            if (key == juce::KeyPress('o', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0))
                seen = main->getExportSheet() != nullptr ? main->getExportSheet()->getState() : CBfcSheet::kClosed;
            return false;
        }
        MainComponent* main = nullptr;
        int seen = -1;
    } watch;
    watch.main = component.get();
    component->addKeyListener(&watch);
    int sliding = 0;
    for (int round = 0; round < 10 && !HasFailure(); ++round)
    {
        SCOPED_TRACE(round);
        watch.seen = -1;
        ASSERT_TRUE(xinput::focusWindow(*window));
        // One sender for both keys, so the pause between them is the
        // server's and not the time taken to start a sender.
        qm::test::runCommand("xdotool key --clearmodifiers ctrl+shift+e sleep 0.15 key --clearmodifiers ctrl+shift+o "
                             ">/dev/null 2>&1 &");
        ASSERT_TRUE(qm::test::PumpUntil([&] { return watch.seen >= 0; }, 10)) << "the keys never came";
        sliding += watch.seen == CBfcSheet::kOpening ? 1 : 0;
        EXPECT_TRUE(services.calls.empty()) << "Open Songlist ran: " << services.calls.front().kind;
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), component->getExportSheet())
            << qm::test::DescribeModalStack();
        ASSERT_TRUE(OpenedAndCounted(component->getExportSheet()));
        closeSheets();
    }
    component->removeKeyListener(&watch);
    // The loop can be held up long enough for the slide to end before the
    // second key is read; most of the keys come while the sheet slides in.
    EXPECT_GT(sliding, 0) << "Open Songlist never came while the sheet slid in";

    for (const bool slidingOut : {false, true})
    {
        SCOPED_TRACE(slidingOut ? "quit while sliding out" : "quit while sliding in");
        ASSERT_TRUE(Invoke(Tavrel::kCommandExport));
        if (slidingOut)
        {
            ASSERT_TRUE(OpenedAndCounted(component->getExportSheet()));
            ASSERT_TRUE(component->getExportSheet()->close());
        }
        // The slide-in's picture, or the slide-out's: in the sheet's place
        // while the sheet itself is hidden.
        juce::Array<juce::Component::SafePointer<juce::Component>> pictures;
        for (juce::Component* child : component->getChildren())
            if (dynamic_cast<FadeInProxyComponent*>(child) != nullptr ||
                (slidingOut && dynamic_cast<CBfcSheet*>(child) == nullptr && child->isVisible() &&
                 child->getBounds() == component->getExportSheet()->getBounds()))
                pictures.add(child);
        ASSERT_FALSE(pictures.isEmpty());
        Drop();
        for (const auto& picture : pictures)
            EXPECT_EQ(picture.getComponent(), nullptr);
        EXPECT_EQ(CBfcSheet::getOpenSheetCount(), 0);
        EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating());
        Make();
    }
}

// Typed song numbers with real keys.
TEST_F(Main, TypedSongNumbers)
{
    OpenDevice(44100.0);
    for (int i = 1; i <= 9; ++i)
        Named({"Song " + juce::String(i)}, 0.5);
    ASSERT_TRUE(xinput::focus(*component));
    const auto type = [&](const std::string& keys) {
        EXPECT_TRUE(xinput::key(*window, keys));
        qm::test::PumpPosted();
        return component->getSongIndexLabel().getText();
    };
    EXPECT_EQ(type("0"), "");
    EXPECT_EQ(type("1"), "1");
    EXPECT_EQ(type("2"), "1") << "12 names no song";
    ASSERT_TRUE(qm::test::PumpUntil([&] { return component->getSongNameLabel().isVisible(); }, 5));
    EXPECT_EQ(component->getSongNameLabel().getText(), "Song 1");
    EXPECT_EQ(type("minus"), "1");
    EXPECT_EQ(type("BackSpace"), "");
    EXPECT_FALSE(component->getSongNameLabel().isVisible());
    EXPECT_EQ(type("9"), "9");
    EXPECT_EQ(type("plus"), "9");
    EXPECT_EQ(type("minus"), "8");
    EXPECT_EQ(type("Escape"), "");
    EXPECT_EQ(type("3"), "3");
    EXPECT_EQ(component->getSongNameLabel().getText(), "Song 3");
    EXPECT_EQ(type("Return"), "");
    EXPECT_EQ(host->GetCurrentIndex(), 2);
    EXPECT_EQ(host->GetTransportState(), CTVHost::kPlaying);
    host->StopPlayback();
    // The labels' fades own themselves until they end.
    EXPECT_TRUE(qm::test::PumpUntil(
        [&] {
            return !qm::test::FadingIn(component->getSongIndexLabel()) &&
                   !qm::test::FadingIn(component->getSongNameLabel()) &&
                   !juce::Desktop::getInstance().getAnimator().isAnimating();
        },
        10));
}

// Session events become windows and boxes.
TEST_F(Main, SessionEvents)
{
    Named({"First", "Second"});
    {
        ModalResponder responder(ModalResponder::pressButton("OK"));
        StartSession("Export_Title", [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.notifyProcessingStarted();
            s.notifyFinished(false);
        });
        ASSERT_TRUE(SessionEnded());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
        EXPECT_EQ(responder.seen().title, "Export");
        EXPECT_EQ(responder.seen().message, "Export completed.");
        EXPECT_EQ(component->getProgressWindow(), nullptr) << "no window for an export without normalising";
    }
    {
        ModalResponder responder(ModalResponder::pressButton("Stop"));
        std::atomic<int> answer{-1};
        StartSession("Export_Title", [&answer](ScriptedExportSession& s) {
            s.notifyStarted();
            juce::SparseSet<int> rows;
            rows.addRange({0, 2});
            answer = s.notifyWarning("Export_AlreadyExists", rows, {"/music"}) ? 1 : 0;
            s.notifyFinished(true);
        });
        ASSERT_TRUE(SessionEnded());
        EXPECT_EQ(answer.load(), 0) << "Stop is false for the session";
        EXPECT_EQ(responder.seen().title, "Warning");
        EXPECT_TRUE(responder.seen().message.contains("/music"));
        EXPECT_TRUE(responder.seen().buttons.contains("Replace") && responder.seen().buttons.contains("Stop"));
    }
    {
        // The erase window is modal while the session runs: the responder
        // answers only the box that follows it.
        ModalResponder responder(ModalResponder::pressButton("OK"));
        responder.acceptOnly([this](juce::Component& modal) {
            return component->getProgressWindow() == nullptr || &modal != component->getProgressWindow()->getWindow();
        });
        StartSession("DiscErase_Title", [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.succeeded = false;
            s.notifyFinished(true);
        });
        ASSERT_TRUE(SessionEnded());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
        EXPECT_EQ(responder.seen().message, "Burn failed.") << "the session's own failure text";
    }
}

// Quitting: at once without a session; refused during an erase; during an
// export, Yes quits once the session has ended and No resumes it.
TEST_F(Main, QuitLogic)
{
    Invoke(Tavrel::kCommandQuitSafely);
    EXPECT_EQ(quits, 1);

    ScriptedExportSession* erase = StartRunningSession("DiscErase_Title");
    ASSERT_EQ(erase->step, 1);
    ASSERT_NE(component->getProgressWindow(), nullptr);
    {
        ModalResponder responder(ModalResponder::pressButton("OK"));
        component->quitSafely();
        EXPECT_EQ(responder.seen().message, "Quillmark cannot be shutdown while erasing a disc.");
    }
    EXPECT_EQ(quits, 1);
    {
        ModalResponder responder(ModalResponder::pressButton("OK"));
        erase->stop = true;
        ASSERT_TRUE(SessionEnded());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.answered(); }, 10));
        EXPECT_EQ(responder.seen().message, "Erase completed.");
    }

    ScriptedExportSession* exporting = StartRunningSession("Export_Title");
    ASSERT_EQ(exporting->step, 1);
    {
        ModalResponder responder(ModalResponder::pressButton("No"));
        component->quitSafely();
        EXPECT_EQ(responder.seen().message, "Do you really want to stop exporting and shutdown Quillmark?");
    }
    EXPECT_EQ(exporting->cancels.load(), 0);
    {
        ModalResponder responder(ModalResponder::pressButton("Yes"));
        component->quitSafely();
    }
    EXPECT_EQ(quits, 1) << "not before the session has ended";
    ASSERT_TRUE(SessionEnded());
    ASSERT_TRUE(qm::test::PumpUntil([&] { return quits == 2; }, 5));
    host->SetQuitAfterSession(false);
}

// A quit that comes while the quit's question is up (the window's close
// button clicked again, another quit signal: the question's loop takes both)
// is answered by the question already up. No copy comes over it, whose answer
// would resume the session while the first still holds it paused.
TEST_F(Main, AQuitWhileItsQuestionIsUpAsksNothingMore)
{
    ScriptedExportSession* exporting = StartRunningSession("Export_Title");
    ASSERT_EQ(exporting->step, 1);
    int questions = 0;
    bool pausedAfterTheSecondQuit = false;
    {
        ModalResponder question([&](juce::Component& modal, ModalResponder& self) {
            ++questions;
            QuitOver(modal, "No", questions);
            pausedAfterTheSecondQuit = exporting->paused;
            ModalResponder::pressButton("No")(modal, self);
        });
        component->quitSafely();
        EXPECT_TRUE(question.answered());
    }
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(pausedAfterTheSecondQuit);
    EXPECT_FALSE(exporting->paused) << "No resumes the session";
    EXPECT_EQ(exporting->cancels.load(), 0);
    EXPECT_EQ(quits, 0);

    // The question is asked again at the next quit.
    {
        ModalResponder responder(ModalResponder::pressButton("Yes"));
        component->quitSafely();
        EXPECT_TRUE(responder.answered());
    }
    ASSERT_TRUE(SessionEnded());
    ASSERT_TRUE(qm::test::PumpUntil([&] { return quits == 1; }, 5));
    host->SetQuitAfterSession(false);
}

// A quit while a box that tells of a session's end is up (its work is over,
// though it counts as running until the box is answered) quits at once: a
// question about stopping it would not be true, and its Yes waited for an end
// the controller had heard already, so the program never quit.
TEST_F(Main, AQuitAtTheBoxOfASessionsEndQuitsAtOnce)
{
    const struct
    {
        const char* title;
        const char* told;
    } cases[] = {{"Export_Title", "Export completed."}, {"DiscErase_Title", "Erase completed."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        quits = 0;
        int questions = 0;
        int quitsAtTheBox = -1;
        ModalResponder told([&](juce::Component& modal, ModalResponder& self) {
            QuitOver(modal, "Yes", questions);
            quitsAtTheBox = quits;
            ModalResponder::pressButton("OK")(modal, self);
        });
        // The erase's window is modal while the session runs.
        told.acceptOnly([this](juce::Component& modal) {
            return component->getProgressWindow() == nullptr || &modal != component->getProgressWindow()->getWindow();
        });
        StartSession(c.title, [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.notifyFinished(false);
        });
        ASSERT_TRUE(SessionEnded());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return told.answered(); }, 10));
        EXPECT_EQ(told.seen().message, c.told);
        EXPECT_EQ(questions, 0);
        EXPECT_EQ(quitsAtTheBox, 1);
        qm::test::PumpPosted();
        EXPECT_EQ(quits, 1);
    }
}

// A quit that comes while a session's start still asks its question (the
// burn's start asks about songs too short for a CD): Yes quits at once, both
// when the start is then refused, which reports no end of the session, and
// when it goes on, whose start makes the controller forget a quit kept for
// the session's end. The session is cancelled either way.
TEST_F(Main, AQuitWhileASessionsStartAsksQuitsAtOnce)
{
    struct Case
    {
        const char* name;
        const char* answer; // to the start's question, after the quit
        bool runs;
    };
    const Case cases[] = {{"the start refused", "Stop", false}, {"the start going on", "Continue", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        quits = 0;
        auto owned = std::make_unique<ScriptedExportSession>("DiscBurn_Title", [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.waitForStop();
            s.notifyFinished(true);
        });
        ScriptedExportSession* session = owned.get();
        juce::String quitQuestion;
        int quitsAtOnce = -1;
        session->checks = [&](ScriptedExportSession& s) {
            ModalResponder startQuestion([&](juce::Component& modal, ModalResponder& self) {
                {
                    ModalResponder quitQuestionAnswer(ModalResponder::pressButton("Yes"));
                    component->quitSafely();
                    quitQuestion = quitQuestionAnswer.seen().message;
                }
                quitsAtOnce = quits;
                ModalResponder::pressButton(c.answer)(modal, self);
            });
            juce::SparseSet<int> shortSongs;
            shortSongs.addRange({0, 1});
            return s.notifyWarning("DiscBurn_SilenceAppended", shortSongs, {});
        };
        EXPECT_EQ(exports->startSession(std::move(owned)), c.runs);
        EXPECT_EQ(quitQuestion, "Do you really want to stop burning a disc and shutdown Quillmark?");
        EXPECT_EQ(quitsAtOnce, 1) << "the quit was not kept for an end";
        if (c.runs)
        {
            EXPECT_EQ(session->cancels.load(), 1);
            ASSERT_TRUE(SessionEnded());
        }
        qm::test::PumpPosted();
        EXPECT_EQ(quits, 1);
        host->SetQuitAfterSession(false);
    }
}

// A quit at the question after a burn (the write is over) asks nothing about
// stopping the burn: it answers the question with No and quits once the
// session has ended.
TEST_F(Main, AQuitAfterTheBurnAsksNothingAboutBurning)
{
    std::atomic<int> answer{-1};
    StartSession("DiscBurn_Title", [&answer](ScriptedExportSession& s) {
        s.notifyStarted();
        s.notifyProgress(99.0, "DiscBurn_CloseSession", {});
        answer = s.notifyAskRepeat() ? 1 : 0;
        s.notifyFinished(false);
    });
    auto isProgressWindow = [this](juce::Component& modal) {
        return component->getProgressWindow() != nullptr && &modal == component->getProgressWindow()->getWindow();
    };
    // Any other box is a question the quit should not have asked. None
    // should come, however long the test takes: it has no deadline.
    bool askedAboutBurning = false;
    ModalResponder other([&](juce::Component& modal, ModalResponder& self) {
        askedAboutBurning = true;
        ModalResponder::pressButton("No")(modal, self);
    });
    other.acceptOnly([&](juce::Component& modal) { return !isProgressWindow(modal); });
    other.mayNeverCome();
    double shown = -1.0;
    juce::Rectangle<int> windowArea;
    std::string atTheQuestion;
    ModalResponder question([&](juce::Component& modal, ModalResponder&) {
        shown = component->getProgressWindow()->getProgress();
        // Pictured once the progress window has the question drawn (the
        // window's own area: the rest of the screen is not pictured).
        windowArea = modal.getScreenBounds();
        EXPECT_TRUE(qm::test::PumpUntilScreenStill(windowArea, {}, 30, &atTheQuestion));
        (void)qm::test::screenshots::captureScreen("BurnQuit", "at-the-question");
        component->quitSafely();
    });
    // Answered once the question shows in the progress window.
    question.acceptOnly([&](juce::Component& modal) {
        auto* burn = dynamic_cast<Tavrel::DiscBurnProgressWindow*>(component->getProgressWindow());
        return isProgressWindow(modal) && burn != nullptr && burn->getButtonRow().isShowing();
    });
    // The answer waits for the window to be drawn, which takes long on a
    // loaded machine: the session's end is waited for only once it has
    // come.
    ASSERT_TRUE(qm::test::PumpUntil([&] { return question.answered() || question.timedOut(); }, 60));
    ASSERT_TRUE(question.answered());
    ASSERT_TRUE(SessionEnded());
    ASSERT_TRUE(qm::test::PumpUntil([&] { return quits == 1; }, 5));
    EXPECT_FALSE(askedAboutBurning);
    EXPECT_EQ(answer.load(), 0) << "the question answered No";
    EXPECT_EQ(shown, 1.0) << "the finished burn's bar reads 100 %";
    // The screen once the window has gone: where it was has been drawn
    // again, and nothing of it stays behind.
    EXPECT_TRUE(qm::test::PumpUntilScreenStill(windowArea, atTheQuestion));
    (void)qm::test::screenshots::captureScreen("BurnQuit", "after-the-burn");
    host->SetQuitAfterSession(false);
}

// The burn's question whether to burn another disc comes while the question
// whether to cancel the burn is up (the write ended meanwhile): it comes in
// front, with no window manager and under real ones, and its own answer goes
// to the burn. Its loop waited for the foremost modal window, which was the
// other question, so that question's answer (Stop is its first button)
// answered the burn's; made the foremost, it was then stacked under the other
// question whenever the framework brought its modal windows to the front (a
// click on a window they block), out of sight under openbox.
TEST_F(Main, TheBurnsQuestionOverTheCancelQuestionTakesItsOwnAnswer)
{
    Tavrel::DialogStacking::setMainWindow(window.get());
    for (const char* manager : {"", "openbox", "xfwm4"})
    {
        SCOPED_TRACE(*manager != 0 ? manager : "no window manager");
        std::optional<qm::test::ScopedEnv> noAccessibility;
        std::unique_ptr<qm::test::desktop::WindowManager> running;
        if (*manager != 0)
        {
            const bool xfwm4 = std::string(manager) == "xfwm4";
            if (xfwm4)
                noAccessibility.emplace("NO_AT_BRIDGE", "1");
            running = std::make_unique<qm::test::desktop::WindowManager>(
                xfwm4 ? qm::test::desktop::xfwm4WithoutCompositor() : qm::test::desktop::openboxWithPanel(home.path()),
                (home.path() / "wm.pid").string());
            ASSERT_TRUE(running->ready());
        }
        // Shared with the session's thread, which may outlive a failed round.
        auto answer = std::make_shared<std::atomic<int>>(-1);
        ScriptedExportSession* burn = StartSession("DiscBurn_Title", [answer](ScriptedExportSession& s) {
            s.notifyStarted();
            s.step = 1;
            s.waitForStep(2);
            *answer = s.notifyAskRepeat() ? 1 : 0;
            s.notifyFinished(false);
        });
        ASSERT_TRUE(qm::test::PumpUntil([&] { return burn->step == 1; }, 5));
        auto* progress = dynamic_cast<Tavrel::DiscBurnProgressWindow*>(component->getProgressWindow());
        ASSERT_NE(progress, nullptr);
        bool burnQuestionAnswered = false;
        ModalResponder cancelQuestion([&](juce::Component& modal, ModalResponder& self) {
            {
                ModalResponder burnQuestion([&](juce::Component& question, ModalResponder& r) {
                    // Window managers stack the windows; the framework alone
                    // raises none (a window made later is simply above).
                    if (*manager != 0)
                    {
                        EXPECT_TRUE(qm::test::PumpUntilDrawnOnScreen(question, 20));
                        // A click on the window both questions block brings
                        // the modal windows to the front: the foremost stays.
                        EXPECT_TRUE(xinput::click(*window, {600, 450}));
                        EXPECT_TRUE(qm::test::PumpUntilDrawnOnScreen(question, 20));
                        const juce::File capture = qm::test::screenshots::captureScreen(
                            "MainComponent", std::string("burn-question-over-cancel-question-") + manager);
                        EXPECT_TRUE(qm::test::CaptureShows(capture, question));
                    }
                    ModalResponder::pressButton("Don't Create")(question, r);
                });
                burnQuestion.acceptOnly([&](juce::Component& other) {
                    return &other == progress->getWindow() && progress->getButtonRow().isShowing();
                });
                burn->step = 2;
                EXPECT_TRUE(
                    qm::test::PumpUntil([&] { return burnQuestion.answered() || burnQuestion.timedOut(); }, 60));
                burnQuestionAnswered = burnQuestion.answered();
            }
            ModalResponder::pressButton("Stop")(modal, self);
        });
        cancelQuestion.acceptOnly([&](juce::Component& modal) { return &modal != progress->getWindow(); });
        ASSERT_TRUE(Invoke(Tavrel::kCommandBurnDisc));
        EXPECT_EQ(cancelQuestion.seen().message, "Do you really want to stop burning a disc?");
        EXPECT_TRUE(burnQuestionAnswered);
        ASSERT_TRUE(SessionEnded()) << qm::test::DescribeModalStack();
        EXPECT_EQ(answer->load(), 0) << "the burn's question answered No";
    }
    Tavrel::DialogStacking::setMainWindow(nullptr);
}

// The component goes while an in-place editor of the song-list panel holds
// the keyboard focus (a quit in the middle of an edit): the focus leaves as
// the panel goes, and nothing of the component may be touched once gone.
TEST_F(Main, GoesWhileAnInPlaceEditorHoldsTheFocus)
{
    Named({"One", "Two"});
    using Open = std::function<void(CTVLayerList&)>;
    const auto field = [](int index) -> Open {
        return [index](CTVLayerList& list) { list.getLabel(index).showEditor(); };
    };
    const std::pair<const char*, Open> editors[] = {
        {"gain", field(CTVLayerList::kGainField)},
        {"balance", field(CTVLayerList::kBalanceField)},
        {"fade-in time", field(CTVLayerList::kFadeInField)},
        {"fade-out time", field(CTVLayerList::kFadeOutField)},
        {"song name", [](CTVLayerList& list) { list.editSongName(); }},
    };
    for (const auto& [name, open] : editors)
    {
        SCOPED_TRACE(name);
        if (component == nullptr)
            Make();
        juce::SparseSet<int> first;
        first.addRange({0, 1});
        host->SetSelection(first, 0);
        qm::test::PumpPosted();
        open(component->getSongListPanel());
        juce::TextEditor* editor = nullptr;
        ASSERT_TRUE(qm::test::PumpUntil(
            [&] {
                editor = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
                return editor != nullptr && component->isParentOf(editor);
            },
            5));
        ASSERT_TRUE(xinput::type(*editor, "7"));
        Drop();
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
        qm::test::PumpPosted();
    }
}
} // namespace
