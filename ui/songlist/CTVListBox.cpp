/*
 * The list box acts as its own list model and keeps no song data of its own: the row count comes
 * from the host, and each visible row is a CTVListItem bound to its row index. Row drags and file
 * drags share one path: the move callbacks feed dragMovedTo, which records the pointer, starts or
 * stops the edge-scroll timer and recomputes the insertion index and the after-flag. A drop turns
 * that index into an undoable PermutateAction or AddSongAction, and dragEnded then resets the
 * index to -1. SongNameFocusTraverser moves Tab focus from one row's name label to the next.
 */
#include "ui/songlist/CTVListBox.h"

#include "app/commands/ActionManagerCommand.h"
#include "app/commands/CommandManager.h"
#include "app/commands/SongListActions.h"
#include "app/core/CBJXResource.h"
#include "app/core/CTVResourceManager.h"
#include "app/host/CTVHost.h"
#include "ui/songlist/CTVListItem.h"

CTVListBox::CTVListBox(const juce::String& name, CTVHost& host)
    : CBfcCtrlListBox(name),
      m_host(host)
{
    setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setRowHeight(kRowHeight);
    // Horizontal scrolling moves 20 px per step; vertical scrolling moves one row per step.
    getViewport()->setSingleStepSizes(20, kRowHeight);
    // Asks the model for its row count and builds the visible row components.
    updateContent();
    setWantsKeyboardFocus(false);
    // The rows' name labels take the focus.
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
}

CTVListBox::~CTVListBox()
{
    stopTimer();
}

int CTVListBox::getNumRows()
{
    return m_host.GetTrackCount();
}

CTVListItem* CTVListBox::getItemForRow(int row) const
{
    return dynamic_cast<CTVListItem*>(getComponentForRowNumber(row));
}

bool CTVListBox::isDragInProgress()
{
    // Covers both kinds of drag: the framework's drag-and-drop, started by this list as the
    // container, and an outside file drag flagged by fileDragEnter.
    return isDragAndDropActive() || m_fileDrag;
}

void CTVListBox::paintListBoxItem(int row, juce::Graphics& g, int, int height, bool)
{
    // The fill and the separator use kRowDrawWidth; the width argument is ignored.
    if (isRowSelected(row))
    {
        g.setColour(juce::Colour(kSelectedColour));
        g.fillRect(0, 0, kRowDrawWidth, height);
    }
    g.setColour(juce::Colour(kRowLineColour));
    g.drawLine(0.0f, static_cast<float>(height), static_cast<float>(kRowDrawWidth), static_cast<float>(height), 2.0f);

    // The speaker image holds two frames stacked vertically. The top half is shown while the
    // transport is not playing and the bottom half while it plays; for a 20 px image, half is 10
    // and playing draws source rows 10 to 20.
    if (m_host.GetMode() == CTVHost::kPlayerMode && m_host.GetCurrentIndexForMode(CTVHost::kPlayerMode) == row)
    {
        if (const CTVResourceManager* resources = CTVResourceManager::GetStoredInstance())
        {
            const juce::Image speaker = resources->GetImage("TinySpeaker");
            const int half = speaker.getHeight() / 2;
            const int top = m_host.GetTransportState() == CTVHost::kPlaying ? half : 0;
            g.drawImage(speaker, 1, 7, speaker.getWidth(), half, 0, top, speaker.getWidth(), half);
        }
    }

    // The insertion mark is a line at the bottom of the row before the index when inserting after,
    // otherwise at the top of the indexed row. With index 3, it is at the top of row 3, or at the
    // bottom of row 2 when m_insertAfter is set. A y of -1 means no mark on this row.
    if (isDragInProgress() && m_insertionIndex >= 0)
    {
        float y = -1.0f;
        if (m_insertAfter && row == m_insertionIndex - 1)
            y = static_cast<float>(height - 2);
        else if (!m_insertAfter && row == m_insertionIndex)
            y = 1.0f;
        if (y >= 0.0f)
        {
            g.setColour(juce::Colour(kInsertMarkColour));
            g.drawLine(0.0f, y, static_cast<float>(kRowDrawWidth), y, 3.0f);
        }
    }
}

