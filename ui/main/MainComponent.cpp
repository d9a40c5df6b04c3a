/*
 * Lays out the main window's children, owns the sheets that it makes on first use, and acts as the
 * command target for the file, edit and view commands. Commands come from one static table whose
 * enabled and name functions read CommandStates, with the session kind taken from the export
 * manager. As the manager's listener it shows progress windows and result boxes for export, burn
 * and erase sessions, and quitSafely coordinates a quit with whatever session is running. In
 * player mode, typed digits build a song number in an overlay label, and Return plays that song.
 */
#include "ui/main/MainComponent.h"

#include "app/commands/ActionManager.h"
#include "app/commands/CommandIds.h"
#include "app/commands/CommandTable.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "session/manager/ExportManager.h"
#include "session/manager/ExportSession.h"
#include "ui/disc/DiscBurnSheet.h"
#include "ui/disc/DiscOpenSheet.h"
#include "ui/export/ExportSheet.h"
#include "ui/info/InfoEditorSheet.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/ProgramImages.h"
#include "ui/look/UiText.h"
#include "ui/main/ExportAndBurnCD.h"
#include "ui/menus/ShortcutKeyEditor.h"
#include "ui/meter/LevelMeter.h"
#include "ui/preferences/PreferencesSheet.h"
#include "ui/progress/ExportProgressWindow.h"
#include "ui/property/SongPropertyViewer.h"
#include "ui/songlist/CTVLayerList.h"
#include "ui/transport/TransportComponent.h"
#include "ui/widgets/ComponentDresser.h"
#include "ui/windows/InternalProcessProgressWindow.h"
#include "ui/windows/MessageBoxes.h"

namespace Tavrel
{
namespace
{
// Session kinds as getCurrentSessionKind and getExportSessionKindOfTitleKey report them;
// kNoSession also stands for "no manager stored".
constexpr int kNoSession = 0;
constexpr int kExportSession = 1;
constexpr int kBurnSession = 2;
constexpr int kEraseSession = 3;
// Fade durations, in milliseconds, of the typed-number labels.
constexpr int kLabelFadeInMs = 200;
constexpr int kLabelFadeOutMs = 500;

ExportManager* exportManager()
{
    return ExportManager::GetStoredInstance();
}

// The manager's current session kind, or kNoSession when no manager is stored.
int runningKind()
{
    ExportManager* exports = exportManager();
    return exports != nullptr ? exports->getCurrentSessionKind() : kNoSession;
}

// The kind of a session by its title (the manager's running kind is that of
// the session it relays events of).
int kindOf(ExportSession* session)
{
    // A null session falls back to the manager's running kind.
    return session != nullptr ? getExportSessionKindOfTitleKey(session->getTitleKey()) : runningKind();
}

// A key's text with "%1" filled and the "##" line breaks of the table.
juce::String keyText(const char* key, const juce::StringArray& texts)
{
    // Only the first of texts fills "%1", and an empty array fills it with nothing; for example
    // texts {"a.wav"} turns "File %1##exists" into "File a.wav", a line break, then "exists".
    return uiText(key).replace("%1", texts.isEmpty() ? juce::String() : texts[0]).replace("##", "\n");
}

// The label ignores mouse clicks for itself and its children, so clicks reach the list beneath the
// overlay.
std::unique_ptr<juce::Label> makeNumberLabel(const char* name, float fontHeight)
{
    auto label = std::make_unique<juce::Label>(name, juce::String());
    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, juce::Colour(0xA0FFFFFF));
    label->setColour(juce::Label::backgroundColourId, juce::Colour(0xD0000000));
    label->setFont(juce::Font(fontHeight));
    label->setInterceptsMouseClicks(false, false);
    return label;
}
} // namespace

