/*
 * Answers the framework's questions about a table of command entries. readCommandStates gathers
 * the controller's and the command manager's states once, and findCommand finds the entry that
 * covers an id. listCommands expands the listed entries, families included, into ids, and
 * describeCommand turns one entry and those states into the framework's command info.
 */
#include "app/commands/CommandTable.h"

#include "app/commands/CommandManager.h"
#include "app/core/CBJXResource.h"

namespace Tavrel
{
CommandStates readCommandStates(const CTVHost* host)
{
    CommandStates s;
    if (host == nullptr)
        return s;
    s.transport = host->GetTransportCommandStates();
    s.hostExists = true;
    s.player = s.transport.playerMode;
    s.hasSongs = !s.transport.listEmpty;
    s.hasListFile = host->GetSonglistPath().isNotEmpty();
    const juce::String last = host->GetLastSessionPath();
    // A last session counts only when its path is absolute and names an existing file, so a
    // relative path counts as absent.
    s.lastSessionExists = last.isNotEmpty() && juce::File::isAbsolutePath(last) && juce::File(last).existsAsFile();
    s.insideSong = host->IsPositionInsideSong();
    s.canCombine = host->CanCombine();
    s.canLink = host->CanLinkChannels();
    // Undo and redo stay false while no command manager instance is stored.
    if (const CommandManager* commands = CommandManager::GetStoredInstance())
    {
        s.canUndo = commands->canUndo();
        s.canRedo = commands->canRedo();
    }
    s.peakHoldMs = host->GetPeakHoldTime();
    s.clipHoldMs = host->GetClipHoldTime();
    return s;
}

const CommandEntry* findCommand(CommandTable table, juce::CommandID id)
{
    for (const CommandEntry& entry : table)
        if (entry.covers(id))
            return &entry;
    return nullptr;
}

void listCommands(CommandTable table, juce::Array<juce::CommandID>& ids)
{
    for (const CommandEntry& entry : table)
    {
        if (!entry.listed)
            continue;
        // A single command has lastId 0 and adds only its own id, while a family from 100 to 103
        // adds four ids.
        const juce::CommandID last = entry.lastId != 0 ? entry.lastId : entry.id;
        for (juce::CommandID id = entry.id; id <= last; ++id)
            ids.add(id);
    }
}

void describeCommand(const CommandEntry& entry, juce::CommandID id, const CommandStates& states,
                     juce::ApplicationCommandInfo& result)
{
    // A name function takes precedence over the key, so family members and undo's step get names
    // made when asked.
    const juce::String name = entry.name != nullptr ? entry.name(id, states) : CBJXResource::GetString(entry.nameKey);
    const int flags = entry.flagsNow != nullptr ? entry.flagsNow(states) : entry.flags;
    result.setInfo(name, name, CBJXResource::GetString(entry.category), flags);
    for (const CommandKey& key : entry.keys)
        if (key.keyCode != 0)
            result.addDefaultKeypress(key.keyCode, juce::ModifierKeys(key.modifiers));
    // A null ticked callback means unticked, and a null enabled callback means active.
    result.setTicked(entry.ticked != nullptr && entry.ticked(id, states));
    result.setActive(entry.enabled == nullptr || entry.enabled(states));
}
} // namespace Tavrel
