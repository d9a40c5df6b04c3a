/*
 * A row component owns one inline-editable label per column plus a hidden export icon, and acts as
 * the listener of all of them, so the labels' mouse and key events arrive in its hook methods.
 * bind attaches the item to a row: it drops the previous track-info registration, fills the labels
 * and registers for the new row, after which textChanged and dataSpecChanged keep the texts
 * current. A press adjusts the list box's selection and records whether the row was the only one
 * selected. A long or far drag starts a drag of the selected row indices, which
 * CTVListBox::itemDropped parses. A release opens the menu or arms the rename timer, whose
 * callback opens the name editor, and Return in that editor commits the rename as an undoable
 * action.
 */
#include "ui/songlist/CTVListItem.h"

#include <iterator>

#include "app/commands/CommandIds.h"
#include "app/commands/CommandManager.h"
#include "app/commands/SongListActions.h"
#include "app/core/CBJXResource.h"
#include "app/core/CTVResourceManager.h"
#include "app/core/TextFormatting.h"
#include "app/core/UiServices.h"
#include "app/host/CTVHost.h"
#include "resources/images/SongListColumns.h"
#include "session/manager/ExportManager.h"
#include "session/manager/ExportSession.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/songlist/CTVListBox.h"

namespace
{
// The labels' justification, in column order; their places are the columns'.
const juce::Justification kLabelJustification[] = {
    juce::Justification::centredRight,
    juce::Justification::centredLeft,
    juce::Justification::centredRight,
    juce::Justification::centredLeft,
};
// Adding a column without a matching justification fails at compile time.
static_assert(std::size(kLabelJustification) == qm::images::kSongListColumnCount, "a justification per column");
constexpr int kLabelY = 1;
constexpr int kLabelHeight = 22;
// The commands of the row menu after "Play <name>".
constexpr juce::CommandID kMenuCommands[] = {
    Tavrel::kCommandSelectAll, Tavrel::kCommandInvertSelection, Tavrel::kCommandRemoveSongs, Tavrel::kCommandCropSongs,
    Tavrel::kCommandCombine,   Tavrel::kCommandChannelLink,     Tavrel::kCommandBatchEdit,   Tavrel::kCommandFileInfo};
// menuItemChosen acts only on this id; the other menu items carry command IDs.
constexpr int kPlayThisSongItem = 1;
// A drag starts after a 500 ms hold or more than 10 px of vertical movement. A pending rename
// survives horizontal jitter of under 4 px.
constexpr int kDragDelayMs = 500;
constexpr int kDragDistance = 10;
constexpr int kRenameSlack = 4;
} // namespace

CTVListItem::CTVListItem(CTVHost& host, CTVListBox& listBox)
    : juce::Component("ListItem"),
      m_host(host),
      m_listBox(listBox)
{
    setSize(300, 25);
    for (int i = 0; i < qm::images::kSongListColumnCount; ++i)
    {
        auto label = std::make_unique<LabelWithInlineEditor>("Label", juce::String());
        // The id is the column index, and the item listens to every label, so each hook gets the
        // label itself as c.
        label->setGroup(0);
        label->setId(i);
        label->setListener(this);
        // Each label takes its column's text span and sits 1 px down, 22 px tall, inside the 24 px
        // row.
        label->setBounds(qm::images::songListColumnTextLeft(i), kLabelY, qm::images::songListColumnTextWidth(i),
                         kLabelHeight);
        label->setJustificationType(kLabelJustification[i]);
        label->setColour(juce::Label::textColourId, juce::Colours::black);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
        label->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFFB5D5FF));
        label->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        label->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
        if (i == kNameLabel)
        {
            // Only the rename paths open the name's editor; leaving it by
            // moving the focus renames nothing.
            label->setEditable(false, false, true);
            label->setWantsKeyboardFocus(true);
            label->setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
            if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
                look->setLabelFontKind(*label, 1);
        }
        else
        {
            // The other three columns use plain Arial at the label's current font height.
            label->setFont(juce::Font("Arial", label->getFont().getHeight(), juce::Font::plain));
        }
        addAndMakeVisible(*label);
        m_labels[static_cast<size_t>(i)] = std::move(label);
    }
    m_icon.setName("Icon");
    if (const CTVResourceManager* resources = CTVResourceManager::GetStoredInstance())
        m_icon.setImage(resources->GetImage("ConvertingAnimation"), 6);
    m_icon.setTopLeftPosition(4, 7);
    // The icon stays hidden until updateIcon decides to show it.
    m_icon.setGroup(1);
    m_icon.setId(0);
    m_icon.setListener(this);
    addChildComponent(m_icon);
}

CTVListItem::~CTVListItem()
{
    stopTimer();
    // Drops the host registration for this row, the same step bind takes before rebinding.
    m_host.RemoveTrackInfoListenerEntries(this);
}