MainComponent::MainComponent(CTVHost& host)
    : m_host(host),
      m_strip(loadProgramImage("WindowBackGround")),
      m_bottom(loadProgramImage("BackGround_bottom"))
{
    m_background = std::make_unique<BackGroundComponent>();
    m_list = std::make_unique<CTVLayerList>(host);
    m_exportAndBurn = std::make_unique<ExportAndBurnCD>(host);
    m_meter = std::make_unique<LevelMeter>(host);
    m_transport = std::make_unique<TransportComponent>(host);
    m_background->setTopLeftPosition(0, 0);
    m_list->setTopLeftPosition(43, 99);
    m_exportAndBurn->setTopLeftPosition(604, 337);
    m_meter->setTopLeftPosition(590, 108);
    m_transport->setTopLeftPosition(0, 0);
    // Children are added in this order, so each one lies above those before it; the transport,
    // added last at the same origin as the background, is on top.
    for (juce::Component* child :
         {static_cast<juce::Component*>(m_background.get()), static_cast<juce::Component*>(m_list.get()),
          static_cast<juce::Component*>(m_exportAndBurn.get()), static_cast<juce::Component*>(m_meter.get()),
          static_cast<juce::Component*>(m_transport.get())})
        addAndMakeVisible(child);

    // Both labels start hidden, because addChildComponent does not show them, and labelTextChanged
    // shows them. Only the index label gets a listener, since its text drives the name label.
    m_songIndex = makeNumberLabel("LabelSongIndex", 72.0f);
    m_songIndex->addListener(this);
    m_songName = makeNumberLabel("LabelSongName", 32.0f);
    // A stored look-and-feel swaps the plain font for its font 2 at the same height.
    if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        m_songName->setFont(look->getFont(2, 32.0f, juce::Font::plain));
    addChildComponent(*m_songIndex);
    addChildComponent(*m_songName);

    m_readWindow = std::make_unique<InternalProcessProgressWindow>();
    // Keyboard focus is needed for keyPressed to receive the digit, sign and Return keys.
    setWantsKeyboardFocus(true);
    setSize(kWidth, kHeight);
    // The destructor removes this listener again.
    if (ExportManager* exports = exportManager())
        exports->AddListener(this);
}

MainComponent::~MainComponent()
{
    // A quit can come while an in-place editor has the keyboard focus. The
    // focus leaves now, while every part is here, so no focus change reaches
    // this component while its members go.
    if (hasKeyboardFocus(true))
        giveAwayKeyboardFocus();
    if (ExportManager* exports = exportManager())
        exports->RemoveListener(this);
    // The progress window goes first. Then the export and burn sheets, the only sheets this
    // component listens to, drop their listener before any sheet is deleted.
    m_progress.reset();
    for (CBfcSheet* sheet : {static_cast<CBfcSheet*>(m_exportSheet.get()), static_cast<CBfcSheet*>(m_burnSheet.get())})
        if (sheet != nullptr)
            sheet->RemoveListener(this);
    m_preferencesSheet.reset();
    m_infoSheet.reset();
    m_openSheet.reset();
    m_burnSheet.reset();
    m_exportSheet.reset();
    m_readWindow.reset();
    // The index label is still alive here, because members are destroyed only after the destructor
    // body.
    m_songIndex->removeListener(this);
}

bool MainComponent::playerMode() const
{
    return m_host.GetMode() == CTVHost::kPlayerMode;
}

void MainComponent::paint(juce::Graphics& g)
{
    // The strip is tiled down by its own height; jmax keeps the step at 1 or more, so a
    // zero-height image cannot stall the loop.
    if (m_strip.isValid())
        for (int y = 0; y < getHeight(); y += juce::jmax(1, m_strip.getHeight()))
            g.drawImageAt(m_strip, 0, y);
    if (m_bottom.isValid())
        g.drawImageAt(m_bottom, 0, getHeight() - m_bottom.getHeight());
}

void MainComponent::resized()
{
    // The list keeps its width and ends 12 pixels above the bottom; for example, at y 99 in a
    // window of height H its height is H minus 111. The index label takes the top 80 rows at full
    // width, and the name label the 40 rows below.
    m_list->setSize(m_list->getWidth(), getHeight() - m_list->getY() - 12);
    m_songIndex->setBounds(0, 0, getWidth(), 80);
    m_songName->setBounds(0, 80, getWidth(), 40);
}

// ---- commands

juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // Commands not found in this table go on to the first parent that is a command target.
    return findFirstTargetParentComponent();
}

