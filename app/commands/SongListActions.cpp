/*
 * Implements the undoable song-list actions over the controller. Each perform edits the list
 * through the controller and keeps in HeldRecords every record it took out of the list. Each undo
 * puts those records back and then restores the current song and the selection. The anonymous
 * helpers share the conversion of row sets, the stop before a join and the put-back after one.
 * Adding runs its progress window only on the first perform; a redo reinserts the held records
 * instead of reading the files again.
 */
#include "app/commands/SongListActions.h"

#include <algorithm>

#include "app/adding/AddSongThreadWithProgressWindow.h"
#include "app/core/CBJXResource.h"
#include "app/core/UiServices.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"

namespace Tavrel
{
namespace
{
// Expands the sparse set into its row numbers in ascending order, one entry per row.
std::vector<int> RowsOf(const juce::SparseSet<int>& set)
{
    std::vector<int> rows;
    for (int i = 0; i < set.size(); ++i)
        rows.push_back(set[i]);
    return rows;
}

// Stopping for an edit: playback stops when the current song is one of the
// rows.
void StopForEdit(CTVHost& host, const juce::SparseSet<int>& rows)
{
    if (rows.contains(host.GetCurrentIndex()))
        host.StopPlayback();
}

// Making a row current: in player mode stopped, flagged and opened; in
// session mode only the session's current song; the listeners are told.
void MakeCurrent(CTVHost& host, int row)
{
    host.SetCurrentTrack(row, true, false);
}
// After a combine or a link: the joined records, out of the list now, are
// held; a refused join holds nothing. Passes the join's result on.
bool HoldJoined(bool joinedOk, const std::vector<TrackInfo*>& joined, HeldRecords& held)
{
    if (!joinedOk)
        return false;
    for (TrackInfo* record : joined)
        held.add(record);
    return true;
}

// Undoing a combine or a link: the joined song at the first row is removed
// and deleted, and the held records go back to their rows. `wasCurrent` says
// whether the joined song was the current one.
bool PutBackJoined(CTVHost& host, const juce::SparseSet<int>& rowSet, HeldRecords& held, bool& wasCurrent)
{
    // Needs one held record per original row. Because the joined song sits at the first row,
    // removing it there and inserting the held records lowest first rebuilds the old order. For
    // example, with rows 2, 5 and 6, the joined song at 2 goes, and the records go back to 2, 5
    // and 6.
    const std::vector<int> rows = RowsOf(rowSet);
    if (rows.empty() || held.size() != rows.size())
        return false;
    wasCurrent = host.GetCurrentIndex() == rows.front();
    host.RemoveTracks(rows.front(), true, true, true);
    for (size_t i = 0; i < rows.size(); ++i)
        host.InsertTracks(rows[i], held[i]);
    // The records are in the list again, so they are released rather than deleted.
    held.release();
    return true;
}
} // namespace

HeldRecords::~HeldRecords()
{
    // Records still held here, from a step that was undone or never put back, are deleted with the
    // action.
    clear();
}

void HeldRecords::clear()
{
    for (TrackInfo* record : m_records)
        delete record;
    m_records.clear();
}

// ---- remove

RemoveSongAction::RemoveSongAction(CTVHost& host, const juce::SparseSet<int>& rows)
    : m_host(host),
      m_rows(rows)
{
}

bool RemoveSongAction::perform()
{
    const std::vector<int> rows = RowsOf(m_rows);
    std::vector<std::pair<int, TrackInfo*>> removed;
    // Rows go from the highest down, so each removal leaves the lower rows still to be removed at
    // their own numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        TrackInfo* record = m_host.GetTrack(*it);
        // A record is held only once it has left the list.
        if (record != nullptr && m_host.RemoveTracks(*it, true, true, false))
            removed.emplace_back(*it, record);
    }
    // Sorted ascending so that undo's inserts, done in this order, land each record at its former
    // row. For example, removing rows 1 (B) and 3 (D) from A B C D leaves A C; inserting B at 1
    // and then D at 3 gives A B C D.
    std::sort(removed.begin(), removed.end());
    for (const auto& [row, record] : removed)
    {
        // Only rows actually removed are recorded, so undo reselects just those rows.
        m_removed.addRange({row, row + 1});
        m_heldRows.push_back(row);
        m_held.add(record);
    }
    if (m_host.GetTrackCount() == 0)
        m_host.SetSelection({}, 0);
    else if (!rows.empty())
        m_host.SelectRange(1, std::clamp(rows.front(), 0, m_host.GetTrackCount() - 1), 0);
    // Nothing removed counts as a failure, so no undo step is made.
    return !removed.empty();
}

bool RemoveSongAction::undo()
{
    bool ok = true;
    // Every insert is tried, even after one fails; ok only gathers the failures.
    for (size_t i = 0; i < m_held.size(); ++i)
        ok = m_host.InsertTracks(m_heldRows[i], m_held[i]) && ok;
    const int reinserted = static_cast<int>(m_held.size());
    m_held.release();
    m_heldRows.clear();
    // When the reinserted songs make up the whole list, the remove had emptied it, so the first
    // song becomes current again.
    if (m_host.GetTrackCount() == reinserted && reinserted > 0)
        MakeCurrent(m_host, 0);
    m_host.SetSelection(m_removed, 0);
    m_removed.clear();
    return ok;
}