juce::Component* CTVListBox::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    // An existing component is reused only when it is a CTVListItem; anything else, including
    // null, is deleted and replaced. The list box owns the returned component.
    auto* item = dynamic_cast<CTVListItem*>(existing);
    if (item == nullptr)
    {
        delete existing;
        item = new CTVListItem(m_host, *this);
    }
    LabelWithInlineEditor& name = item->getLabel(CTVListItem::kNameLabel);
    // An open name editor of this same row is closed before rebinding. For a recycled component
    // moving to another row, refresh hides the editor through textChanged instead.
    if (item->getRow() == row && name.isBeingEdited())
        name.hideEditor(false);
    item->bind(row);
    const juce::MessageManagerLock lock;
    item->repaint();
    return item;
}

void CTVListBox::backgroundClicked(const juce::MouseEvent&)
{
    const juce::Component* parent = getParentComponent();
    // A click on empty space clears the selection only while both the list and its parent are
    // enabled.
    if (isEnabled() && (parent == nullptr || parent->isEnabled()))
        deselectAllRows();
}

void CTVListBox::showSelection(const juce::SparseSet<int>& rows)
{
    // The flag stays set until the function returns, so selectedRowsChanged returns early if it is
    // reached during the copy.
    const juce::ScopedValueSetter<bool> copying(m_copyingSelection, true);
    setSelectedRows(rows, juce::dontSendNotification);
}

void CTVListBox::selectedRowsChanged(int lastRowSelected)
{
    if (m_copyingSelection)
        return;
    // Only user changes reach the listener. Afterwards, if the focus was inside the list in player
    // mode, it follows the last selected row's name label; off-screen rows have no item and are
    // skipped.
    if (CBfcComponentListener* listener = getListener())
        listener->selectedRowsChanged(this, lastRowSelected);
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && isParentOf(focused) && m_host.GetMode() == CTVHost::kPlayerMode)
        if (CTVListItem* item = getItemForRow(lastRowSelected))
            item->getLabel(CTVListItem::kNameLabel).grabKeyboardFocus();
}

void CTVListBox::deleteKeyPressed(int)
{
    // The row argument is unused; Delete goes through the remove-songs command instead.
    if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
        commands->invokeDirectly(Tavrel::kCommandRemoveSongs, false);
}

void CTVListBox::returnKeyPressed(int lastRowSelected)
{
    if (m_host.GetMode() != CTVHost::kPlayerMode || !m_host.IsValidTrackIndex(lastRowSelected))
        return;
    // Ctrl+Return renames instead of playing.
    if (juce::ModifierKeys::currentModifiers.isCtrlDown())
    {
        editSelectedName();
        return;
    }
    // The host's selection is narrowed to the one row, for example {4} for row 4, and playback
    // starts only if making it current succeeds.
    juce::SparseSet<int> only;
    only.addRange({lastRowSelected, lastRowSelected + 1});
    m_host.SetSelection(only, 0);
    if (m_host.SetCurrentTrack(lastRowSelected, true, false))
        m_host.SetTransportState(CTVHost::kPlaying);
}

void CTVListBox::editSelectedName()
{
    if (m_host.GetMode() != CTVHost::kPlayerMode || getNumSelectedRows() == 0)
        return;
    const int row = getLastRowSelected();
    // Scrolling first gives the row a component; getItemForRow returns null for off-screen rows.
    scrollToEnsureRowIsOnscreen(row);
    if (CTVListItem* item = getItemForRow(row))
        item->editName();
}

std::unique_ptr<juce::ComponentTraverser> CTVListBox::createKeyboardFocusTraverser()
{
    return std::make_unique<SongNameFocusTraverser>(*this);
}