void CTVListItem::bind(int row)
{
    // The old row's registration goes before the row changes, so the item follows one row at a
    // time.
    m_host.RemoveTrackInfoListenerEntries(this);
    m_row = row;
    refresh();
    // An invalid row, such as -1, changes no text, because refresh finds no song, and registers
    // nothing.
    if (m_host.IsValidTrackIndex(row))
        m_host.AddTrackInfoListenerEntry(this, row);
}

void CTVListItem::refresh()
{
    Tavrel::TrackInfo* song = m_host.GetTrack(m_row);
    if (song == nullptr)
        return;
    textChanged(song, Tavrel::TrackInfo::kSongName);
    dataSpecChanged(song);
    // Numbers are one-based: row 0 shows "1".
    getLabel(kNumberLabel).setText(juce::String(m_row + 1), juce::dontSendNotification);
    updateIcon();
}

void CTVListItem::updateIcon()
{
    Tavrel::ExportManager* exports = Tavrel::ExportManager::GetStoredInstance();
    Tavrel::ExportSession* session = exports != nullptr ? exports->getStoredSession() : nullptr;
    // In session mode, a row in the stored export session shows the icon, animated only while it
    // is the session's current row and converting. Other session-mode rows hide it. Outside
    // session mode, the icon is also reset.
    if (m_host.GetMode() == CTVHost::kSessionMode && session != nullptr && session->getSongIndices().contains(m_row))
    {
        m_icon.setVisible(true);
        if (m_host.GetCurrentIndexForMode(CTVHost::kSessionMode) == m_row && session->isConverting())
            m_icon.startAnimation();
        else
            m_icon.stopAnimation();
    }
    else if (m_host.GetMode() == CTVHost::kSessionMode)
    {
        m_icon.stopAnimation();
        m_icon.setVisible(false);
    }
    else
    {
        m_icon.stopAnimation();
        m_icon.reset();
        m_icon.setVisible(false);
    }
}

void CTVListItem::textChanged(Tavrel::TrackInfo* track, int field)
{
    if (field != Tavrel::TrackInfo::kSongName || track == nullptr)
        return;
    LabelWithInlineEditor& name = getLabel(kNameLabel);
    name.hideEditor(true);
    name.setText(track->getTextField(Tavrel::TrackInfo::kSongName), juce::dontSendNotification);
}

void CTVListItem::dataSpecChanged(Tavrel::TrackInfo* track)
{
    if (track == nullptr)
        return;
    // The length is folded into seconds: 1 h 2 min 3 s gives 3723.
    const double seconds = track->lengthHours * 3600.0 + track->lengthMinutes * 60.0 + track->lengthSeconds;
    // Any open edit of these labels is discarded before their texts change.
    getLabel(kLengthLabel).hideEditor(true);
    getLabel(kFormatLabel).hideEditor(true);
    getLabel(kLengthLabel).setText(formatTime(seconds, TimeStyle::Compact), juce::dontSendNotification);
    getLabel(kFormatLabel)
        .setText(track->formatName + " (" + formatSampleRate(track->sampleRate, true) + ")",
                 juce::dontSendNotification);
    // An unreadable song turns all four labels red.
    const juce::Colour colour = track->readable ? juce::Colours::black : juce::Colour(kUnavailableColour);
    for (auto& label : m_labels)
        label->setColour(juce::Label::textColourId, colour);
}

bool CTVListItem::isEnabledWithParent(const juce::Component& label) const
{
    const juce::Component* parent = label.getParentComponent();
    return label.isEnabled() && (parent == nullptr || parent->isEnabled());
}

void CTVListItem::stopRenameTimer()
{
    stopTimer();
    // Clearing the click position disarms the movement check in mouseMoveHook.
    m_clickPosition.reset();
}

void CTVListItem::timerCallback()
{
    // The timer fires once; it is stopped and disarmed before the editor opens.
    stopTimer();
    m_clickPosition.reset();
    editName();
}

void CTVListItem::editName()
{
    getLabel(kNameLabel).showEditor();
}

bool CTVListItem::mouseMoveHook(CBfcComponent*, const juce::MouseEvent& e)
{
    if (m_clickPosition.has_value())
    {
        const juce::Point<int> at = e.getPosition();
        // A click at (20,10) stays armed at (23,10). Moving to (24,10) or (20,11) cancels the
        // pending rename.
        if (std::abs(at.x - m_clickPosition->x) >= kRenameSlack || at.y != m_clickPosition->y)
            stopRenameTimer();
    }
    return false;
}

bool CTVListItem::mouseExitHook(CBfcComponent*, const juce::MouseEvent&)
{
    stopRenameTimer();
    return false;
}

