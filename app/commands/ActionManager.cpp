#include "app/commands/ActionManager.h"

#include <optional>

#include "app/commands/CommandManager.h"
#include "app/core/CBJXResource.h"
#include "app/host/CTVHost.h"

namespace Tavrel
{
namespace
{
juce::String Text(const char* key)
{
    return CBJXResource::GetString(key);
}

bool IsHoldTimeCommand(juce::CommandID id)
{
    return (id >= kCommandPeakHoldFirst && id <= kCommandPeakHoldLast) ||
           (id >= kCommandClipHoldFirst && id <= kCommandClipHoldLast);
}

// " 0.5 sec", "10.0 sec", or the infinity symbol for no limit.
juce::String HoldTimeText(int ms)
{
    if (ms < 0)
        return Text("Symbol_Infinity");
    return juce::String::formatted("%4.1f ", ms / 1000.0) + Text("Unit_Second");
}

// What decides enabling, read once per question.
struct States
{
    CTVHost::TransportCommandStates transport;
    bool hasListFile = false;
    bool lastSessionExists = false;
    bool insideSong = false;
    bool canCombine = false;
    bool canLink = false;
    bool canUndo = false;
    bool canRedo = false;
    int peakHoldMs = 0;
    int clipHoldMs = 0;
};

States ReadStates(const CTVHost& host)
{
    States s;
    s.transport = host.GetTransportCommandStates();
    s.hasListFile = host.GetSonglistPath().isNotEmpty();
    const juce::String last = host.GetLastSessionPath();
    s.lastSessionExists = last.isNotEmpty() && juce::File::isAbsolutePath(last) && juce::File(last).existsAsFile();
    s.insideSong = host.IsPositionInsideSong();
    s.canCombine = host.CanCombine();
    s.canLink = host.CanLinkChannels();
    if (const CommandManager* commands = CommandManager::GetStoredInstance())
    {
        s.canUndo = commands->canUndo();
        s.canRedo = commands->canRedo();
    }
    s.peakHoldMs = host.GetPeakHoldTime();
    s.clipHoldMs = host.GetClipHoldTime();
    return s;
}

bool IsKnownCommand(juce::CommandID id)
{
    return (id >= kCommandNew && id <= kCommandAbout) || id == kCommandEditShortcutKeys ||
           (id >= kCommandOpenRecentFirst && id <= kCommandOpenRecentLast) || IsHoldTimeCommand(id);
}

constexpr const char* kFileMenu = "Menu_Name_File";
constexpr const char* kEditMenu = "Menu_Name_Edit";
constexpr const char* kControlsMenu = "Menu_Name_Controls";
constexpr const char* kHelpMenu = "Menu_Name_Help";
constexpr const char* kViewMenu = "Menu_Name_View";

const juce::ModifierKeys kCtrl = juce::ModifierKeys::commandModifier;
const juce::ModifierKeys kCtrlShift = kCtrl.withFlags(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kShift = juce::ModifierKeys::shiftModifier;
const juce::ModifierKeys kAlt = juce::ModifierKeys::altModifier;
const juce::ModifierKeys kNoModifier;

// The states read for one question, and what follows from them.
struct CommandContext
{
    CommandContext(const States& read, bool withHost)
        : s(read),
          t(read.transport),
          hostExists(withHost),
          player(withHost && read.transport.playerMode),
          hasSongs(withHost && !read.transport.listEmpty)
    {
    }

    const States& s;
    const CTVHost::TransportCommandStates& t;
    bool hostExists;
    bool player;   // the controller plays (not in session mode)
    bool hasSongs; // the song list is not empty
};

// What one command shows: its name, menu (a string key), flags and states.
struct CommandDescription
{
    juce::String name;
    const char* category = kFileMenu;
    int flags = 0;
    bool enabled = true;
    bool ticked = false;
};

CommandDescription Item(const char* nameKey, const char* category, bool enabled)
{
    CommandDescription description;
    description.name = Text(nameKey);
    description.category = category;
    description.enabled = enabled;
    return description;
}

// The File menu's commands and their keys; nothing for another command.
std::optional<CommandDescription> DescribeFileCommand(juce::CommandID id, const CommandContext& c,
                                                      juce::ApplicationCommandInfo& result)
{
    switch (id)
    {
    case kCommandNew:
        result.addDefaultKeypress('n', kCtrl);
        return Item("Menu_Item_New", kFileMenu, c.player && (c.s.hasListFile || c.hasSongs));
    case kCommandOpen:
        result.addDefaultKeypress('o', kCtrlShift);
        return Item("Menu_Item_Open", kFileMenu, c.player);
    case kCommandOpenAutoSaved:
        result.addDefaultKeypress('r', kCtrl);
        return Item("Menu_Item_OpenAutoSaved", kFileMenu, c.player && c.s.lastSessionExists);
    case kCommandSave:
        result.addDefaultKeypress('s', kCtrl);
        return Item("Menu_Item_Save", kFileMenu, c.hasSongs);
    case kCommandSaveAs:
        result.addDefaultKeypress('s', kCtrlShift);
        return Item("Menu_Item_SaveAs", kFileMenu, c.hasSongs);
    case kCommandAdd:
        result.addDefaultKeypress('o', kCtrl);
        return Item("Menu_Item_Add", kFileMenu, c.player);
    case kCommandOpenFolder:
        result.addDefaultKeypress('o', kAlt);
        return Item("Menu_Item_OpenFolder", kFileMenu, c.player);
    case kCommandRemoveSongs:
        result.addDefaultKeypress(juce::KeyPress::deleteKey, kNoModifier);
        result.addDefaultKeypress(juce::KeyPress::backspaceKey, kNoModifier);
        return Item("Menu_Item_RemoveSongs", kFileMenu, c.t.selectionNotEmpty && c.player);
    case kCommandCropSongs:
        return Item("Menu_Item_CropSongs", kFileMenu, c.t.selectionNotEmpty && c.player);
    default:
        return std::nullopt;
    }
}

// Undo and redo are named after the step they undo or redo.
CommandDescription DescribeUndoRedo(bool undo, const CommandContext& c, juce::ApplicationCommandInfo& result)
{
    const CommandManager* commands = CommandManager::GetStoredInstance();
    CommandDescription description;
    description.name = commands != nullptr ? (undo ? commands->getUndoText() : commands->getRedoText())
                                           : Text(undo ? "Menu_Item_Undo" : "Menu_Item_Redo");
    description.category = kEditMenu;
    description.enabled = (undo ? c.s.canUndo : c.s.canRedo) && c.player;
    result.addDefaultKeypress('z', undo ? kCtrl : kCtrlShift);
    return description;
}

// The Edit menu's commands and their keys; nothing for another command.
std::optional<CommandDescription> DescribeEditCommand(juce::CommandID id, const CommandContext& c,
                                                      juce::ApplicationCommandInfo& result)
{
    switch (id)
    {
    case kCommandUndo:
    case kCommandRedo:
        return DescribeUndoRedo(id == kCommandUndo, c, result);
    case kCommandDivide:
        result.addDefaultKeypress('d', kCtrl);
        return Item("Menu_Item_Divide", kEditMenu, c.s.insideSong);
    case kCommandCombine:
        result.addDefaultKeypress('j', kCtrl);
        return Item("Menu_Item_Combine", kEditMenu, c.s.canCombine);
    case kCommandChannelLink:
        result.addDefaultKeypress('l', kCtrl);
        return Item("Menu_Item_ChannelLink", kEditMenu, c.s.canLink);
    case kCommandSelectPicture:
        return Item("Menu_Item_SelectPicture", kEditMenu, c.player && c.hasSongs);
    case kCommandRemovePicture:
        return Item("Menu_Item_RemovePicture", kEditMenu, c.player && c.hasSongs);
    case kCommandEditShortcutKeys:
        return Item("Menu_Item_EditShortcutKeys", kEditMenu, true);
    default:
        return std::nullopt;
    }
}

// Fast forward and rewind. While paused every auto-repeat of the key steps,
// so only then are key-up and key-down not asked for.
CommandDescription DescribeWinding(bool forward, const CommandContext& c, juce::ApplicationCommandInfo& result)
{
    CommandDescription description = Item(forward ? "Menu_Item_Skip" : "Menu_Item_Rewind", kControlsMenu, c.player);
    if (!c.t.paused)
        description.flags = juce::ApplicationCommandInfo::wantsKeyUpDownCallbacks;
    result.addDefaultKeypress(forward ? juce::KeyPress::rightKey : juce::KeyPress::leftKey, kNoModifier);
    return description;
}

// The Controls menu's commands and their keys; nothing for another command.
std::optional<CommandDescription> DescribeControlsCommand(juce::CommandID id, const CommandContext& c,
                                                          juce::ApplicationCommandInfo& result)
{
    switch (id)
    {
    case kCommandPlayPause: {
        CommandDescription description;
        description.name = Text("Menu_Item_Play") + "/" + Text("Menu_Item_Pause");
        description.category = kControlsMenu;
        description.enabled = c.player && c.hasSongs;
        description.flags = juce::ApplicationCommandInfo::wantsKeyUpDownCallbacks;
        result.addDefaultKeypress(juce::KeyPress::spaceKey, kNoModifier);
        return description;
    }
    case kCommandStop:
        return Item("Menu_Item_Stop", kControlsMenu, c.t.notStoppedWithCurrentSong && c.player);
    case kCommandPlayFrom:
        result.addDefaultKeypress('f', kNoModifier);
        return Item("Menu_Item_PlayFrom", kControlsMenu, c.t.paused && c.player);
    case kCommandPlayTo:
        result.addDefaultKeypress('t', kNoModifier);
        return Item("Menu_Item_PlayTo", kControlsMenu, c.t.paused && c.player);
    case kCommandNextSong:
        result.addDefaultKeypress(juce::KeyPress::rightKey, kCtrl);
        return Item("Menu_Item_NextSong", kControlsMenu, c.player && c.hasSongs && !c.t.atLastSong);
    case kCommandPreviousSong:
        result.addDefaultKeypress(juce::KeyPress::leftKey, kCtrl);
        return Item("Menu_Item_PreviousSong", kControlsMenu, c.player && c.hasSongs && !c.t.atFirstSongStart);
    case kCommandFastForward:
    case kCommandRewind:
        return DescribeWinding(id == kCommandFastForward, c, result);
    case kCommandForward1ms:
        result.addDefaultKeypress(juce::KeyPress::rightKey, kShift);
        return Item("Menu_Item_Skip1ms", kControlsMenu, c.player);
    case kCommandBackward1ms:
        result.addDefaultKeypress(juce::KeyPress::leftKey, kShift);
        return Item("Menu_Item_Rewind1ms", kControlsMenu, c.player);
    case kCommandForward1s:
        result.addDefaultKeypress(juce::KeyPress::rightKey, kAlt);
        return Item("Menu_Item_Skip1s", kControlsMenu, c.player);
    case kCommandBackward1s:
        result.addDefaultKeypress(juce::KeyPress::leftKey, kAlt);
        return Item("Menu_Item_Rewind1s", kControlsMenu, c.player);
    default:
        return std::nullopt;
    }
}

// The Help menu's commands; nothing for another command.
std::optional<CommandDescription> DescribeHelpCommand(juce::CommandID id)
{
    switch (id)
    {
    case kCommandUsersGuide:
        return Item("Menu_Item_UsersGuide", kHelpMenu, true);
    case kCommandAbout:
        return Item("Menu_Item_About", kHelpMenu, true);
    default:
        return std::nullopt;
    }
}

// The numbered commands: the recent song lists (File menu) and the hold
// times of the level meter (View menu). None is offered to the key editor.
CommandDescription DescribeNumberedCommand(juce::CommandID id, const CommandContext& c)
{
    CommandDescription description;
    if (id >= kCommandOpenRecentFirst && id <= kCommandOpenRecentLast)
    {
        description.name =
            Text("Menu_Item_OpenRecent") + juce::String::formatted(" : %2d", id - kCommandOpenRecentFirst + 1);
        description.category = kFileMenu;
        description.enabled = c.player;
    }
    else
    {
        const bool peak = id <= kCommandPeakHoldLast;
        const int value = kHoldTimeTableMs[id - (peak ? kCommandPeakHoldFirst : kCommandClipHoldFirst)];
        description.name = HoldTimeText(value);
        description.category = kViewMenu;
        description.enabled = true;
        description.ticked = c.hostExists && (peak ? c.s.peakHoldMs : c.s.clipHoldMs) == value;
    }
    description.flags = juce::ApplicationCommandInfo::hiddenFromKeyEditor;
    return description;
}

// The description of a known command; its default keys go into result.
CommandDescription DescribeCommand(juce::CommandID id, const CommandContext& c, juce::ApplicationCommandInfo& result)
{
    if (auto description = DescribeFileCommand(id, c, result))
        return *description;
    if (auto description = DescribeEditCommand(id, c, result))
        return *description;
    if (auto description = DescribeControlsCommand(id, c, result))
        return *description;
    if (auto description = DescribeHelpCommand(id))
        return *description;
    return DescribeNumberedCommand(id, c);
}
} // namespace

ActionManager::ActionManager(juce::Component* targetComponent)
    : m_target(targetComponent)
{
}

ActionManager::~ActionManager() = default;

void ActionManager::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    for (juce::CommandID id = kCommandNew; id <= kCommandAbout; ++id)
        commands.add(id);
    for (juce::CommandID id = kCommandOpenRecentFirst; id <= kCommandOpenRecentLast; ++id)
        commands.add(id);
    for (juce::CommandID id = kCommandPeakHoldFirst; id <= kCommandPeakHoldLast; ++id)
        commands.add(id);
    for (juce::CommandID id = kCommandClipHoldFirst; id <= kCommandClipHoldLast; ++id)
        commands.add(id);
}

void ActionManager::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    if (!IsKnownCommand(id))
        return;
    CTVHost* host = CTVHost::GetStoredInstance();
    const States states = host != nullptr ? ReadStates(*host) : States{};
    const CommandContext context{states, host != nullptr};
    const CommandDescription description = DescribeCommand(id, context, result);