void CTVListBox::computeInsertionIndex(int x, int y)
{
    int row = -1;
    // The unsigned cast folds x < 0 and x >= width into one test: x = -3 becomes a huge value and
    // fails.
    if (static_cast<unsigned>(x) < static_cast<unsigned>(getWidth()))
    {
        // The content offset is added before dividing. With view position 48 and y 30, the row is
        // 78 / 24 = 3; a y past the last row gives -1.
        row = (getViewport()->getViewPositionY() + y) / getRowHeight();
        if (row >= getNumRows())
            row = -1;
    }
    m_insertionIndex = row;
    m_insertAfter = false;
    // A pointer outside the list horizontally or below the rows appends: the index becomes the
    // song count, with the mark after the last row.
    if (row == -1)
    {
        m_insertionIndex = getNumRows();
        m_insertAfter = true;
    }
    else if (y > getHeight() - kInsertAfterEdge)
    {
        m_insertionIndex = row + 1;
        m_insertAfter = true;
    }
}

void CTVListBox::dragMovedTo(int x, int y)
{
    m_lastDragX = x;
    m_lastDragY = y;
    // The scroll zones are kScrollEdge px deep at the bottom and top. The timer is started only
    // when it is idle, so steady movement does not restart its interval, and leaving the zones
    // stops it.
    if (y > getHeight() - kScrollEdge)
    {
        m_scrollUp = false;
        if (!isTimerRunning())
            startTimer(kScrollIntervalMs);
    }
    else if (y < kScrollEdge)
    {
        m_scrollUp = true;
        if (!isTimerRunning())
            startTimer(kScrollIntervalMs);
    }
    else
    {
        stopTimer();
    }
    computeInsertionIndex(x, y);
    const juce::MessageManagerLock lock;
    repaint();
}

void CTVListBox::dragEnded()
{
    stopTimer();
    m_insertionIndex = -1;
    const juce::MessageManagerLock lock;
    repaint();
}

void CTVListBox::timerCallback()
{
    const int position = getViewport()->getViewPositionY();
    if (m_scrollUp)
    {
        // Scrolling up reveals the row above the one near the top. With position 96, r = 101 / 24
        // = 4, so row 3 is shown; at row 0 nothing scrolls.
        const int r = (position + kScrollEdge) / getRowHeight();
        if (r - 1 >= 0)
            scrollToEnsureRowIsOnscreen(r - 1);
    }
    else
    {
        // Scrolling down reveals the row below the one at the bottom edge. With position 96 and
        // height 240, r = 331 / 24 = 13, so row 14 is shown.
        const int r = (position + getHeight() - kScrollEdge) / getRowHeight();
        scrollToEnsureRowIsOnscreen(r + 1);
    }
    // The content moved under a still pointer, so the target is recomputed from the last pointer
    // position.
    computeInsertionIndex(m_lastDragX, m_lastDragY);
    repaint();
}

void CTVListBox::itemDragMove(const SourceDetails& details)
{
    dragMovedTo(details.localPosition.x, details.localPosition.y);
}

void CTVListBox::itemDragExit(const SourceDetails&)
{
    dragEnded();
}