namespace
{
using Invocation = CommandEntry::Invocation;
using Target = juce::ApplicationCommandTarget;

using namespace CommandParts;

MainComponent& self(Target& target)
{
    // The cast holds because perform always hands the table's functions *this.
    return static_cast<MainComponent&>(target);
}

bool player(const CommandStates& s)
{
    return s.player;
}

// The selection and the songs' texts can be edited.
bool editable(const CommandStates& s)
{
    return s.hasSongs && s.player;
}

// Export and burn each name their own running session's cancel; neither
// starts while the other runs.
template <int Kind>
bool sessionCommandEnabled(const CommandStates& s)
{
    // Export is enabled while its own session runs, so its cancel can be chosen, or when there are
    // songs and no burn runs; burn is the mirror case. For example, while a burn runs, export sees
    // sessionKind 2, which is neither 1 nor different from 2, so it is disabled.
    return s.sessionKind == Kind ||
           (s.hasSongs && s.sessionKind != (Kind == kExportSession ? kBurnSession : kExportSession));
}

// The sheet, made and added to the parent on first use.
template <class Sheet>
Sheet& madeOnce(juce::Component& parent, std::unique_ptr<Sheet>& sheet)
{
    // The sheet is added hidden and reused on later calls, and the unique_ptr owns it.
    if (sheet == nullptr)
    {
        sheet = std::make_unique<Sheet>();
        parent.addChildComponent(*sheet);
    }
    return *sheet;
}

// The entry of a command described by the action manager and carried out
// here, where this component is the first target.
CommandEntry listedHere(const CommandEntry& described, bool (*perform)(Target&, const Invocation&))
{
    // The copied description keeps its id, name, keys and state test; only how it is carried out
    // and its listing change.
    CommandEntry entry = described;
    entry.perform = perform;
    entry.listed = true;
    return entry;
}
} // namespace

CommandTable MainComponent::commandTable()
{
    // The table is built once on the first call and lives until the program ends. The entry built
    // by listedHere dereferences ActionManager's description, so that entry must already exist by
    // the first call.
    static const CommandEntry table[] = {
        {.id = kCommandOpenDisc,
         .nameKey = "Menu_Item_OpenDisc",
         .category = kFileMenu,
         .keys = {{{'o', kCtrlAlt}}},
         .enabled = player,
         .perform = [](Target& t, const Invocation&) { return self(t).openDiscSheet(), true; }},
        {.id = kCommandExport,
         .name =
             [](juce::CommandID, const CommandStates& s) {
                 // While its own session runs, the same command is named as that session's cancel,
                 // matching exportOrCancel.
                 return uiText(s.sessionKind == kExportSession ? "Menu_Item_ExportCancel" : "Menu_Item_Export");
             },
         .category = kFileMenu,
         .keys = {{{'e', kCtrlShift}}},
         .enabled = sessionCommandEnabled<kExportSession>,
         .perform = [](Target& t, const Invocation&) { return self(t).exportOrCancel(), true; }},
        {.id = kCommandBurnDisc,
         .name =
             [](juce::CommandID, const CommandStates& s) {
                 return uiText(s.sessionKind == kBurnSession ? "Menu_Item_BurnDiscCancel" : "Menu_Item_BurnDisc");
             },
         .category = kFileMenu,
         .keys = {{{'b', kCtrlShift}}},
         .enabled = sessionCommandEnabled<kBurnSession>,
         .perform = [](Target& t, const Invocation&) { return self(t).burnOrCancel(), true; }},
        // Reached by the program's own quit; no menu shows it.
        {.id = kCommandQuitSafely,
         .name = [](juce::CommandID, const CommandStates&) { return juce::String("Quit Safely"); },
         .category = kFileMenu,
         .perform = [](Target& t, const Invocation&) { return self(t).quitSafely(), true; }},
        {.id = kCommandSelectAll,
         .nameKey = "Menu_Item_SelectAll",
         .category = kEditMenu,
         .keys = {{{'a', kCtrl}}},
         .enabled = editable,
         .perform = [](Target& t, const Invocation&) { return self(t).m_list->selectAll(), true; }},
        {.id = kCommandInvertSelection,
         .nameKey = "Menu_Item_InvertSongSelection",
         .category = kEditMenu,
         .enabled = editable,
         .perform = [](Target& t, const Invocation&) { return self(t).invertSelection(), true; }},
        {.id = kCommandEditSongName,
         .nameKey = "Menu_Item_EditSongName",
         .category = kEditMenu,
         .keys = {{{juce::KeyPress::F2Key, 0}, {juce::KeyPress::returnKey, kCtrl}}},
         .enabled = editable,
         .perform = [](Target& t, const Invocation&) { return self(t).m_list->editSongName(), true; }},
        {.id = kCommandBatchEdit,
         .nameKey = "Menu_Item_BatchEditMetaData",
         .category = kEditMenu,
         .keys = {{{'i', kCtrlShift}}},
         .enabled = editable,
         .perform = [](Target& t, const Invocation&) { return self(t).openInfoSheet(), true; }},
        {.id = kCommandPreferences,
         .nameKey = "Menu_Item_Preferences",
         .category = kEditMenu,
         .keys = {{{',', kCtrl}}},
         .enabled = player,
         .perform = [](Target& t, const Invocation&) { return self(t).openPreferencesSheet(), true; }},
        listedHere(*ActionManager::findCommandEntry(kCommandEditShortcutKeys),
                   [](Target& t, const Invocation&) {
                       // The shortcut key editor is shown for this component.
                       ShortcutKeyEditor::showShortcutKeyEditor(&self(t));
                       return true;
                   }),
        {.id = kCommandFileInfo,
         .nameKey = "Menu_Item_Property",
         .category = kViewMenu,
         .enabled = [](const CommandStates& s) { return s.transport.selectionNotEmpty; },
         .perform = [](Target& t, const Invocation&) { return self(t).showPropertyViewer(), true; }},
    };
    return table;
}

