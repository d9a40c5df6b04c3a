/*
 * Implements the command target by looking each command id up in the static command table and
 * handing naming, state and performing to the matching entry. The controller's states are read
 * again on every query, so menus and key mappings always see the present state. Action blockers
 * added here can disable any command on top of the entry's own enabled test. It also releases held
 * keys after a focus change, and registers fast forward and rewind again so that their key-up/down
 * flag follows the transport.
 */
#include "app/commands/ActionManager.h"

#include "app/commands/CommandManager.h"
#include "app/host/CTVHost.h"

namespace Tavrel
{
ActionManager::ActionManager(juce::Component* targetComponent)
    : m_target(targetComponent)
{
}

ActionManager::~ActionManager() = default;

const CommandEntry* ActionManager::findCommandEntry(juce::CommandID id)
{
    return findCommand(commandTable(), id);
}

void ActionManager::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    listCommands(commandTable(), commands);
}

void ActionManager::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    const CommandEntry* entry = findCommand(commandTable(), id);
    if (entry == nullptr)
        return;
    // The entry fills in the name, flags, keys and enabled or ticked state from the states read
    // now. The blocker check comes after it, so a blocker wins over an entry that reports itself
    // enabled.
    describeCommand(*entry, id, readCommandStates(CTVHost::GetStoredInstance()), result);
    if (isBlocked(id))
        result.setActive(false);
}

bool ActionManager::perform(const InvocationInfo& info)
{
    const CommandEntry* entry = findCommand(commandTable(), info.commandID);
    // With no controller the framework hears false, and no handler runs; the handlers dereference
    // the controller without checking it.
    if (entry == nullptr || CTVHost::GetStoredInstance() == nullptr)
        return false;
    return entry->perform(*this, info);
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
    // A null blocker or one already listed is ignored, so one remove call always takes a blocker
    // out.
    if (blocker != nullptr && std::find(m_blockers.begin(), m_blockers.end(), blocker) == m_blockers.end())
        m_blockers.push_back(blocker);
}

void ActionManager::removeActionBlocker(ActionBlocker* blocker)
{
    // Removing a blocker that was never added leaves the list as it was.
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
        // The keys are copied before the command is removed, because registering it again resets
        // them to the defaults.
        const juce::Array<juce::KeyPress> keys = mappings->getKeyPressesAssignedToCommand(id);
        // On the first registration there are no user keys to keep, so the default keys are left
        // in place.
        const bool wasRegistered = commands.getCommandForID(id) != nullptr;
        juce::ApplicationCommandInfo info(id);
        // The info is read now, so its flags follow the present transport state: no key-up/down
        // while paused.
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