// ---- permutate

PermutateAction::PermutateAction(CTVHost& host, const juce::SparseSet<int>& moved, int dropRow)
    : m_host(host),
      m_moved(moved),
      m_dropRow(dropRow)
{
}

bool PermutateAction::perform()
{
    // The whole order is saved before the move, so undo restores it exactly instead of working out
    // a reverse move.
    m_previousOrder = m_host.tracks;
    m_host.PermutateTracks(m_moved, m_dropRow);
    return true;
}

bool PermutateAction::undo()
{
    m_host.UndoPermutation(m_previousOrder, m_moved);
    m_previousOrder.clear();
    return true;
}

// ---- combine and link

CombineSongAction::CombineSongAction(CTVHost& host, const juce::SparseSet<int>& rows)
    : m_host(host),
      m_rows(rows)
{
}

bool CombineSongAction::perform()
{
    // The current index is read before the stop and the join, so that undo can restore it.
    m_previousCurrent = m_host.GetCurrentIndex();
    StopForEdit(m_host, m_rows);
    std::vector<TrackInfo*> joined;
    return HoldJoined(m_host.CombineTracks(m_rows, &joined, nullptr), joined, m_held);
}

bool CombineSongAction::undo()
{
    bool combinedWasCurrent = false;
    if (!PutBackJoined(m_host, m_rows, m_held, combinedWasCurrent))
        return false;
    m_host.SetCurrentTrack(m_previousCurrent, combinedWasCurrent, false);
    m_host.SetSelection(m_rows, 0);
    return true;
}

ChannelLinkAction::ChannelLinkAction(CTVHost& host, const juce::SparseSet<int>& rows)
    : m_host(host),
      m_rows(rows)
{
}

bool ChannelLinkAction::perform()
{
    StopForEdit(m_host, m_rows);
    std::vector<TrackInfo*> joined;
    return HoldJoined(m_host.LinkChannels(m_rows, &joined, nullptr), joined, m_held);
}

bool ChannelLinkAction::undo()
{
    bool linkedWasCurrent = false;
    if (!PutBackJoined(m_host, m_rows, m_held, linkedWasCurrent))
        return false;
    // The first original row becomes current again only if the linked song was current; otherwise
    // the current song is left as it is.
    if (linkedWasCurrent)
        MakeCurrent(m_host, m_rows[0]);
    m_host.SetSelection(m_rows, 0);
    return true;
}

// ---- divide

DivideSongAction::DivideSongAction(CTVHost& host, int row, double position)
    : m_host(host),
      m_row(row),
      m_position(position)
{
}

bool DivideSongAction::perform()
{
    // A row without a song is refused before anything changes.
    if (m_host.GetTrack(m_row) == nullptr)
        return false;
    m_previousCurrent = m_host.GetCurrentIndex();
    // DivideTrack takes no row, so the row is made current first, and the former current song is
    // restored if the divide is refused.
    if (m_previousCurrent != m_row)
        MakeCurrent(m_host, m_row);
    TrackInfo* divided = nullptr;
    if (!m_host.DivideTrack(m_position, &divided))
    {
        if (m_previousCurrent != m_row)
            MakeCurrent(m_host, m_previousCurrent);
        return false;
    }
    // The held record is the undivided song, and its two parts now stand at the row and the one
    // after it.
    m_held.add(divided);
    return true;
}

bool DivideSongAction::undo()
{
    if (m_held.size() != 1)
        return false;
    m_host.RemoveTracks(m_row, true, true, true);
    // Removing the first part moves the second part up into the same row, so the same call made
    // twice removes both parts.
    m_host.RemoveTracks(m_row, true, true, true);
    m_host.InsertTracks(m_row, m_held[0]);
    m_held.release();
    MakeCurrent(m_host, m_previousCurrent);
    m_host.SelectRange(1, m_previousCurrent, 0);
    return true;
}

// ---- add

AddSongAction::AddSongAction(CTVHost& host, const juce::StringArray& files, int insertRow)
    : m_host(host),
      m_files(files),
      m_insertRow(insertRow)
{
}

void AddSongAction::announce()
{
    m_host.NotifySongListChanged();
    m_host.NotifyCurrentTrackChanged();
    if (m_host.GetTrackCount() == m_added && m_added > 0)
        MakeCurrent(m_host, 0);
    m_host.SelectRange(m_added, m_insertRow, 0);
}

