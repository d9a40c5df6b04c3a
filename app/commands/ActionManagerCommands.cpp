/*
 * Defines every command of the action manager as one entry of a static table and holds the free
 * functions those entries call. Each entry gives its name by a resource key or a naming function,
 * its menu category, default keys and flags, and reads its enabled or ticked state from the
 * CommandStates the manager passes in. Its handler reaches the controller singleton directly.
 * Edits go to the command manager as undoable actions. Transport commands pass through a guard
 * that runs them only in player mode with no cue play. The user's guide folder and opener sit in
 * two file-level globals that tests may replace.
 */
#include <clocale>

#include "app/commands/ActionManager.h"
#include "app/commands/CommandManager.h"
#include "app/commands/SongListActions.h"
#include "app/commands/ValueActions.h"
#include "app/core/CBJXResource.h"
#include "app/core/UiServices.h"
#include "app/host/CTVHost.h"
#include "app/songlist/SongListFlows.h"
#include "engine/dsp/player/CAudioFilePlayerPcmOutput.h"
#include "platform/desktop/DesktopOpener.h"

// The action manager's commands: each command's entry, and the handlers the
// entries call.

namespace Tavrel
{
namespace
{
using Invocation = CommandEntry::Invocation;
using Target = juce::ApplicationCommandTarget;

using namespace CommandParts;

// Asks the framework for both a key-down and a key-up invocation, so a held key can start
// something and its release can end it.
constexpr int kKeyUpDown = juce::ApplicationCommandInfo::wantsKeyUpDownCallbacks;
// The numbered commands are not offered to the key editor.
constexpr int kHidden = juce::ApplicationCommandInfo::hiddenFromKeyEditor;

// Entries get the manager itself, because ActionManager::perform calls entry->perform(*this,
// info); the cast depends on that.
ActionManager& self(juce::ApplicationCommandTarget& target)
{
    return static_cast<ActionManager&>(target);
}

CTVHost& host()
{
    // Not checked for null: ActionManager::perform returns before any handler runs when no
    // controller exists.
    return *CTVHost::GetStoredInstance();
}

// The predicates for the entries' enabled field; each reads only the states built for the present
// query.
bool player(const CommandStates& s)
{
    return s.player;
}

bool playerWithSongs(const CommandStates& s)
{
    return s.player && s.hasSongs;
}

bool playerWithSelection(const CommandStates& s)
{
    return s.player && s.transport.selectionNotEmpty;
}

bool playerWhilePaused(const CommandStates& s)
{
    return s.player && s.transport.paused;
}

bool withSongs(const CommandStates& s)
{
    return s.hasSongs;
}

// While paused every auto-repeat of the winding keys steps, so only then are
// key-up and key-down not asked for.
int windingFlags(const CommandStates& s)
{
    // Paused gives 0, so each key-down, auto-repeats included, reaches wind and steps by SeekBy.
    // Playing gives key-up/down, so the key-down starts winding and the key-up ends it.
    return s.transport.paused ? 0 : kKeyUpDown;
}

// Undo and redo are named after the step they undo or redo.
juce::String undoName(juce::CommandID id, const CommandStates&)
{
    const bool undo = id == kCommandUndo;
    // Without a command manager the menu shows the plain resource names.
    if (const CommandManager* commands = CommandManager::GetStoredInstance())
        return undo ? commands->getUndoText() : commands->getRedoText();
    return CBJXResource::GetString(undo ? "Menu_Item_Undo" : "Menu_Item_Redo");
}

juce::String playPauseName(juce::CommandID, const CommandStates&)
{
    return CBJXResource::GetString("Menu_Item_Play") + "/" + CBJXResource::GetString("Menu_Item_Pause");
}

juce::String recentName(juce::CommandID id, const CommandStates&)
{
    // The index shown counts from 1. For kCommandOpenRecentFirst + 2, "%2d" formats 3 as " 3", and
    // the suffix becomes " :  3".
    return CBJXResource::GetString("Menu_Item_OpenRecent") +
           juce::String::formatted(" : %2d", id - kCommandOpenRecentFirst + 1);
}

int holdTime(juce::CommandID id)
{
    // Only called with ids of the two hold families. Each family indexes the same kHoldTimeTableMs
    // from its own first id, so the n-th peak command and the n-th clip command share one time.
    const bool peak = id <= kCommandPeakHoldLast;
    return kHoldTimeTableMs[id - (peak ? kCommandPeakHoldFirst : kCommandClipHoldFirst)];
}

// " 0.5 sec", "10.0 sec", or the infinity symbol for no limit.
juce::String holdTimeName(juce::CommandID id, const CommandStates&)
{
    const int ms = holdTime(id);
    // A negative table value stands for no limit.
    if (ms < 0)
        return CBJXResource::GetString("Symbol_Infinity");
    // "%4.1f" pads times below ten seconds to four characters: for example, 2500 ms gives " 2.5 "
    // before the unit.
    return juce::String::formatted("%4.1f ", ms / 1000.0) + CBJXResource::GetString("Unit_Second");
}

// A transport command does nothing unless the controller plays and no cue
// play runs; the framework hears true either way.
template <class Handler>
bool transport(Handler handler)
{
    CTVHost& h = host();
    // The check runs at perform time, so a key press that the menu state still let through does
    // nothing outside player mode or during a cue play.
    if (h.GetMode() == CTVHost::kPlayerMode && h.GetCueState() == CTVHost::kCueNone)
        handler(h);
    return true;
}

// ---- handlers that need nothing of the action manager

// Positions below this go to the previous song; later ones restart the song.
constexpr double kRestartSongAfterSeconds = 0.8;

// An empty folder means the executable's folder; see openUsersGuide.
juce::File g_guideFolder;
// When empty, the desktop opener is used; setUsersGuideSource replaces both globals.
ActionManager::DocumentOpener g_guideOpener;

bool OpenWithDesktop(const juce::File& file)
{
    // Only DesktopOpenResult::Opened counts as success; any other result leads to the "cannot
    // open" warning.
    return qm::platform::openWithDesktop(file.getFullPathName().toStdString()) ==
           qm::platform::DesktopOpenResult::Opened;
}

bool IsKeyUp(const Invocation& info)
{
    // Menu clicks and key-downs both count as not key-up; only the release of a key press does.
    return info.invocationMethod == Invocation::fromKeyPress && !info.isKeyDown;
}

bool Perform(juce::UndoableAction* action, bool beginNew, const juce::String& name)
{
    // The action is deleted when there is no command manager, and false is returned. Otherwise it
    // is handed to performUndoable together with its name.
    CommandManager* commands = CommandManager::GetStoredInstance();
    if (commands == nullptr)
    {
        delete action;
        return false;
    }
    return commands->performUndoable(action, beginNew, name);
}

bool addAudioFiles()
{
    CTVHost& h = host();
    juce::Array<juce::File> files;
    // A cancelled dialog or an empty choice counts as handled, and nothing is added.
    if (!UiServices::get().browseForFiles(UiServices::BrowseMode::OpenAudioFiles, files) || files.isEmpty())
        return true;
    // A single song-list file chosen while the list is empty is opened as the song list. In every
    // other case, song-list files go into AddSongActionAtEnd like any other path.
    if (files.size() == 1 && files[0].getFileExtension().equalsIgnoreCase(".qmpl") && h.tracks.empty())
        return openSonglistFile(files[0], h);
    juce::StringArray paths;
    for (const juce::File& f : files)
        paths.add(f.getFullPathName());
    return Perform(new AddSongActionAtEnd(h, paths), true, CBJXResource::GetString("Action_AddAudioFiles"));
}

bool openFolder()
{
    CTVHost& h = host();
    juce::Array<juce::File> folders;
    if (!UiServices::get().browseForFolders(folders) || folders.isEmpty())
        return true;
    juce::StringArray paths;
    for (const juce::File& f : folders)
        paths.add(f.getFullPathName());
    return Perform(new AddSongActionAtEnd(h, paths), true, CBJXResource::GetString("Action_OpenFolder"));
}

bool openRecent(int entry)
{
    CTVHost& h = host();
    const juce::StringArray& recent = h.GetRecentSongLists();
    // The entry index is zero-based: kCommandOpenRecentFirst maps to 0. An index beyond the stored
    // list reports the command as not performed.
    if (entry < 0 || entry >= recent.size())
        return false;
    const juce::String path = recent[entry];
    // An entry edited into a relative path names no file: the open flow
    // would otherwise take an empty file for "ask the user".
    if (!juce::File::isAbsolutePath(path))
    {
        UiServices::get().beep();
        return false;
    }
    return openSonglistFile(juce::File(path), h);
}

bool removeSongs()
{
    CTVHost& h = host();
    return Perform(new RemoveSongAction(h, h.GetSelection()), true, CBJXResource::GetString("Action_RemoveSongs"));
}

bool cropSongs()
{
    CTVHost& h = host();
    const juce::SparseSet<int>& selection = h.GetSelection();
    // Builds the complement of the selection row by row. For example, with 5 rows and rows 1 and 3
    // selected, the rows left unselected are 0, 2 and 4.
    juce::SparseSet<int> unselected;
    for (int row = 0; row < h.GetTrackCount(); ++row)
        if (!selection.contains(row))
            unselected.addRange({row, row + 1});
    // With every row selected there is nothing to remove: no step that does
    // nothing, and the list stays unmodified.
    if (unselected.isEmpty())
        return false;
    // The retriever opens a new, named step. The removal is then performed with beginNew false and
    // no name, under that same step.
    if (!Perform(new SelectionRetriever(&h), true, CBJXResource::GetString("Menu_Item_CropSongs")))
        return false;
    return Perform(new RemoveSongAction(h, unselected), false, {});
}

bool undoOrRedo(bool undo)
{
    CommandManager* commands = CommandManager::GetStoredInstance();
    // False when there is no command manager or nothing could be undone or redone.
    return commands != nullptr && (undo ? commands->undo() : commands->redo());
}

bool divide()
{
    CTVHost& h = host();
    // Splits the current song at the player's present position.
    const double position = h.GetPlayer()->GetPosition();
    return Perform(new DivideSongAction(h, h.GetCurrentIndex(), position), true,
                   CBJXResource::GetString("Action_Divide"));
}

bool combine()
{
    CTVHost& h = host();
    // Checked again at perform time; when combining is not possible, no action is created.
    if (!h.CanCombine())
        return false;
    return Perform(new CombineSongAction(h, h.GetSelection()), true, CBJXResource::GetString("Action_Combine"));
}

bool channelLink()
{
    CTVHost& h = host();
    if (!h.CanLinkChannels())
        return false;
    // Taken by value before any action runs, so the loop walks the rows as they were selected,
    // whatever the actions do to the controller's selection.
    const juce::SparseSet<int> selection = h.GetSelection();
    if (!Perform(new SelectionRetriever(&h), true, CBJXResource::GetString("Action_ChannelLink")))
        return false;
    bool result = true;
    int linked = 0;
    juce::SparseSet<int> newSelection;
    // Rows are paired in ascending order, two at a time, and an odd last row is left out. For
    // example, the selection 2, 3, 6, 7 links 2 with 3, then (6-1, 7-1) = 5 with 6, and the new
    // selection is 2 and 5.
    for (int i = 0; i + 1 < selection.size(); i += 2)
    {
        // Each link turns two rows into one: later rows move up by one.
        const int first = selection[i] - linked;
        const int second = selection[i + 1] - linked;
        juce::SparseSet<int> pair;
        pair.addRange({first, first + 1});
        pair.addRange({second, second + 1});
        // A failed link is not counted, so the later rows are not shifted for it, its row stays
        // out of the new selection, and the result turns false.
        if (Perform(new ChannelLinkAction(h, pair), false, {}))
        {
            newSelection.addRange({first, first + 1});
            ++linked;
        }
        else
            result = false;
    }
    h.SetSelection(newSelection, 0);
    return result;
}

bool selectPicture()
{
    CTVHost& h = host();
    juce::File picture;
    // A cancelled dialog or an empty file counts as handled, and nothing changes.
    if (!UiServices::get().browseForFile(UiServices::BrowseMode::ChoosePicture, picture) || picture == juce::File())
        return true;
    // The step's name is the generic "change" text with its %1 filled by the attached-picture
    // target.
    return Perform(new ChangePictureAction(h, h.GetCurrentIndex(), picture.getFullPathName()), true,
                   CBJXResource::GetString("Action_Change")
                       .replace("%1", CBJXResource::GetString("ChangeTarget_AttachedPicture")));
}

bool removePicture()
{
    CTVHost& h = host();
    // The same action class with an empty path is used for removal.
    return Perform(new ChangePictureAction(h, h.GetCurrentIndex(), {}), true,
                   CBJXResource::GetString("Action_RemovePicture"));
}

void playPause(CTVHost& h, const Invocation& info)
{
    // With kKeyUpDown set, a space press sends both a down and an up; only the down toggles, so
    // one press toggles once.
    if (h.GetTrackCount() == 0 || IsKeyUp(info))
        return;
    // Playing goes to paused; every other state, stopped included, goes to playing.
    h.SetTransportState(h.GetTransportState() == CTVHost::kPlaying ? CTVHost::kPaused : CTVHost::kPlaying);
}

void stop(CTVHost& h)
{
    if (h.GetTrackCount() == 0)
        return;
    h.SetTransportState(CTVHost::kStopped);
    h.StopPlayback();
}

void cue(CTVHost& h, CTVHost::CueState state)
{
    // A cue starts only from paused, matching the playerWhilePaused enable test.
    if (h.GetTransportState() == CTVHost::kPaused)
        h.SetCueState(state);
}

void previousSong(CTVHost& h)
{
    // At 0.5 s the command steps back a song, or returns to the song's start when StepTrack fails.
    // At 2.0 s it always restarts the current song.
    if (h.GetPlayer()->GetPosition() < kRestartSongAfterSeconds)
    {
        if (!h.StepTrack(false, false))
            h.ReturnToSongStart();
    }
    else
        h.ReturnToSongStart();
}

void moveBy(CTVHost& h, double tenths)
{
    // The value goes straight to SeekBy, on the same scale as wind's ±0.5 step; nothing moves
    // while playing.
    if (h.GetTransportState() != CTVHost::kPlaying)
        h.SeekBy(tenths);
}

void openUsersGuide()
{
    const juce::File folder =
        g_guideFolder != juce::File()
            ? g_guideFolder
            : juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    // Passing nullptr only queries the current LC_CTYPE locale. A null result becomes an empty
    // name, which selects the non-Japanese guide.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    const juce::File guide = folder.getChildFile(ActionManager::usersGuideFileName(locale != nullptr ? locale : ""));
    const char* problem = nullptr;
    // Existence is checked before opening, so a missing guide and a failed open give two different
    // messages.
    if (!guide.existsAsFile())
        problem = "Other_UsersGuideNotFound";
    else if (!(g_guideOpener ? g_guideOpener(guide) : OpenWithDesktop(guide)))
        problem = "Other_CannotOpenUsersGuide";
    if (problem != nullptr)
        UiServices::get().showOkMessageBox(juce::MessageBoxIconType::WarningIcon,
                                           CBJXResource::GetString("Common_ErrorDialogTitle"),
                                           CBJXResource::GetString(problem), {});
}
} // namespace

juce::String ActionManager::usersGuideFileName(const juce::String& localeName)
{
    // "Japanese_Japan.932" is the Windows form of the name, "ja_JP.UTF-8"
    // the POSIX one.
    const bool japanese = localeName.contains("Japan") || localeName.startsWith("ja");
    // For example, "ja_JP.UTF-8" and "Japanese_Japan.932" give the (J) file, while "en_US.UTF-8"
    // or an empty name give the plain one. Both tests are case-sensitive.
    return japanese ? "Users Guide(J).pdf" : "Users Guide.pdf";
}

void ActionManager::setUsersGuideSource(const juce::File& folder, DocumentOpener opener)
{
    g_guideFolder = folder;
    g_guideOpener = std::move(opener);
}

// ---- handlers that use the action manager's target or state

void ActionManager::editShortcutKeys()
{
    // With no command manager, no editor is shown.
    if (CommandManager* commands = CommandManager::GetStoredInstance())
        UiServices::get().showKeyMappingEditor(*commands->getKeyMappings(), m_target,
                                               CBJXResource::GetString("Menu_Item_EditShortcutKeys"));
}

void ActionManager::showAbout()
{
    UiServices::get().showAboutWindow(m_target);
}

void ActionManager::wind(bool forward, const InvocationInfo& info)
{
    CTVHost& h = host();
    // Stored for every invocation; menu clicks arrive with isKeyDown false, so they clear it.
    m_windingKeyHeld = info.isKeyDown;
    if (IsKeyUp(info))
    {
        // A key-up always ends winding, whatever the transport state is now.
        stopWinding();
        return;
    }
    // When not playing, each key-down steps the position by ±0.5 through SeekBy instead of
    // winding.
    if (h.GetTransportState() != CTVHost::kPlaying)
        h.SeekBy(forward ? 0.5 : -0.5);
    else if (forward)
    {
        if (h.GetWindState() != CTVHost::kWindForward)
            h.SetWindState(CTVHost::kWindForward);
    }
    // A rewind key-down during fast forward is ignored.
    else if (h.GetWindState() != CTVHost::kWindForward)
        h.SetWindState(CTVHost::kWindRewind);
}

void ActionManager::stopWinding()
{
    // Also called from focus callbacks, hence the lock.
    const juce::MessageManagerLock lock;
    // The lock is taken without a thread to watch. When it is not gained, the wind state is left
    // as it is.
    if (!lock.lockWasGained())
        return;
    CTVHost* h = CTVHost::GetStoredInstance();
    // Winding is left untouched while a cue play runs, and nothing happens without a controller.
    if (h == nullptr || h->GetCueState() != CTVHost::kCueNone)
        return;
    h->SetWindState(CTVHost::kWindNone);
}

// ---- the table

CommandTable ActionManager::commandTable()
{
    // A function-local static array, built once on the first call. An entry with lastId covers
    // every id from id to lastId with one name function, handler and state tests. Fast forward and
    // rewind take their flags from flagsNow, computed from the states at each query, instead of
    // fixed flags; this is why ActionManager registers them again on transport changes. Entries
    // without enabled or ticked leave those fields to CommandEntry's defaults. Edit-shortcut-keys
    // is marked listed false.
    static const CommandEntry table[] = {
        // File
        {.id = kCommandNew,
         .nameKey = "Menu_Item_New",
         .category = kFileMenu,
         .keys = {{{'n', kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.player && (s.hasListFile || s.hasSongs); },
         .perform = [](Target&, const Invocation&) { return newSonglist(host()); }},
        {.id = kCommandOpen,
         .nameKey = "Menu_Item_Open",
         .category = kFileMenu,
         .keys = {{{'o', kCtrlShift}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return openSonglistFile({}, host()); }},
        {.id = kCommandOpenAutoSaved,
         .nameKey = "Menu_Item_OpenAutoSaved",
         .category = kFileMenu,
         .keys = {{{'r', kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.player && s.lastSessionExists; },
         .perform = [](Target&, const Invocation&) { return restoreLastSession(host()); }},
        {.id = kCommandSave,
         .nameKey = "Menu_Item_Save",
         .category = kFileMenu,
         .keys = {{{'s', kCtrl}}},
         .enabled = withSongs,
         .perform = [](Target&, const Invocation&) { return saveSonglist(host(), false); }},
        {.id = kCommandSaveAs,
         .nameKey = "Menu_Item_SaveAs",
         .category = kFileMenu,
         .keys = {{{'s', kCtrlShift}}},
         .enabled = withSongs,
         .perform = [](Target&, const Invocation&) { return saveSonglist(host(), true); }},
        {.id = kCommandAdd,
         .nameKey = "Menu_Item_Add",
         .category = kFileMenu,
         .keys = {{{'o', kCtrl}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return addAudioFiles(); }},
        {.id = kCommandOpenFolder,
         .nameKey = "Menu_Item_OpenFolder",
         .category = kFileMenu,
         .keys = {{{'o', kAlt}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return openFolder(); }},
        {.id = kCommandRemoveSongs,
         .nameKey = "Menu_Item_RemoveSongs",
         .category = kFileMenu,
         .keys = {{{juce::KeyPress::deleteKey, 0}, {juce::KeyPress::backspaceKey, 0}}},
         .enabled = playerWithSelection,
         .perform = [](Target&, const Invocation&) { return removeSongs(); }},
        {.id = kCommandCropSongs,
         .nameKey = "Menu_Item_CropSongs",
         .category = kFileMenu,
         .enabled = playerWithSelection,
         .perform = [](Target&, const Invocation&) { return cropSongs(); }},
        // Edit
        {.id = kCommandUndo,
         .name = undoName,
         .category = kEditMenu,
         .keys = {{{'z', kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.canUndo && s.player; },
         .perform = [](Target&, const Invocation&) { return undoOrRedo(true); }},
        {.id = kCommandRedo,
         .name = undoName,
         .category = kEditMenu,
         .keys = {{{'z', kCtrlShift}}},
         .enabled = [](const CommandStates& s) { return s.canRedo && s.player; },
         .perform = [](Target&, const Invocation&) { return undoOrRedo(false); }},
        {.id = kCommandDivide,
         .nameKey = "Menu_Item_Divide",
         .category = kEditMenu,
         .keys = {{{'d', kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.insideSong; },
         .perform = [](Target&, const Invocation&) { return divide(); }},
        {.id = kCommandCombine,
         .nameKey = "Menu_Item_Combine",
         .category = kEditMenu,
         .keys = {{{'j', kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.canCombine; },
         .perform = [](Target&, const Invocation&) { return combine(); }},
        {.id = kCommandChannelLink,
         .nameKey = "Menu_Item_ChannelLink",
         .category = kEditMenu,
         .keys = {{{'l', kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.canLink; },
         .perform = [](Target&, const Invocation&) { return channelLink(); }},
        {.id = kCommandSelectPicture,
         .nameKey = "Menu_Item_SelectPicture",
         .category = kEditMenu,
         .enabled = playerWithSongs,
         .perform = [](Target&, const Invocation&) { return selectPicture(); }},
        {.id = kCommandRemovePicture,
         .nameKey = "Menu_Item_RemovePicture",
         .category = kEditMenu,
         .enabled = playerWithSongs,
         .perform = [](Target&, const Invocation&) { return removePicture(); }},
        // The main component lists it and, as the program's first target,
        // shows the list of shortcut keys for it; asked here, it opens the
        // framework's key-mapping editor.
        {.id = kCommandEditShortcutKeys,
         .nameKey = "Menu_Item_EditShortcutKeys",
         .category = kEditMenu,
         .perform = [](Target& t, const Invocation&) { return self(t).editShortcutKeys(), true; },
         .listed = false},
        // Controls
        {.id = kCommandPlayPause,
         .name = playPauseName,
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::spaceKey, 0}}},
         .flags = kKeyUpDown,
         .enabled = playerWithSongs,
         .perform = [](Target&, const Invocation& i) { return transport([&](CTVHost& h) { playPause(h, i); }); }},
        {.id = kCommandStop,
         .nameKey = "Menu_Item_Stop",
         .category = kControlsMenu,
         .enabled = [](const CommandStates& s) { return s.transport.notStoppedWithCurrentSong && s.player; },
         .perform = [](Target&, const Invocation&) { return transport(stop); }},
        {.id = kCommandPlayFrom,
         .nameKey = "Menu_Item_PlayFrom",
         .category = kControlsMenu,
         .keys = {{{'f', 0}}},
         .enabled = playerWhilePaused,
         .perform = [](Target&,
                       const Invocation&) { return transport([](CTVHost& h) { cue(h, CTVHost::kCueFrom); }); }},
        {.id = kCommandPlayTo,
         .nameKey = "Menu_Item_PlayTo",
         .category = kControlsMenu,
         .keys = {{{'t', 0}}},
         .enabled = playerWhilePaused,
         .perform = [](Target&, const Invocation&) { return transport([](CTVHost& h) { cue(h, CTVHost::kCueTo); }); }},
        {.id = kCommandNextSong,
         .nameKey = "Menu_Item_NextSong",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::rightKey, kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.player && s.hasSongs && !s.transport.atLastSong; },
         .perform = [](Target&, const Invocation&) { return transport([](CTVHost& h) { h.StepTrack(true, false); }); }},
        {.id = kCommandPreviousSong,
         .nameKey = "Menu_Item_PreviousSong",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::leftKey, kCtrl}}},
         .enabled = [](const CommandStates& s) { return s.player && s.hasSongs && !s.transport.atFirstSongStart; },
         .perform = [](Target&, const Invocation&) { return transport(previousSong); }},
        {.id = kCommandFastForward,
         .nameKey = "Menu_Item_Skip",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::rightKey, 0}}},
         .flagsNow = windingFlags,
         .enabled = player,
         .perform = [](Target& t, const Invocation& i) { return transport([&](CTVHost&) { self(t).wind(true, i); }); }},
        {.id = kCommandRewind,
         .nameKey = "Menu_Item_Rewind",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::leftKey, 0}}},
         .flagsNow = windingFlags,
         .enabled = player,
         .perform = [](Target& t,
                       const Invocation& i) { return transport([&](CTVHost&) { self(t).wind(false, i); }); }},
        {.id = kCommandForward1ms,
         .nameKey = "Menu_Item_Skip1ms",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::rightKey, kShift}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return transport([](CTVHost& h) { moveBy(h, 0.01); }); }},
        {.id = kCommandBackward1ms,
         .nameKey = "Menu_Item_Rewind1ms",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::leftKey, kShift}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return transport([](CTVHost& h) { moveBy(h, -0.01); }); }},
        {.id = kCommandForward1s,
         .nameKey = "Menu_Item_Skip1s",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::rightKey, kAlt}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return transport([](CTVHost& h) { moveBy(h, 10.0); }); }},
        {.id = kCommandBackward1s,
         .nameKey = "Menu_Item_Rewind1s",
         .category = kControlsMenu,
         .keys = {{{juce::KeyPress::leftKey, kAlt}}},
         .enabled = player,
         .perform = [](Target&, const Invocation&) { return transport([](CTVHost& h) { moveBy(h, -10.0); }); }},
        // Help
        {.id = kCommandUsersGuide,
         .nameKey = "Menu_Item_UsersGuide",
         .category = kHelpMenu,
         .perform = [](Target&, const Invocation&) { return openUsersGuide(), true; }},
        {.id = kCommandAbout,
         .nameKey = "Menu_Item_About",
         .category = kHelpMenu,
         .perform = [](Target& t, const Invocation&) { return self(t).showAbout(), true; }},
        // The numbered families: the recent song lists (File menu) and the
        // hold times of the level meter (View menu).
        {.id = kCommandOpenRecentFirst,
         .lastId = kCommandOpenRecentLast,
         .name = recentName,
         .category = kFileMenu,
         .flags = kHidden,
         .enabled = player,
         .perform = [](Target&, const Invocation& i) { return openRecent(i.commandID - kCommandOpenRecentFirst); }},
        {.id = kCommandPeakHoldFirst,
         .lastId = kCommandPeakHoldLast,
         .name = holdTimeName,
         .category = kViewMenu,
         .flags = kHidden,
         .ticked = [](juce::CommandID id,
                      const CommandStates& s) { return s.hostExists && s.peakHoldMs == holdTime(id); },
         .perform = [](Target&, const Invocation& i) { return host().SetPeakHoldTime(holdTime(i.commandID)), true; }},
        {.id = kCommandClipHoldFirst,
         .lastId = kCommandClipHoldLast,
         .name = holdTimeName,
         .category = kViewMenu,
         .flags = kHidden,
         .ticked = [](juce::CommandID id,
                      const CommandStates& s) { return s.hostExists && s.clipHoldMs == holdTime(id); },
         .perform = [](Target&, const Invocation& i) { return host().SetClipHoldTime(holdTime(i.commandID)), true; }},
    };
    // The array has static storage duration, so it outlives every call that reads it.
    return table;
}
} // namespace Tavrel
