#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <span>

#include "app/commands/CommandIds.h"
#include "app/host/CTVHost.h"

namespace Tavrel
{
// What decides the enabled and ticked states of the commands, read from the
// controller once per question: nothing is cached between questions.
struct CommandStates
{
    CTVHost::TransportCommandStates transport;
    bool hostExists = false;
    bool player = false;   // the controller plays (not in session mode)
    bool hasSongs = false; // the song list is not empty
    bool hasListFile = false;
    bool lastSessionExists = false;
    bool insideSong = false;
    bool canCombine = false;
    bool canLink = false;
    bool canUndo = false;
    bool canRedo = false;
    int peakHoldMs = 0;
    int clipHoldMs = 0;
    // The export manager's running kind (0 none, 1 export, 2 burn, 3 erase);
    // filled by the target that can see the sessions.
    int sessionKind = 0;
};

// The states of a controller; all false without one.
CommandStates readCommandStates(const CTVHost* host);

// One default key press: a key code and the framework's modifier flags.
struct CommandKey
{
    int keyCode = 0;
    int modifiers = 0;
};

// One command, the only place it is described: what the framework shows of
// it (name, menu, default keys, flags, enabled and ticked states) and what it
// does. Each command target keeps a table of these beside its handlers and
// answers the framework's questions by walking it (below); menus and buttons
// name the commands by their ids. Message thread.
struct CommandEntry
{
    using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

    juce::CommandID id = 0;
    // The last id of a numbered family that runs from `id`; 0 for one command.
    juce::CommandID lastId = 0;
    // The UI string key of the name, or, where the name is made when asked
    // (undo's step, a family member's number), `name`.
    const char* nameKey = nullptr;
    juce::String (*name)(juce::CommandID id, const CommandStates& states) = nullptr;
    // The UI string key of the menu name (the key editor's category).
    const char* category = nullptr;
    std::array<CommandKey, 2> keys{};
    // The framework's command flags; `flagsNow`, when set, gives them instead.
    int flags = 0;
    int (*flagsNow)(const CommandStates& states) = nullptr;
    // Null: always enabled, never ticked.
    bool (*enabled)(const CommandStates& states) = nullptr;
    bool (*ticked)(juce::CommandID id, const CommandStates& states) = nullptr;
    // Carries the command out on its target; the framework's result.
    bool (*perform)(juce::ApplicationCommandTarget& target, const Invocation& info) = nullptr;
    // Listed by this table's target (getAllCommands). A command described
    // here and listed by another target is not.
    bool listed = true;

    bool covers(juce::CommandID commandId) const
    {
        return commandId == id || (lastId != 0 && commandId >= id && commandId <= lastId);
    }
};

using CommandTable = std::span<const CommandEntry>;

// What the entries are written with: the menus (UI string keys of their
// names, the key editor's categories) and the modifiers of default keys.
namespace CommandParts
{
inline constexpr const char* kFileMenu = "Menu_Name_File";
inline constexpr const char* kEditMenu = "Menu_Name_Edit";
inline constexpr const char* kViewMenu = "Menu_Name_View";
inline constexpr const char* kControlsMenu = "Menu_Name_Controls";
inline constexpr const char* kHelpMenu = "Menu_Name_Help";

inline constexpr int kCtrl = juce::ModifierKeys::commandModifier;
inline constexpr int kShift = juce::ModifierKeys::shiftModifier;
inline constexpr int kAlt = juce::ModifierKeys::altModifier;
inline constexpr int kCtrlShift = kCtrl | kShift;
inline constexpr int kCtrlAlt = kCtrl | kAlt;
} // namespace CommandParts

// The entry that covers the id; null when the table has none.
const CommandEntry* findCommand(CommandTable table, juce::CommandID id);
// Appends the ids of the listed entries, families member by member, in the
// table's order.
void listCommands(CommandTable table, juce::Array<juce::CommandID>& ids);
// Fills the framework's info for one id of the entry: name (also as the
// description), category, flags, default keys, ticked and enabled. A target
// that holds a command back disables it afterwards.
void describeCommand(const CommandEntry& entry, juce::CommandID id, const CommandStates& states,
                     juce::ApplicationCommandInfo& result);
} // namespace Tavrel