bool AddSongAction::perform()
{
    if (m_performed)
    {
        for (size_t k = 0; k < m_held.size(); ++k)
            m_host.InsertTracks(m_insertRow + static_cast<int>(k), m_held[k]);
        m_held.release();
        announce();
        return true;
    }
    // The row is clamped only on the first perform, so undo and redo use the same rows. For
    // example, insert row 9 in a list of 5 becomes 5.
    m_insertRow = std::clamp(m_insertRow, 0, m_host.GetTrackCount());
    // Nothing of the user interface may be called from the add-songs thread:
    // the listeners are away while it runs, and come back in their order.
    const std::vector<CTVHostListener*> listeners = m_host.DetachAllListeners();
    juce::StringArray refused;
    {
        // The adder exists only inside this block. It fills rows from the insert row up to
        // getNextRow, so their difference is the number of songs added.
        AddSongThreadWithProgressWindow adder(m_files, m_insertRow);
        adder.runThread();
        m_added = adder.getNextRow() - m_insertRow;
        refused = adder.getRefusedNames();
    }
    // The listeners are attached again before the message box, so the user interface is back in
    // place when it shows.
    m_host.AttachListeners(listeners);
    m_performed = true;
    // Names that are not valid text were left out; the user hears which, as
    // from the command line.
    if (!refused.isEmpty())
        UiServices::get().showOkMessageBox(juce::MessageBoxIconType::WarningIcon,
                                           CBJXResource::GetString("Common_WarningDialogTitle"),
                                           CBJXResource::GetString("Other_InvalidFileNames")
                                               .replace("##", "\n")
                                               .replace("%1", refused.joinIntoString("\n")),
                                           {});
    // When no song was added, the add fails and is not counted as an undo step.
    if (m_added <= 0)
        return false;
    announce();
    return true;
}

bool AddSongAction::undo()
{
    for (int k = 0; k < m_added; ++k)
    {
        // Each song is taken from the insert row, because removing one moves the next added song
        // up into that row. The records are held in list order, so a redo inserts them back the
        // same way.
        TrackInfo* record = m_host.GetTrack(m_insertRow);
        if (record == nullptr || !m_host.RemoveTracks(m_insertRow, true, true, false))
            return false;
        m_held.add(record);
    }
    return true;
}

AddSongActionAtEnd::AddSongActionAtEnd(CTVHost& host, const juce::StringArray& files)
    : AddSongAction(host, files, host.GetTrackCount())
{
}

// ---- picture

ChangePictureAction::ChangePictureAction(CTVHost& host, int row, const juce::String& newPath)
    : m_host(host),
      m_row(row),
      m_newPath(newPath)
{
}

bool ChangePictureAction::perform()
{
    TrackInfo* record = m_host.GetTrack(m_row);
    if (record == nullptr)
        return false;
    // The old path is read at perform time, so undo restores exactly what the record had just
    // before.
    m_oldPath = record->getPicturePath();
    record->setPicturePath(m_newPath);
    return true;
}

bool ChangePictureAction::undo()
{
    TrackInfo* record = m_host.GetTrack(m_row);
    if (record == nullptr)
        return false;
    record->setPicturePath(m_oldPath);
    return true;
}
} // namespace Tavrel

// ---- rename

CTVActionRename::CTVActionRename(CTVHost& host, int row, int field, const juce::String& newText, bool makeUnique)
    : m_host(host),
      m_row(row),
      m_field(field),
      m_newText(newText),
      m_makeUnique(makeUnique)
{
}

bool CTVActionRename::perform()
{
    using Tavrel::TrackInfo;
    TrackInfo* record = m_host.GetTrack(m_row);
    // The field must be one of the record's text fields. Only the song name goes through the name
    // check; the other fields take the new text as given.
    if (record == nullptr || m_field < 0 || m_field >= TrackInfo::kTextFieldCount)
        return false;
    m_oldText = record->getTextField(m_field);
    if (m_field != TrackInfo::kSongName)
    {
        record->setTextField(m_newText, m_field, true);
        return true;
    }
    // An empty song name is refused unless a unique name may be made from it.
    if (m_newText.isEmpty() && !m_makeUnique)
        return false;
    // An empty answer means the name was refused. With makeUnique, the controller makes a unique
    // name instead of showing the warning.
    juce::String accepted = m_host.CheckNewSongName(m_oldText, m_newText, m_row);
    if (accepted.isEmpty())
    {
        if (!m_makeUnique)
        {
            Tavrel::UiServices::get().showOkMessageBox(juce::MessageBoxIconType::WarningIcon,
                                                       CBJXResource::GetString("Common_ErrorDialogTitle"),
                                                       CBJXResource::GetString("Songlist_CannotRename"), {});
            return false;
        }
        accepted = m_host.MakeUniqueSongName(m_newText);
    }
    record->setTextField(accepted, m_field, true);
    return true;
}

bool CTVActionRename::undo()
{
    using Tavrel::TrackInfo;
    TrackInfo* record = m_host.GetTrack(m_row);
    if (record == nullptr || m_field < 0 || m_field >= TrackInfo::kTextFieldCount)
        return false;
    record->setTextField(m_oldText, m_field, true);
    // After an undo the renamed row is selected, so the restored text can be seen.
    m_host.SelectRange(1, m_row, 0);
    return true;
}