bool CTVListItem::mouseDownHook(CBfcComponent* c, const juce::MouseEvent& e)
{
    // A right press is left alone; the popup menu is handled on release.
    if (e.mods.isRightButtonDown())
        return false;
    stopRenameTimer();
    m_dragStarted = false;
    const auto* label = dynamic_cast<juce::Component*>(c);
    if (label == nullptr || !isEnabledWithParent(*label) || !m_host.IsValidTrackIndex(m_row))
        return false;
    // Recorded before this press changes the selection, so mouseUpHook knows whether this was a
    // second click on a lone selected row.
    m_wasOnlySelectedAtPress = m_listBox.getNumSelectedRows() == 1 && m_listBox.isRowSelected(m_row);
    if (e.mods.isCtrlDown())
    {
        m_listBox.flipRowSelection(m_row);
    }
    else if (e.mods.isShiftDown())
    {
        // Shift extends the span of the current selection rather than anchoring it. With {2,3}
        // selected, clicking row 7 selects 2–7; with {5} selected, clicking row 0 selects 0–5.
        const juce::SparseSet<int> selected = m_listBox.getSelectedRows();
        int first = m_row;
        int last = m_row;
        if (!selected.isEmpty())
        {
            first = std::min(first, selected[0]);
            last = std::max(last, selected[selected.size() - 1]);
        }
        juce::SparseSet<int> range;
        range.addRange({first, last + 1});
        m_listBox.setSelectedRows(range);
    }
    else if (!m_listBox.isRowSelected(m_row))
    {
        // A plain press on an already selected row keeps the whole selection, so a drag can take
        // every selected row; the release narrows it.
        m_listBox.selectRow(m_row);
    }
    return false;
}

bool CTVListItem::mouseDragHook(CBfcComponent*, const juce::MouseEvent& e)
{
    // Only a plain left drag in player mode can start a drag, and only once per press, with no
    // other drag active.
    if (!e.mods.isLeftButtonDown() || e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown())
        return false;
    if (m_dragStarted || m_listBox.isDragAndDropActive() || m_host.GetMode() != CTVHost::kPlayerMode)
        return false;
    if (e.getLengthOfMousePress() <= kDragDelayMs && std::abs(e.getDistanceFromDragStartY()) <= kDragDistance)
        return false;
    const juce::SparseSet<int> rows = m_listBox.getSelectedRows();
    if (rows.isEmpty())
        return false;
    juce::String description;
    // Builds a description such as "2 3 7 ", which itemDropped splits back into row indices.
    for (int i = 0; i < rows.size(); ++i)
        description << rows[i] << " ";
    int x = 0;
    int y = 0;
    // The snapshot origin comes back in x and y. The offset keeps the image at the same place
    // relative to the pointer, and the image is drawn at 90% opacity.
    juce::ScaledImage snapshot = m_listBox.createSnapshotOfRows(rows, x, y);
    juce::Image image = snapshot.getImage().createCopy();
    image.multiplyAllAlphas(0.9f);
    const juce::Point<int> pointer = m_listBox.getLocalPoint(e.eventComponent, e.getPosition());
    const juce::Point<int> offset(x - pointer.x, y - pointer.y);
    stopRenameTimer();
    m_dragStarted = true;
    m_listBox.startDragging(description, &m_listBox, juce::ScaledImage(image, snapshot.getScale()), false, &offset,
                            &e.source);
    return false;
}

bool CTVListItem::mouseUpHook(CBfcComponent* c, const juce::MouseEvent& e)
{
    auto* label = dynamic_cast<juce::Component*>(c);
    if (label == nullptr || !isEnabledWithParent(*label) || !m_host.IsValidTrackIndex(m_row))
        return false;
    if (e.mods.isPopupMenu())
    {
        // A menu click on an unselected row selects it, adding it to the selection when Ctrl is
        // held.
        if (!m_listBox.isRowSelected(m_row))
            m_listBox.selectRow(m_row, false, !e.mods.isCtrlDown());
        // The menu is asynchronous, and the row component can be deleted or recycled before a
        // choice is made; the safe pointer turns the callback into a no-op once the item is gone.
        juce::Component::SafePointer<CTVListItem> self(this);
        createMenu().showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
                                       juce::Rectangle<int>(e.getScreenPosition(), e.getScreenPosition()).expanded(1)),
                                   [self](int id) {
                                       if (self != nullptr)
                                           self->menuItemChosen(id);
                                   });
        return false;
    }
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown())
        return false;
    const bool dragging = m_dragStarted || m_listBox.isDragAndDropActive();
    // A plain release after no drag narrows a multiple selection to the clicked row.
    if (m_listBox.getNumSelectedRows() > 1 && !dragging)
        m_listBox.selectRow(m_row);
    // A click on the name of the row that was the only selected row before
    // the press renames it after a moment; a first click only selects.
    if (c == &getLabel(kNameLabel) && !dragging && m_wasOnlySelectedAtPress)
    {
        LabelWithInlineEditor& name = getLabel(kNameLabel);
        const juce::Font font = name.getLookAndFeel().getLabelFont(name);
        // Only clicks over the text itself, plus 3 px, arm the rename. For 80 px of text, that
        // means x from 0 to 82.
        const int textWidth = juce::roundToInt(font.getStringWidthFloat(name.getText())) + 3;
        const int x = e.getPosition().x;
        if (x >= 0 && x < textWidth)
        {
            m_clickPosition = e.getPosition();
            // After kRenameDelayMs the editor opens, unless movement, exit, another press or a
            // double-click stops the timer first.
            startTimer(kRenameDelayMs);
        }
    }
    return false;
}