void MainComponent::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    listCommands(commandTable(), commands);
}

void MainComponent::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    // An unknown id leaves result untouched.
    const CommandEntry* entry = findCommand(commandTable(), id);
    if (entry == nullptr)
        return;
    CommandStates states = readCommandStates(&m_host);
    // The running kind replaces whatever readCommandStates set, so the name and enabled functions
    // above see the live session.
    states.sessionKind = runningKind();
    describeCommand(*entry, id, states, result);
    // A blocked command is made inactive even when its own enabled test passes.
    if (isActionBlocked(id))
        result.setActive(false);
}

bool MainComponent::perform(const InvocationInfo& info)
{
    const CommandEntry* entry = findCommand(commandTable(), info.commandID);
    // Returns false for an id missing from the table; otherwise it returns what the entry's
    // function returns, and every entry here returns true.
    return entry != nullptr && entry->perform(*this, info);
}

// ---- the commands' handlers

void MainComponent::openDiscSheet()
{
    if (!canOpenSheet(true))
        return;
    openSheet(madeOnce(*this, m_openSheet));
}

void MainComponent::exportOrCancel()
{
    // One command both starts and cancels: while an export runs it asks whether to stop it.
    if (runningKind() == kExportSession)
        askToCancelSession(kExportSession);
    else
        openExportSheet();
}

void MainComponent::burnOrCancel()
{
    if (runningKind() == kBurnSession)
        askToCancelSession(kBurnSession);
    else
        openBurnSheet();
}

void MainComponent::invertSelection()
{
    // Each row from 0 to the track count minus 1 that is not selected is added on its own; for
    // example, 5 tracks with rows {1,2} selected give {0,3,4}.
    const juce::SparseSet<int> selected = m_host.GetSelection();
    juce::SparseSet<int> inverted;
    for (int row = 0; row < m_host.GetTrackCount(); ++row)
        if (!selected.contains(row))
            inverted.addRange({row, row + 1});
    m_host.SetSelection(inverted, 0);
}

void MainComponent::openInfoSheet()
{
    if (!canOpenSheet(true))
        return;
    openSheet(madeOnce(*this, m_infoSheet));
}