    result.setInfo(description.name, description.name, Text(description.category), description.flags);
    result.setTicked(description.ticked);
    const bool blocked = isBlocked(id); // asked whether the command is enabled or not
    result.setActive(description.enabled && !blocked);
}

bool ActionManager::isBlocked(juce::CommandID id) const
{
    for (ActionBlocker* blocker : m_blockers)
        if (blocker->isActionBlocked(id))
            return true;
    return false;
}

void ActionManager::addActionBlocker(ActionBlocker* blocker)
{
    if (blocker != nullptr && std::find(m_blockers.begin(), m_blockers.end(), blocker) == m_blockers.end())
        m_blockers.push_back(blocker);
}

void ActionManager::removeActionBlocker(ActionBlocker* blocker)
{
    std::erase(m_blockers, blocker);
}

void ActionManager::releaseHeldKeys()
{
    // Raised only while this program is the active one: a focus change
    // towards another program must not pull the main window over it.
    if (m_target != nullptr && m_target->isShowing() && juce::Process::isForegroundProcess())
        m_target->toFront(false);
    if (CommandManager* commands = CommandManager::GetStoredInstance())
        commands->getKeyMappings()->keyStateChanged(false, m_target);
}

void ActionManager::registerWindingCommandsAgain(juce::ApplicationCommandManager& commands)
{
    juce::KeyPressMappingSet* mappings = commands.getKeyMappings();
    for (const juce::CommandID id : {kCommandFastForward, kCommandRewind})
    {
        const juce::Array<juce::KeyPress> keys = mappings->getKeyPressesAssignedToCommand(id);
        const bool wasRegistered = commands.getCommandForID(id) != nullptr;
        juce::ApplicationCommandInfo info(id);
        getCommandInfo(id, info);
        commands.removeCommand(id);
        commands.registerCommand(info);
        // Registering puts the default keys back; the user's own stay.
        if (wasRegistered)
        {
            mappings->clearAllKeyPresses(id);
            for (const juce::KeyPress& k : keys)
                mappings->addKeyPress(id, k);
        }
    }
}
} // namespace Tavrel
