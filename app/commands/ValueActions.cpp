/*
 * Makes value changes of songs into undo steps. CTVActionChangeValue swaps one control value of
 * one song, and SelectionRetriever captures the selection and restores it. changeSelectedValues
 * opens a named transaction with a retriever and then adds one value action per selected row. A
 * single undo therefore reverts every row, with the retriever undone last, bringing back the
 * selection from before the change.
 */
#include "app/commands/ValueActions.h"

#include "app/commands/CommandManager.h"
#include "app/core/CBJXResource.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"

using Tavrel::TrackInfo;

namespace
{
// The number of control targets, 0 to 6, which is also the size of the key table below.
constexpr int kTargetCount = 7;
} // namespace

CTVActionChangeValue::CTVActionChangeValue(CTVHost* controller)
    : m_controller(controller)
{
}

void CTVActionChangeValue::setFloatValue(int row, int target, float value)
{
    m_row = row;
    m_target = target;
    m_floatValue = value;
}

void CTVActionChangeValue::setIntValue(int row, int target, int value)
{
    m_row = row;
    m_target = target;
    m_intValue = value;
}

bool CTVActionChangeValue::perform()
{
    // Every target outside 0..6 is refused: the record ignores them, and an
    // action that changes nothing must not become an undo step.
    if (m_controller == nullptr || m_target < 0 || m_target >= kTargetCount)
        return false;
    TrackInfo* record = m_controller->GetTrack(m_row);
    if (record == nullptr)
        return false;
    if (IsFloatTarget(m_target))
    {
        const float old = record->getFloatControl(m_target);
        record->setFloatControl(m_target, m_floatValue);
        // The action now stores the song's old value, so the next perform, whether undo or redo,
        // swaps back. For example, with gain 0 set to 3, the action stores 0; undo sets 0 and
        // stores 3.
        m_floatValue = old;
    }
    else
    {
        const int old = record->getIntControl(m_target);
        record->setIntControl(m_target, m_intValue);
        m_intValue = old;
    }
    return true;
}

juce::String CTVActionChangeValue::GetTargetKey(int target)
{
    static const char* const kKeys[kTargetCount] = {
        "ChangeTarget_Gain",        "ChangeTarget_FadeInType", "ChangeTarget_FadeInTime", "ChangeTarget_FadeOutType",
        "ChangeTarget_FadeOutTime", "ChangeTarget_DcCut",      "ChangeTarget_Balance",
    };
    return target >= 0 && target < kTargetCount ? juce::String(kKeys[target]) : juce::String();
}

namespace Tavrel
{
SelectionRetriever::SelectionRetriever(CTVHost* controller)
    : m_controller(controller)
{
}

SelectionRetriever::SelectionRetriever(CTVHost* controller, const juce::Array<int>& rows)
    : m_controller(controller),
      m_captured(true),
      m_rows(rows)
{
}

bool SelectionRetriever::perform()
{
    // The capture happens once, so a redo keeps the rows from the first perform, and a retriever
    // built with rows never reads the controller.
    if ((m_alwaysCapture || !m_captured) && m_controller != nullptr)
    {
        m_rows.clearQuick();
        const juce::SparseSet<int>& selection = m_controller->GetSelection();
        for (int i = 0; i < selection.size(); ++i)
            m_rows.add(selection[i]);
    }
    m_captured = true;
    return true;
}

bool SelectionRetriever::undo()
{
    // With no controller there is nothing to restore, but the step still counts as undone.
    if (m_controller == nullptr)
        return true;
    juce::SparseSet<int> rows;
    // Each row becomes its own one-row range.
    for (int row : m_rows)
        rows.addRange({row, row + 1});
    m_controller->SetSelection(rows, 0);
    return true;
}

bool changeSelectedValues(CommandManager& commands, CTVHost& controller, int target, float value)
{
    const juce::String key = CTVActionChangeValue::GetTargetKey(target);
    if (key.isEmpty())
        return false;
    const juce::String name = CBJXResource::GetString("Action_Change").replace("%1", CBJXResource::GetString(key));
    // The selection is copied by value, so the loop walks the rows as they were when the step
    // began.
    const juce::SparseSet<int> selection = controller.GetSelection();
    // An empty selection makes no step, and a refused retriever, for instance while the manager is
    // busy, leaves every value unchanged.
    if (selection.isEmpty() || !commands.performUndoable(new SelectionRetriever(&controller), true, name))
        return false;
    bool changed = false;
    for (int i = 0; i < selection.size(); ++i)
    {
        auto* action = new CTVActionChangeValue(&controller);
        if (CTVActionChangeValue::IsFloatTarget(target))
            action->setFloatValue(selection[i], target, value);
        else
            action->setIntValue(selection[i], target, static_cast<int>(value));
        // Each value action joins the open transaction. A refused one is deleted by the manager,
        // and the remaining rows are still changed.
        changed = commands.performUndoable(action, false, {}) || changed;
    }
    return changed;
}
} // namespace Tavrel