void MainComponent::openPreferencesSheet()
{
    if (!canOpenSheet(false))
        return;
    PreferencesSheet& sheet = madeOnce(*this, m_preferencesSheet);
    // The folder chooser's text is set at each opening, because the export sheet sets its own
    // destination text.
    if (CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        look->setChooseDirectoryText(uiText("Juce_ChooseFolder_Win").replace("%1", uiText("Pref_TempFolder")));
    openSheet(sheet);
}

bool MainComponent::isActionBlocked(juce::CommandID id)
{
    // The users guide and the safe quit stay usable even under a sheet or an in-place editor.
    if (id == kCommandUsersGuide || id == kCommandQuitSafely)
        return false;
    // A sheet counts from the moment it is asked for until its slide-out has
    // ended: a command run while its picture slides would open its window
    // over the sheet.
    if (CBfcSheet::getOpenSheetCount() > 0)
        return true;
    // A modal label, which is how an in-place editor runs, also blocks commands.
    return dynamic_cast<juce::Label*>(juce::Component::getCurrentlyModalComponent()) != nullptr;
}

bool MainComponent::canOpenSheet(bool playerModeOnly) const
{
    // No other sheet may be open or sliding; playerModeOnly adds the player-mode test, and
    // preferences pass false, so they open in any mode.
    return CBfcSheet::getOpenSheetCount() == 0 && (!playerModeOnly || playerMode());
}

void MainComponent::openSheet(CBfcSheet& sheet)
{
    // A sheet that is not closed is open or on its way: nothing to tell.
    (void)sheet.open();
}

void MainComponent::openExportSheet()
{
    if (!canOpenSheet(true))
        return;
    if (m_exportSheet == nullptr)
    {
        // The sheet is made with kCancelledProperty, which sheetClosed removes from its properties
        // after each close.
        m_exportSheet = std::make_unique<ExportSheet>(kCancelledProperty);
        m_exportSheet->AddListener(this);
        addChildComponent(*m_exportSheet);
    }
    if (CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        look->setChooseDirectoryText(uiText("Juce_ChooseFolder_Win").replace("%1", uiText("Export_Destination")));
    openSheet(*m_exportSheet);
}

void MainComponent::openBurnSheet()
{
    if (!canOpenSheet(true))
        return;
    ExportManager* exports = exportManager();
    // Without a stored manager or a usable drive, only an error box appears, and no sheet is made
    // or opened.
    if (exports == nullptr || !exports->hasUsableDrive())
    {
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, uiText("Common_ErrorDialogTitle"),
                         uiText("DiscBurn_DriveNotFound"));
        return;
    }
    if (m_burnSheet == nullptr)
    {
        m_burnSheet = std::make_unique<DiscBurnSheet>(kCancelledProperty);
        m_burnSheet->AddListener(this);
        addChildComponent(*m_burnSheet);
    }
    openSheet(*m_burnSheet);
}

void MainComponent::askToCancelSession(int kind)
{
    ExportManager* exports = exportManager();
    if (exports == nullptr)
        return;
    // The session is paused while the question is up and resumed after either answer.
    if (ExportSession* session = exports->getStoredSession())
        session->pause();
    const bool stop = showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, uiText("Common_ConfirmationDialogTitle"),
                                      uiText(kind == kExportSession ? "Export_Cancel" : "DiscBurn_Cancel"),
                                      uiText("Button_Stop"), uiText("Button_Continue"));
    // The Stop button cancels; Continue leaves the session running.
    if (stop)
        exports->cancelSession();
    // A cancelled session ends anyway; resuming lets its thread see the cancel.
    if (ExportSession* session = exports->getStoredSession())
        session->resume();
}

void MainComponent::showPropertyViewer()
{
    // The dialog owns the viewer, and runModal blocks until the dialog is closed.
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(new SongPropertyViewer());
    options.dialogTitle = uiText("Menu_Item_Property");
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.runModal();
}

void MainComponent::releaseHiddenModalSheets()
{
    // A sheet that is hidden but still modal would keep other components blocked, so each such
    // sheet leaves its modal state with result 0.
    for (CBfcSheet* sheet : {static_cast<CBfcSheet*>(m_exportSheet.get()), static_cast<CBfcSheet*>(m_burnSheet.get()),
                             static_cast<CBfcSheet*>(m_openSheet.get()), static_cast<CBfcSheet*>(m_infoSheet.get()),
                             static_cast<CBfcSheet*>(m_preferencesSheet.get())})
        if (sheet != nullptr && !sheet->isVisible() && sheet->isCurrentlyModal(false))
            sheet->exitModalState(0);
}

void MainComponent::sheetClosed(CBfcSheet* sheet)
{
    // The commands come back when the sheet's slide-out has ended: the
    // sheet tells the command manager then.
    if (sheet == nullptr || (sheet != m_exportSheet.get() && sheet != m_burnSheet.get()))
        return;
    // Only the export and burn sheets carry the property, so other sheets return above.
    sheet->getProperties().remove(kCancelledProperty);
}

