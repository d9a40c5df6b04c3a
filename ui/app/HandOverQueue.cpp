#include "ui/app/HandOverQueue.h"

#include "app/commands/CommandManager.h"
#include "session/manager/ExportManager.h"
#include "ui/windows/CBfcSheet.h"

namespace Tavrel
{
HandOverQueue::HandOverQueue(Handler handler, BusyCheck busy)
    : m_handler(std::move(handler)),
      m_busy(busy ? std::move(busy) : BusyCheck(&HandOverQueue::isUserInterfaceBusy))
{
}

HandOverQueue::~HandOverQueue()
{
    stopTimer();
    cancelPendingUpdate();
}

void HandOverQueue::add(std::vector<std::string> items)
{
    m_waiting.push_back(std::move(items));
}

void HandOverQueue::deliver()
{
    // A hand-over whose handling raises a box comes back here from the box's
    // loop, as every wake-up does meanwhile: the next one waits until the
    // handling has ended.
    if (m_delivering)
        return;
    const juce::ScopedValueSetter<bool> delivering(m_delivering, true);
    while (!m_waiting.empty())
    {
        if (m_busy())
        {
            if (!isTimerRunning())
                startTimer(kRetryMs);
            return;
        }
        const std::vector<std::string> items = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (m_handler)
            m_handler(items);
    }
    stopTimer();
}

void HandOverQueue::timerCallback()
{
    stopTimer();
    // Handled from a message, not from the timer's call: a box that a
    // hand-over raises runs a modal loop, and inside a timer's call that
    // loop would hold the other timers back (the framework's timer thread
    // waits up to 300 ms for the call to end before it sends them on).
    triggerAsyncUpdate();
}

void HandOverQueue::handleAsyncUpdate()
{
    deliver();
}

bool HandOverQueue::isUserInterfaceBusy()
{
    if (const juce::ModalComponentManager* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
        modal != nullptr && modal->getNumModalComponents() > 0)
        return true;
    if (CBfcSheet::getOpenSheetCount() > 0)
        return true;
    if (const CommandManager* commands = CommandManager::GetStoredInstance(); commands != nullptr && commands->isBusy())
        return true;
    ExportManager* exports = ExportManager::GetStoredInstance();
    return exports != nullptr && exports->getCurrentSessionKind() != 0;
}
} // namespace Tavrel