void CTVListBox::itemDropped(const SourceDetails& details)
{
    stopTimer();
    computeInsertionIndex(details.localPosition.x, details.localPosition.y);
    juce::StringArray tokens;
    // The description lists row indices separated by spaces, as built by
    // CTVListItem::mouseDragHook. Each index becomes a one-row range, and adjacent rows merge into
    // one range.
    tokens.addTokens(details.description.toString(), " \n\r\t", "\"");
    juce::SparseSet<int> rows;
    for (const juce::String& token : tokens)
        if (token.isNotEmpty())
        {
            const int row = token.getIntValue();
            rows.addRange({row, row + 1});
        }
    // A single block dropped inside or at either end of itself keeps the order. For rows 3–5 the
    // range is [3,6), so indexes 3 to 6 do nothing and 7 moves the block.
    const juce::Range<int> first = rows.getNumRanges() > 0 ? rows.getRange(0) : juce::Range<int>();
    const bool inPlace =
        rows.getNumRanges() == 1 && first.getStart() <= m_insertionIndex && m_insertionIndex <= first.getEnd();
    // While busy the command manager beeps; a failing action leaves the list as it was.
    if (!rows.isEmpty() && !inPlace)
        if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
            (void)commands->performUndoable(new Tavrel::PermutateAction(m_host, rows, m_insertionIndex), true,
                                            CBJXResource::GetString("Action_RearrangeSongs"));
    dragEnded();
}

bool CTVListBox::isInterestedInFileDrag(const juce::StringArray&)
{
    // Files are accepted only in player mode and only when the list already has songs.
    return m_host.GetMode() == CTVHost::kPlayerMode && m_host.GetTrackCount() > 0;
}

void CTVListBox::fileDragEnter(const juce::StringArray&, int, int)
{
    m_fileDrag = true;
}

void CTVListBox::fileDragMove(const juce::StringArray&, int x, int y)
{
    dragMovedTo(x, y);
}

void CTVListBox::fileDragExit(const juce::StringArray&)
{
    dragEnded();
    m_fileDrag = false;
}

void CTVListBox::filesDropped(const juce::StringArray& files, int x, int y)
{
    stopTimer();
    m_fileDrag = false;
    // The files are inserted before the index found at the drop point; an empty area appends them.
    computeInsertionIndex(x, y);
    // While busy the command manager beeps; a failing action leaves the list as it was.
    if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
        (void)commands->performUndoable(new Tavrel::AddSongAction(m_host, files, m_insertionIndex), true,
                                        CBJXResource::GetString("Action_AddAudioFiles"));
    dragEnded();
}

SongNameFocusTraverser::SongNameFocusTraverser(CTVListBox& listBox)
    : m_listBox(listBox)
{
}

juce::Component* SongNameFocusTraverser::step(juce::Component* current, int delta)
{
    // The current component may be the name label or a component inside it; either way, the
    // enclosing row is found.
    auto* item = dynamic_cast<CTVListItem*>(current);
    if (item == nullptr && current != nullptr)
        item = current->findParentComponentOfClass<CTVListItem>();
    if (item == nullptr)
        return nullptr;
    const int rows = m_listBox.getNumRows();
    if (rows <= 0)
        return nullptr;
    // The target is clamped, so Tab on the last row stays on the last row and Shift+Tab on row 0
    // stays on row 0.
    const int target = juce::jlimit(0, rows - 1, item->getRow() + delta);
    // Scrolling first gives the target row a component to return.
    m_listBox.scrollToEnsureRowIsOnscreen(target);
    if (CTVListItem* next = m_listBox.getItemForRow(target))
        return &next->getLabel(CTVListItem::kNameLabel);
    return nullptr;
}

juce::Component* SongNameFocusTraverser::getNextComponent(juce::Component* current)
{
    auto* item = current != nullptr ? current->findParentComponentOfClass<CTVListItem>() : nullptr;
    // Components outside any row keep the framework's normal focus order.
    if (item == nullptr && dynamic_cast<CTVListItem*>(current) == nullptr)
        return juce::KeyboardFocusTraverser::getNextComponent(current);
    return step(current, 1);
}

juce::Component* SongNameFocusTraverser::getPreviousComponent(juce::Component* current)
{
    auto* item = current != nullptr ? current->findParentComponentOfClass<CTVListItem>() : nullptr;
    if (item == nullptr && dynamic_cast<CTVListItem*>(current) == nullptr)
        return juce::KeyboardFocusTraverser::getPreviousComponent(current);
    return step(current, -1);
}