// ---- the quit logic

void MainComponent::quitSafely()
{
    ExportManager* exports = exportManager();
    const int kind = runningKind();
    // With no manager or no running session, the program quits at once.
    if (exports == nullptr || kind == kNoSession)
    {
        CTVHost::QuitApplication();
        return;
    }
    // At the boxes that tell of a session's end the session is over, though
    // it counts as running until they have been answered, and the controller
    // has heard of the end already: nothing is asked, nothing waits for an
    // end. The quit answers the boxes.
    if (exports->isTellingSessionEnd())
    {
        CTVHost::QuitApplication();
        return;
    }
    // At the question after a disc write the burn is over: quitting answers
    // it with No, and the program quits once the session has cleaned up.
    if (exports->isAskingToRepeat())
    {
        // Ending the progress window's modal state is what answers the question with No.
        m_host.SetQuitAfterSession(true);
        if (m_progress != nullptr && m_progress->getWindow() != nullptr)
            m_progress->getWindow()->exitModalState(0);
        return;
    }
    // The question's loop takes the window's close button and the quit
    // signals too: another copy of the question over it would need an
    // answer of its own, and its answer would resume the session while the
    // first question still holds it paused.
    if (m_askingToQuit)
        return;
    // The setter clears m_askingToQuit on every return from here on.
    const juce::ScopedValueSetter<bool> asking(m_askingToQuit, true);
    if (ExportSession* session = exports->getStoredSession())
        session->pause();
    // A modal progress window leaves its modal state before the box appears.
    if (m_progress != nullptr && m_progress->getWindow() != nullptr && m_progress->getWindow()->isCurrentlyModal(false))
        m_progress->getWindow()->exitModalState(0);

    bool yes = false;
    // An erase cannot be stopped: the box only tells so, yes stays false, and the session resumes
    // below.
    if (kind == kEraseSession)
    {
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, uiText("DiscErase_Title"),
                         uiText("DiscErase_CannotShutdown"));
    }
    else
    {
        const bool exporting = kind == kExportSession;
        yes = showOkCancelBox(juce::MessageBoxIconType::QuestionIcon,
                              uiText(exporting ? "Export_Title" : "DiscBurn_Title"),
                              uiText(exporting ? "Export_CancelAndShutdown" : "DiscBurn_CancelAndShutdown"),
                              uiText("Button_Yes"), uiText("Button_No"));
    }
    // Sheets that a box left hidden but modal are released before the answer is acted on.
    releaseHiddenModalSheets();
    if (yes)
    {
        if (exports->isStartingSession())
        {
            // The quit came while the session's start asks its questions:
            // nothing of its work runs yet, and a refused start never
            // reports an end (nor does the controller keep a quit across a
            // start), so waiting for one would lose the quit. The quit ends
            // the start's question as a refusal; the cancel stops anything
            // the start would still begin.
            exports->cancelSession();
            CTVHost::QuitApplication();
        }
        else if (runningKind() != kNoSession)
        {
            // The controller quits when it hears that the session has ended.
            m_host.SetQuitAfterSession(true);
            exports->cancelSession();
        }
        else
        {
            CTVHost::QuitApplication();
        }
    }
    // This pairs with the pause above; after a cancel the resume lets the session's thread see it,
    // and a session that is gone is skipped.
    if (ExportSession* session = exports->getStoredSession())
        session->resume();
}

// ---- session events

void MainComponent::exportSessionStarted(ExportSession* session)
{
    // Any earlier progress window is dropped. An export gets a window only with normalizing on, so
    // a plain export shows none and returns below.
    m_progress.reset();
    const int kind = kindOf(session);
    if (kind == kExportSession && session != nullptr && session->isNormalizeOn())
        m_progress = std::make_unique<ExportProgressWindow>();
    else if (kind == kBurnSession)
        m_progress = std::make_unique<DiscBurnProgressWindow>();
    else if (kind == kEraseSession)
        m_progress = std::make_unique<DiscEraseProgressWindow>();
    if (m_progress == nullptr)
        return;
    m_progress->show();
    if (SemiModalAlertWindow* window = m_progress->getWindow())
        window->centreAroundComponent(getTopLevelComponent(), window->getWidth(), window->getHeight());
}