bool CTVListItem::mouseDoubleClickHook(CBfcComponent* c, const juce::MouseEvent& e)
{
    auto* label = dynamic_cast<juce::Component*>(c);
    // Double-clicks are ignored while the host has a transport event pending.
    if (label == nullptr || !e.mods.isLeftButtonDown() || !isEnabledWithParent(*this) || e.mods.isShiftDown() ||
        e.mods.isCtrlDown() || e.mods.isAltDown() || m_host.HasPendingTransportEvent() ||
        !m_host.IsValidTrackIndex(m_row))
        return false;
    // Cancels the rename armed by the double-click's first release.
    stopRenameTimer();
    playRow(true);
    return false;
}

void CTVListItem::playRow(bool rebuildShuffle)
{
    bool opened = true;
    if (m_host.GetMode() == CTVHost::kPlayerMode)
    {
        // Stops playback, makes the row current, opens it and tells the
        // listeners.
        juce::SparseSet<int> only;
        only.addRange({m_row, m_row + 1});
        // Player mode narrows the host's selection to this row and calls SetCurrentTrack with
        // true; other modes leave the selection alone and pass false.
        m_host.SetSelection(only, 0);
        opened = m_host.SetCurrentTrack(m_row, true, rebuildShuffle);
    }
    else
    {
        opened = m_host.SetCurrentTrack(m_row, false, rebuildShuffle);
    }
    // A failed open stops the transport instead of playing.
    m_host.SetTransportState(opened ? CTVHost::kPlaying : CTVHost::kStopped);
}

juce::PopupMenu CTVListItem::createMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(kPlayThisSongItem,
                 CBJXResource::GetString("Menu_Item_PlayThisSong").replace("%1", m_labels[kNameLabel]->getText()));
    if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
        for (const juce::CommandID id : kMenuCommands)
            menu.addCommandItem(commands, id);
    return menu;
}

void CTVListItem::menuItemChosen(int id)
{
    if (id != kPlayThisSongItem || !m_host.IsValidTrackIndex(m_row))
        return;
    if (m_host.GetMode() == CTVHost::kPlayerMode)
    {
        playRow(false);
        return;
    }
    // Outside player mode, the row is made current and playback is requested whatever the result.
    m_host.SetCurrentTrack(m_row, false, false);
    m_host.SetTransportState(CTVHost::kPlaying);
}

void CTVListItem::returnKeyPressed(CBfcComponent* c)
{
    if (c != &getLabel(kNameLabel))
        return;
    Tavrel::TrackInfo* song = m_host.GetTrack(m_row);
    if (song == nullptr)
        return;
    const juce::String text = getLabel(kNameLabel).getText();
    bool refused = false;
    // An unchanged name creates no action and only shows the name again.
    if (text != song->getTextField(Tavrel::TrackInfo::kSongName))
    {
        auto* commands = Tavrel::CommandManager::GetStoredInstance();
        const juce::String name =
            CBJXResource::GetString("Action_Change").replace("%1", CBJXResource::GetString("ChangeTarget_SongName"));
        // A rename is refused when there is no command manager or when the undoable action fails.
        refused = commands == nullptr ||
                  !commands->performUndoable(
                      new CTVActionRename(m_host, m_row, Tavrel::TrackInfo::kSongName, text, false), true, name);
    }
    // A refused rename shows the old name again.
    textChanged(song, Tavrel::TrackInfo::kSongName);
    if (refused)
        Tavrel::UiServices::get().beep();
}

void CTVListItem::focusOfChildComponentChanged(FocusChangeType cause)
{
    LabelWithInlineEditor& name = getLabel(kNameLabel);
    // A Tab move into the name label, for example from SongNameFocusTraverser, selects the row and
    // opens its editor.
    if (cause != focusChangedByTabKey || !name.hasKeyboardFocus(false) || !m_host.IsValidTrackIndex(m_row))
        return;
    m_listBox.selectRow(m_row);
    name.showEditor();
}
