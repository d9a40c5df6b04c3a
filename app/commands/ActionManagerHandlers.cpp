/*
 * Carries out the program's menu and key commands. perform sends each command id by its numeric
 * range to the file, edit and transport handlers, to the recent-list and meter hold-time families,
 * or to a few single commands. Edits become undoable actions passed through Perform to the stored
 * command manager. Transport commands act only in player mode with no cue pending, and they react
 * to key presses and releases. The user's guide folder and opener are file-level state set by
 * setUsersGuideSource. The handlers dereference the stored host without a check and rely on
 * perform having found it first.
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

namespace Tavrel
{
namespace
{
// Looks up a localized string by its resource key.
juce::String Text(const char* key)
{
    return CBJXResource::GetString(key);
}

// Positions below this go to the previous song; later ones restart the song.
constexpr double kRestartSongAfterSeconds = 0.8;

// An empty File means that no folder was set, so openUsersGuide falls back to the executable's
// folder.
juce::File g_guideFolder;
// An empty function means the guide is opened with OpenWithDesktop.
ActionManager::DocumentOpener g_guideOpener;

// Only the Opened result counts as success; every other platform result gives false.
bool OpenWithDesktop(const juce::File& file)
{
    return qm::platform::openWithDesktop(file.getFullPathName().toStdString()) ==
           qm::platform::DesktopOpenResult::Opened;
}

// True only for the release of a key; menu picks and key presses give false.
bool IsKeyUp(const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    return info.invocationMethod == juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress && !info.isKeyDown;
}

// Takes ownership of action. With no command manager, the action is deleted here unperformed.
// beginNew starts a new undo step, while false adds the action to the step already open.
bool Perform(juce::UndoableAction* action, bool beginNew, const juce::String& name)
{
    CommandManager* commands = CommandManager::GetStoredInstance();
    if (commands == nullptr)
    {
        delete action;
        return false;
    }
    return commands->performUndoable(action, beginNew, name);
}
} // namespace

// Any locale without either marker, such as "C" or "en_US.UTF-8", gives "Users Guide.pdf".
juce::String ActionManager::usersGuideFileName(const juce::String& localeName)
{
    // "Japanese_Japan.932" is the Windows form of the name, "ja_JP.UTF-8"
    // the POSIX one.
    const bool japanese = localeName.contains("Japan") || localeName.startsWith("ja");
    return japanese ? "Users Guide(J).pdf" : "Users Guide.pdf";
}

// The values stay until the next call; passing an empty File and an empty opener brings back both
// defaults.
void ActionManager::setUsersGuideSource(const juce::File& folder, DocumentOpener opener)
{
    g_guideFolder = folder;
    g_guideOpener = std::move(opener);
}

// A missing host makes every command return false. Transport commands always report true, even
// when they are ignored.
bool ActionManager::perform(const InvocationInfo& info)
{
    const juce::CommandID id = info.commandID;
    CTVHost* host = CTVHost::GetStoredInstance();
    if (host == nullptr)
        return false;

    // The routing depends on the ids being contiguous: 1 to 7 are file commands, 8 to 16 edits and
    // 17 to 28 transport. Renumbering moves a command to another handler.
    if (id >= kCommandNew && id <= kCommandOpenFolder)
        return performFileCommand(id);
    if (id >= kCommandRemoveSongs && id <= kCommandRemovePicture)
        return performEditCommand(id);
    if (id >= kCommandPlayPause && id <= kCommandBackward1s)
    {
        performTransportCommand(info);
        return true;
    }
    if (id >= kCommandOpenRecentFirst && id <= kCommandOpenRecentLast)
        return openRecent(id - kCommandOpenRecentFirst);
    if (id >= kCommandPeakHoldFirst && id <= kCommandPeakHoldLast)
    {
        // For example, id 514 gives index 2, so 1000 ms; id 519 gives -1, no limit.
        host->SetPeakHoldTime(kHoldTimeTableMs[id - kCommandPeakHoldFirst]);
        return true;
    }
    if (id >= kCommandClipHoldFirst && id <= kCommandClipHoldLast)
    {
        host->SetClipHoldTime(kHoldTimeTableMs[id - kCommandClipHoldFirst]);
        return true;
    }
    switch (id)
    {
    case kCommandUsersGuide:
        openUsersGuide();
        return true;
    case kCommandAbout:
        UiServices::get().showAboutWindow(m_target);
        return true;
    case kCommandEditShortcutKeys:
        editShortcutKeys();
        return true;
    default:
        return false;
    }
}

// ---- file commands

bool ActionManager::performFileCommand(juce::CommandID id)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    switch (id)
    {
    case kCommandNew:
        return newSongList();
    case kCommandOpen:
        return openSonglistFile({}, host);
    case kCommandOpenAutoSaved:
        return restoreLastSession(host);
    case kCommandSave:
        return saveSonglist(host, false);
    case kCommandSaveAs:
        return saveSonglist(host, true);
    case kCommandAdd:
        return addAudioFiles();
    case kCommandOpenFolder:
        return openFolder();
    default:
        return false;
    }
}

bool ActionManager::newSongList()
{
    return newSonglist(*CTVHost::GetStoredInstance());
}

bool ActionManager::addAudioFiles()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    juce::Array<juce::File> files;
    // Cancelling or choosing nothing still counts as handled, with nothing changed.
    if (!UiServices::get().browseForFiles(UiServices::BrowseMode::OpenAudioFiles, files) || files.isEmpty())
        return true;
    // A single .qmpl chosen while the list is empty opens as a song list. With songs present, it
    // goes to the add action like any other file.
    if (files.size() == 1 && files[0].getFileExtension().equalsIgnoreCase(".qmpl") && host.tracks.empty())
        return openSonglistFile(files[0], host);
    juce::StringArray paths;
    for (const juce::File& f : files)
        paths.add(f.getFullPathName());
    return Perform(new AddSongActionAtEnd(host, paths), true, Text("Action_AddAudioFiles"));
}

bool ActionManager::openFolder()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    juce::Array<juce::File> folders;
    if (!UiServices::get().browseForFolders(folders) || folders.isEmpty())
        return true;
    juce::StringArray paths;
    for (const juce::File& f : folders)
        paths.add(f.getFullPathName());
    return Perform(new AddSongActionAtEnd(host, paths), true, Text("Action_OpenFolder"));
}

bool ActionManager::openRecent(int entry)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    const juce::StringArray& recent = host.GetRecentSongLists();
    // An entry past the end returns false, for example entry 5 in a list of 3.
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
    return openSonglistFile(juce::File(path), host);
}

// ---- edit commands

bool ActionManager::performEditCommand(juce::CommandID id)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    CommandManager* commands = CommandManager::GetStoredInstance();
    switch (id)
    {
    case kCommandRemoveSongs:
        return Perform(new RemoveSongAction(host, host.GetSelection()), true, Text("Action_RemoveSongs"));
    case kCommandCropSongs:
        return cropSongs();
    case kCommandUndo:
        // Without a manager, undo and redo return false; the manager itself beeps when there is no
        // step.
        return commands != nullptr && commands->undo();
    case kCommandRedo:
        return commands != nullptr && commands->redo();
    case kCommandDivide: {
        // The song is divided at the player's current position within the current song.
        const double position = host.GetPlayer()->GetPosition();
        return Perform(new DivideSongAction(host, host.GetCurrentIndex(), position), true, Text("Action_Divide"));
    }
    case kCommandCombine:
        // Refused here, no undo step is started.
        if (!host.CanCombine())
            return false;
        return Perform(new CombineSongAction(host, host.GetSelection()), true, Text("Action_Combine"));
    case kCommandChannelLink:
        return channelLink();
    case kCommandSelectPicture:
        return selectPicture();
    case kCommandRemovePicture:
        return removePicture();
    default:
        return false;
    }
}

bool ActionManager::cropSongs()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    const juce::SparseSet<int>& selection = host.GetSelection();
    juce::SparseSet<int> unselected;
    // Builds the complement of the selection. For example, with 5 rows and rows 1 and 3 selected,
    // rows 0, 2 and 4 are removed.
    for (int row = 0; row < host.GetTrackCount(); ++row)
        if (!selection.contains(row))
            unselected.addRange({row, row + 1});
    // With every row selected there is nothing to remove: no step that does
    // nothing, and the list stays unmodified.
    if (unselected.isEmpty())
        return false;
    // The selection retriever opens the named step, and the removal joins it with beginNew false,
    // so one undo restores both. If the retriever fails, nothing is removed.
    if (!Perform(new SelectionRetriever(&host), true, Text("Menu_Item_CropSongs")))
        return false;
    return Perform(new RemoveSongAction(host, unselected), false, {});
}

bool ActionManager::channelLink()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    if (!host.CanLinkChannels())
        return false;
    // A copy, so the loop works from the selection as it was before any link ran, whatever the
    // actions do to the host's selection.
    const juce::SparseSet<int> selection = host.GetSelection();
    if (!Perform(new SelectionRetriever(&host), true, Text("Action_ChannelLink")))
        return false;
    bool result = true;
    int linked = 0;
    juce::SparseSet<int> newSelection;
    // Selected rows are paired in order: 0 with 1, 2 with 3. An odd last row is left unlinked.
    for (int i = 0; i + 1 < selection.size(); i += 2)
    {
        // Each link turns two rows into one: later rows move up by one.
        const int first = selection[i] - linked;
        // Example: with rows 2, 3, 6 and 7 selected, the first pair links 2 and 3. The second pair
        // then becomes 5 and 6, because only successful links shift later rows.
        const int second = selection[i + 1] - linked;
        juce::SparseSet<int> pair;
        pair.addRange({first, first + 1});
        pair.addRange({second, second + 1});
        // A failed pair makes the result false, but the remaining pairs are still tried.
        if (Perform(new ChannelLinkAction(host, pair), false, {}))
        {
            newSelection.addRange({first, first + 1});
            ++linked;
        }
        else
            result = false;
    }
    // The new selection holds the first row of each pair that was linked.
    host.SetSelection(newSelection, 0);
    return result;
}

bool ActionManager::selectPicture()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    juce::File picture;
    // Cancelling or returning an empty File counts as handled, with no change.
    if (!UiServices::get().browseForFile(UiServices::BrowseMode::ChoosePicture, picture) || picture == juce::File())
        return true;
    // The step name is the "Action_Change" text with %1 replaced by the attached-picture target's
    // name.
    return Perform(new ChangePictureAction(host, host.GetCurrentIndex(), picture.getFullPathName()), true,
                   Text("Action_Change").replace("%1", Text("ChangeTarget_AttachedPicture")));
}

bool ActionManager::removePicture()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    // An empty path is what marks the picture as removed.
    return Perform(new ChangePictureAction(host, host.GetCurrentIndex(), {}), true, Text("Action_RemovePicture"));
}

void ActionManager::editShortcutKeys()
{
    if (CommandManager* commands = CommandManager::GetStoredInstance())
        UiServices::get().showKeyMappingEditor(*commands->getKeyMappings(), m_target,
                                               Text("Menu_Item_EditShortcutKeys"));
}

// ---- transport commands

void ActionManager::performTransportCommand(const InvocationInfo& info)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    // Ignored outside player mode or while a cue is pending.
    if (host.GetMode() != CTVHost::kPlayerMode || host.GetCueState() != CTVHost::kCueNone)
        return;
    switch (info.commandID)
    {
    case kCommandPlayPause:
        playPause(info);
        break;
    case kCommandStop:
        stop();
        break;
    case kCommandPlayFrom:
    case kCommandPlayTo:
        // Play-from and play-to only enter their cue state while paused.
        if (host.GetTransportState() == CTVHost::kPaused)
            host.SetCueState(info.commandID == kCommandPlayFrom ? CTVHost::kCueFrom : CTVHost::kCueTo);
        break;
    case kCommandNextSong:
        host.StepTrack(true, false);
        break;
    case kCommandPreviousSong:
        previousSong();
        break;
    case kCommandFastForward:
    case kCommandRewind:
        wind(info.commandID == kCommandFastForward, info);
        break;
    case kCommandForward1ms:
        // These values go to SeekBy only when not playing; see moveBy.
        moveBy(0.01);
        break;
    case kCommandBackward1ms:
        moveBy(-0.01);
        break;
    case kCommandForward1s:
        moveBy(10.0);
        break;
    case kCommandBackward1s:
        moveBy(-10.0);
        break;
    default:
        break;
    }
}

void ActionManager::playPause(const InvocationInfo& info)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    // Key releases are ignored, so one press toggles once rather than twice.
    if (host.GetTrackCount() == 0 || IsKeyUp(info))
        return;
    // Playing becomes paused; any other state becomes playing.
    host.SetTransportState(host.GetTransportState() == CTVHost::kPlaying ? CTVHost::kPaused : CTVHost::kPlaying);
}

void ActionManager::stop()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    if (host.GetTrackCount() == 0)
        return;
    host.SetTransportState(CTVHost::kStopped);
    host.StopPlayback();
}

void ActionManager::previousSong()
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    // Example: at 0.5 s the player steps to the previous song, or returns to the song's start when
    // there is none. At 3 s it restarts the current song.
    if (host.GetPlayer()->GetPosition() < kRestartSongAfterSeconds)
    {
        if (!host.StepTrack(false, false))
            host.ReturnToSongStart();
    }
    else
        host.ReturnToSongStart();
}

void ActionManager::wind(bool forward, const InvocationInfo& info)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    // Recorded on every call, releases included.
    m_windingKeyHeld = info.isKeyDown;
    if (IsKeyUp(info))
    {
        stopWinding();
        return;
    }
    // When not playing, each key-down seeks by a fixed 0.5 step. When playing, it sets a wind
    // state that the key release clears.
    if (host.GetTransportState() != CTVHost::kPlaying)
        host.SeekBy(forward ? 0.5 : -0.5);
    else if (forward)
    {
        if (host.GetWindState() != CTVHost::kWindForward)
            host.SetWindState(CTVHost::kWindForward);
    }
    // A rewind key-down during fast forward is ignored.
    else if (host.GetWindState() != CTVHost::kWindForward)
        host.SetWindState(CTVHost::kWindRewind);
}

void ActionManager::stopWinding()
{
    // Also called from focus callbacks, hence the lock.
    const juce::MessageManagerLock lock;
    // If the message thread lock cannot be gained, the wind state is left as it is.
    if (!lock.lockWasGained())
        return;
    CTVHost* host = CTVHost::GetStoredInstance();
    // While a cue is pending, the wind state is not touched.
    if (host == nullptr || host->GetCueState() != CTVHost::kCueNone)
        return;
    host->SetWindState(CTVHost::kWindNone);
}

void ActionManager::moveBy(double tenths)
{
    CTVHost& host = *CTVHost::GetStoredInstance();
    // While playing, the step is dropped.
    if (host.GetTransportState() != CTVHost::kPlaying)
        host.SeekBy(tenths);
}

// ---- help

void ActionManager::openUsersGuide()
{
    // The folder from setUsersGuideSource wins; otherwise the executable's folder is used.
    const juce::File folder =
        g_guideFolder != juce::File()
            ? g_guideFolder
            : juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    // A null argument only queries the LC_CTYPE locale without changing it. A null result is
    // treated as empty, which gives the English guide.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    const juce::File guide = folder.getChildFile(usersGuideFileName(locale != nullptr ? locale : ""));
    const char* problem = nullptr;
    // A missing file and a failed open show different warnings; success shows nothing.
    if (!guide.existsAsFile())
        problem = "Other_UsersGuideNotFound";
    else if (!(g_guideOpener ? g_guideOpener(guide) : OpenWithDesktop(guide)))
        problem = "Other_CannotOpenUsersGuide";
    if (problem != nullptr)
        UiServices::get().showOkMessageBox(juce::MessageBoxIconType::WarningIcon, Text("Common_ErrorDialogTitle"),
                                           Text(problem), {});
}
} // namespace Tavrel