void MainComponent::exportSessionProcessingStarted(ExportSession* session)
{
    const int kind = kindOf(session);
    if (kind == kExportSession)
    {
        // When an export starts its processing, its progress window is dropped and its sheet
        // closes if fully open. A burn keeps its progress window and only closes its sheet.
        m_progress.reset();
        if (m_exportSheet != nullptr && m_exportSheet->getState() == CBfcSheet::kOpen)
            m_exportSheet->close();
    }
    else if (kind == kBurnSession)
    {
        if (m_burnSheet != nullptr && m_burnSheet->getState() == CBfcSheet::kOpen)
            m_burnSheet->close();
    }
    releaseHiddenModalSheets();
}

void MainComponent::exportSessionFinished(ExportSession* session, bool aborted)
{
    // The progress window is dropped on every finish, even when the session is null.
    m_progress.reset();
    if (session == nullptr)
        return;
    const int kind = kindOf(session);
    juce::String text;
    // A finished, unaborted export says it is done, and an erase gives its success text or its
    // failure text. A burn or an aborted export leaves text empty, so a box follows only when a
    // normalized gain was found.
    if (kind == kExportSession && !aborted)
        text = uiText("Export_Completed");
    else if (kind == kEraseSession)
        text = session->hasSucceeded() ? uiText("DiscErase_Completed") : session->getFailureText();
    const juce::String title = uiText(session->getTitleKey());
    // When a normalized gain was found, one box asks whether to apply it: the question is the
    // message when there is no text, and otherwise it follows the text as extra text.
    if (session->isNormalizeGainDetected())
    {
        const juce::String question = uiText("Export_ApplyNormalizedGain");
        const bool load = showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title,
                                          text.isEmpty() ? question : text, uiText("Button_Apply"),
                                          uiText("Button_DontApply"), text.isEmpty() ? juce::String() : question);
        if (load)
            session->applyNormalizedGain();
    }
    else if (text.isNotEmpty())
    {
        // Success shows no icon and failure shows a warning icon.
        showOkMessageBox(session->hasSucceeded() ? juce::MessageBoxIconType::NoIcon
                                                 : juce::MessageBoxIconType::WarningIcon,
                         title, text);
    }
    releaseHiddenModalSheets();
}

juce::String MainComponent::songNames(const juce::SparseSet<int>& rows) const
{
    juce::StringArray names;
    // Rows with no track are skipped, and the names are joined one per line.
    for (int i = 0; i < rows.size(); ++i)
        if (const TrackInfo* song = m_host.GetTrack(rows[i]))
            names.add(song->getTextField(TrackInfo::kSongName));
    return names.joinIntoString("\n");
}

void MainComponent::exportSessionError(ExportSession*, const char* key, const juce::SparseSet<int>& songs,
                                       const juce::StringArray& texts)
{
    // A null key shows nothing.
    if (key == nullptr)
        return;
    showOkMessageBox(juce::MessageBoxIconType::WarningIcon, uiText("Common_ErrorDialogTitle"), keyText(key, texts),
                     songNames(songs));
}

bool MainComponent::exportSessionWarning(ExportSession*, const char* key, const juce::SparseSet<int>& songs,
                                         const juce::StringArray& texts)
{
    // A null key counts as going on, without asking.
    if (key == nullptr)
        return true;
    // The first button reads Replace for an existing file and Continue otherwise, against Stop,
    // and the answer is returned.
    const bool replace = juce::String(key) == "Export_AlreadyExists";
    return showOkCancelBox(juce::MessageBoxIconType::WarningIcon, uiText("Common_WarningDialogTitle"),
                           keyText(key, texts), uiText(replace ? "Button_Replace" : "Button_Continue"),
                           uiText("Button_Stop"), songNames(songs));
}

// ---- typed song numbers

int MainComponent::typedNumber() const
{
    // Empty text gives 0, so the row derived from it is -1.
    return m_songIndex->getText().getIntValue();
}

void MainComponent::clearSongNumber()
{
    // The text is set only when something is typed, so there is no needless notification; the
    // synchronous notification runs labelTextChanged, which hides both labels.
    if (m_songIndex->getText().isNotEmpty())
        m_songIndex->setText({}, juce::sendNotificationSync);
}

bool MainComponent::keyPressed(const juce::KeyPress& key)
{
    // While a modal component blocks this one, keys are left unhandled.
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        return m_list->keyPressed(key);
    if (!playerMode())
        return false;
    const juce::String number = m_songIndex->getText();
    const juce::juce_wchar c = key.getTextCharacter();
    // Digits typed with the command or alt key are left for shortcuts.
    if (c >= '0' && c <= '9' && !key.getModifiers().isCommandDown() && !key.getModifiers().isAltDown())
    {
        // A leading zero is swallowed, since song numbers start at 1.
        if (number.isEmpty() && c == '0')
            return true;
        const juce::String longer = number + juce::String::charToString(c);
        // A digit is appended only when the longer number names a valid track, and the key is
        // consumed either way; for example, with 12 tracks, "1" followed by "3" gives 13, index 12
        // is invalid, and the text stays "1".
        if (m_host.IsValidTrackIndex(longer.getIntValue() - 1))
            m_songIndex->setText(longer, juce::sendNotificationSync);
        return true;
    }
    if ((c == '+' || c == '-') && number.isNotEmpty())
    {
        // The number steps within 1 to the track count, and with no tracks the range is 1 to 1;
        // for example, "12" with 12 tracks stays 12 on '+'.
        const int stepped = juce::jlimit(1, juce::jmax(1, m_host.GetTrackCount()), typedNumber() + (c == '+' ? 1 : -1));
        m_songIndex->setText(juce::String(stepped), juce::sendNotificationSync);
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // With nothing typed, Delete, Backspace and Escape are left unhandled so that others can
        // use them.
        if (number.isEmpty())
            return false;
        m_songIndex->setText(number.dropLastCharacters(1), juce::sendNotificationSync);
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        if (number.isEmpty())
            return false;
        clearSongNumber();
        return true;
    }
    if (code == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown())
    {
        // Return with no number goes to the list.
        if (number.isEmpty())
            return m_list->keyPressed(key);
        // The row is read before clearSongNumber empties the text.
        const int row = typedNumber() - 1;
        auto& animator = juce::Desktop::getInstance().getAnimator();
        // The fades start before clearing, and clearing hides the labels at once through
        // labelTextChanged.
        animator.fadeOut(m_songIndex.get(), kLabelFadeOutMs);
        animator.fadeOut(m_songName.get(), kLabelFadeOutMs);
        clearSongNumber();
        // Player mode is checked again before playback stops and the chosen track starts playing.
        if (playerMode() && m_host.IsValidTrackIndex(row))
        {
            m_host.StopPlayback();
            m_host.SetCurrentTrack(row, true, true);
            m_host.SetTransportState(CTVHost::kPlaying);
        }
        return true;
    }
    return false;
}

void MainComponent::labelTextChanged(juce::Label* label)
{
    // Only the index label drives the overlay.
    if (label != m_songIndex.get())
        return;
    const juce::String number = m_songIndex->getText();
    // Typed "3" means track index 2; an invalid number gives no song and an empty name.
    const TrackInfo* song = number.isEmpty() ? nullptr : m_host.GetTrack(number.getIntValue() - 1);
    const juce::String name = song != nullptr ? song->getTextField(TrackInfo::kSongName) : juce::String();
    m_songName->setText(name, juce::dontSendNotification);
    if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        m_songName->setFont(CTVLookAndFeel::fontForText(name, look->getFont(2, 32.0f, juce::Font::plain)));
    // Empty text hides both labels at once, with no fade.
    if (number.isEmpty())
    {
        m_songIndex->setVisible(false);
        m_songName->setVisible(false);
        return;
    }
    // Hidden labels fade in, while visible ones only take the new text.
    for (juce::Label* shown : {m_songIndex.get(), m_songName.get()})
        if (!shown->isVisible())
            qm::ComponentDresser::fadeIn(shown, kLabelFadeInMs, 0, 1.0f);
}

void MainComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // Any focus change among the children drops the typed number.
    clearSongNumber();
}

void MainComponent::focusLost(FocusChangeType)
{
    // Losing focus also drops the typed number.
    clearSongNumber();
}
} // namespace Tavrel
