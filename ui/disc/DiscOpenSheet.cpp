/*
 * Shows the audio discs found in the drives in a table and, on Open, adds the tracks of the
 * selected ones to the end of the song list as one undoable action. Opening the sheet starts a
 * worker thread that scans whenever the scan event is signalled: once at open, then on each media
 * arrival or removal. Each scan reaches the message thread through scanArrived, which resizes the
 * sheet in timer steps. handleAsyncUpdate then copies the scan list into the shown rows, sets the
 * copied flag that lets the thread scan again, and restores the selection by each disc's first
 * track path. Closing clears the reload flag, so late results are dropped.
 */
#include "ui/disc/DiscOpenSheet.h"

#include "app/commands/CommandManager.h"
#include "app/commands/SongListActions.h"
#include "app/core/TextFormatting.h"
#include "app/devices/DeviceChangeBroadcaster.h"
#include "app/devices/DeviceChangeMessage.h"
#include "app/host/CTVHost.h"
#include "platform/thread/ThreadName.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/widgets/WorkerThreadStop.h"

namespace Tavrel
{
namespace
{
// One table column: its header id, the UI text key of its caption and its width in pixels, which
// is also passed as minimum and maximum so the column cannot be resized.
struct Column
{
    int id;
    const char* key;
    int width;
};
constexpr Column kColumns[] = {
    {1, "DiscOpen_DriveName", 38}, {2, "DiscOpen_DiscType", 64},  {3, "DiscOpen_Title", 176},
    {4, "DiscOpen_NumTracks", 40}, {5, "DiscOpen_TotalTime", 48},
};
// How long, in milliseconds, a stop waits for the scan thread; it is passed to stopWorkerThread
// with the scan event and the end mark.
constexpr int kScanStopLimitMs = 2000;
// Tag under which the sheet registers with the device-change broadcaster; handleMessage acts only
// on messages that carry it.
constexpr int kDeviceTag = 0;
} // namespace

DiscOpenSheet::DiscOpenSheet()
    : juce::Thread("Disc Reload Thread"),
      m_manager(std::make_unique<DiscOpenManager>(uiText(DiscOpenManager::kAudioCdTypeKey))),
      m_scanEvent(false)
{
    m_open = std::make_unique<juce::TextButton>(uiText("Button_Ok"));
    m_cancel = std::make_unique<juce::TextButton>(uiText("Button_Cancel"));
    m_table = std::make_unique<juce::TableListBox>("DiscList", this);
    m_title = std::make_unique<juce::Label>(juce::String(), uiText("Menu_Item_OpenDisc"));
    m_noDisc = std::make_unique<juce::Label>(juce::String(), uiText("DiscOpen_NoDisc"));
    for (juce::Label* label : {m_title.get(), m_noDisc.get()})
    {
        label->setColour(juce::Label::textColourId, juce::Colour(0xFF000000));
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
            look->setLabelFontKind(*label, 2);
    }
    m_table->setColour(juce::ListBox::backgroundColourId, juce::Colour(0xC0FFFFFF));
    m_table->setColour(juce::ListBox::outlineColourId, juce::Colour(kLineColour));
    m_table->setOutlineThickness(1);
    m_table->setHeaderHeight(kRowHeight);
    m_table->setRowHeight(kRowHeight);
    m_table->setMultipleSelectionEnabled(true);
    const int flags = juce::TableHeaderComponent::visible;
    for (const Column& column : kColumns)
        m_table->getHeader().addColumn(uiText(column.key), column.id, column.width, column.width, column.width, flags);
    for (juce::Component* child :
         {static_cast<juce::Component*>(m_open.get()), static_cast<juce::Component*>(m_cancel.get()),
          static_cast<juce::Component*>(m_table.get()), static_cast<juce::Component*>(m_title.get()),
          static_cast<juce::Component*>(m_noDisc.get())})
        addAndMakeVisible(child);
    m_open->addListener(this);
    m_cancel->addListener(this);
    // Stays disabled until selectedRowsChanged sees a selected row.
    m_open->setEnabled(false);
    setSize(400, kMaxHeight);
}

DiscOpenSheet::~DiscOpenSheet()
{
    if (DeviceChangeBroadcaster* broadcaster = DeviceChangeBroadcaster::getInstance())
        broadcaster->removeListener(this);
    stopTimer();
    m_reload = false;
    // Waits up to two seconds for run to end before the members it uses are destroyed.
    stopWorkerThread(*this, kScanStopLimitMs, &m_scanEvent, &m_runEnded);
    cancelPendingUpdate();
    // The table outlives this body as a member; detaching the model leaves it no pointer to the
    // sheet being destroyed.
    m_table->setModel(nullptr);
}

juce::String DiscOpenSheet::shortDriveName(const juce::String& drive)
{
    const int slash = drive.lastIndexOfChar('/');
    // For example "/dev/disk2" gives "disk2"; a name without a slash is returned whole.
    return slash >= 0 ? drive.substring(slash + 1) : drive;
}

int DiscOpenSheet::heightFor(int count)
{
    // No disc gives 138, three give 210, and from ten discs on (378) the sheet stops at 360 and
    // the table scrolls instead.
    return juce::jmin(count * kRowHeight + kFixedHeight, kMaxHeight);
}

void DiscOpenSheet::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xBFFFFFFF));
    g.fillRect(g.getClipBounds());
}

void DiscOpenSheet::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    m_title->setBounds(16, 16, w - 32, 24);
    // The table and the no-disc label share one area, and showRows makes just one of them visible;
    // at the smallest height of 138 this area is 26 pixels.
    m_table->setBounds(16, 56, w - 32, h - 112);
    m_noDisc->setBounds(16, 56, w - 32, h - 112);
    // The buttons sit 88 pixels apart around the centre: at width 400 Cancel spans 60 to 156 and
    // OK 244 to 340.
    m_cancel->setBounds(w / 2 - 140, h - 40, 96, 24);
    m_open->setBounds(w / 2 + 44, h - 40, 96, 24);
}

void DiscOpenSheet::showRows()
{
    const bool none = m_shown.isEmpty();
    m_noDisc->setVisible(none);
    m_table->setVisible(!none);
    m_table->updateContent();
    m_table->repaint();
}

void DiscOpenSheet::sheetWillOpen()
{
    // Also when the last scan has just ended by itself: the stop's wait for
    // its end mark orders that scan's writes before the lists are cleared.
    m_reload = false;
    stopWorkerThread(*this, kScanStopLimitMs, &m_scanEvent, &m_runEnded);
    cancelPendingUpdate();
    m_shown.clear();
    m_scanList.clear();
    showRows();
    m_table->deselectAllRows();
    // With the lists empty this is 138, the no-disc height; later scans grow the sheet from here.
    const int height = heightFor(m_shown.size());
    setSize(getWidth(), height);
    m_targetHeight = height;
    m_copied = false;
    m_reload = true;
    // The stored signal lets the thread's first wait pass at once, so the first scan starts
    // without any media change.
    m_scanEvent.signal();
    // Cleared before the thread starts, so the end mark again reports whether this run has ended.
    m_runEnded.store(false);
    startThread();
    if (DeviceChangeBroadcaster* broadcaster = DeviceChangeBroadcaster::getInstance())
        broadcaster->addListener(this, kDeviceTag);
    m_open->addShortcut(juce::KeyPress('o', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0));
    m_cancel->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
}

void DiscOpenSheet::sheetWillClose()
{
    m_open->clearShortcuts();
    m_cancel->clearShortcuts();
    if (DeviceChangeBroadcaster* broadcaster = DeviceChangeBroadcaster::getInstance())
        broadcaster->removeListener(this);
    stopTimer();
    m_reload = false;
    // Both wake-ups are needed: notify ends the thread's plain waits and the signal ends its wait
    // on the scan event, so run sees the exit request at once; the thread is joined at the next
    // open or in the destructor.
    signalThreadShouldExit();
    notify();
    m_scanEvent.signal();
}

void DiscOpenSheet::handleMessage(const juce::Message& message)
{
    const auto* change = dynamic_cast<const DeviceChangeMessage*>(&message);
    // Only media arrival and removal lead to a rescan; other device events, and messages with
    // another tag, are ignored.
    if (change != nullptr && change->tag == kDeviceTag &&
        (change->event == DeviceChangeMessage::kMediaArrived || change->event == DeviceChangeMessage::kMediaRemoved))
        m_scanEvent.signal();
}

void DiscOpenSheet::run()
{
    // The system keeps 15 bytes of a thread's name; the framework names no
    // thread whose name is longer.
    qm::platform::setCurrentThreadName(getThreadName().toStdString());
    while (!threadShouldExit())
    {
        // While reloading is off the thread idles, checking for exit at least once a second.
        if (!m_reload)
        {
            wait(1000);
            continue;
        }
        // A timeout just loops back, so an exit request is seen within a second even when no media
        // changes.
        if (!m_scanEvent.wait(1000) || threadShouldExit())
            continue;
        // The scan list is filled on this thread; the message thread reads it only in
        // handleAsyncUpdate, while this thread waits below.
        m_manager->scanDrives(m_scanList);
        if (threadShouldExit())
            break;
        const int count = m_scanList.size();
        m_copied = false;
        // The sheet may be gone before the call runs; the SafePointer then reads null and the call
        // does nothing.
        juce::Component::SafePointer<DiscOpenSheet> self(this);
        juce::MessageManager::callAsync([self, count] {
            if (self != nullptr)
                self->scanArrived(count);
        });
        // The message thread copies the scan list before the next scan.
        while (!threadShouldExit() && !m_copied)
            wait(1000);
    }
    // The release store orders every earlier write of run before the mark.
    m_runEnded.store(true, std::memory_order_release);
}

void DiscOpenSheet::scanArrived(int count)
{
    // After close or Open the reload flag is off, so a late scan neither resizes nor replaces the
    // rows; m_copied then stays false and the thread waits until it is told to exit.
    if (!m_reload)
        return;
    ++m_scans;
    // Same number of discs as shown: no resize, the new rows are copied at once.
    if (count == m_shown.size())
    {
        triggerAsyncUpdate();
        return;
    }
    m_targetHeight = heightFor(count);
    const int difference = m_targetHeight - getHeight();
    // A tenth of the distance per timer tick: from 138 to 210 the step is 7, so about ten ticks of
    // 20 ms.
    m_step = juce::roundToInt(difference / 10.0);
    if (m_step == 0)
        m_step = difference > 0 ? 1 : (difference < 0 ? -1 : 0);
    // Still 0 when the count changed but the height did not, for example 12 discs shown and 10
    // found, both capped at 360; the rows are then copied without animation.
    if (m_step == 0)
        triggerAsyncUpdate();
    else
        startTimer(kStepMs);
}

void DiscOpenSheet::timerCallback()
{
    int height = getHeight() + m_step;
    // The last step is clamped so the sheet never passes its target: from 138 by 7, 208 is
    // followed by 210, not 215.
    if ((m_step > 0 && height > m_targetHeight) || (m_step < 0 && height < m_targetHeight))
        height = m_targetHeight;
    setSize(getWidth(), height);
    if (height == m_targetHeight)
    {
        stopTimer();
        // The new rows appear only once the sheet has reached its height.
        triggerAsyncUpdate();
    }
}

void DiscOpenSheet::handleAsyncUpdate()
{
    // Each disc is copied, so the thread may refill the scan list as soon as m_copied is set.
    m_shown.clear();
    for (const DiscOpenManager::DiscInfo* disc : m_scanList)
        m_shown.add(new DiscOpenManager::DiscInfo(*disc));
    m_copied = true;
    // Wakes the thread from its wait for the copy.
    notify();
    showRows();
    // Rows are matched by their disc's first track path, since a rescan may shift row indices; a
    // disc without tracks is never reselected.
    const juce::StringArray remembered = m_selection;
    juce::SparseSet<int> rows;
    for (int row = 0; row < m_shown.size(); ++row)
        if (!m_shown[row]->trackPaths.isEmpty() && remembered.contains(m_shown[row]->trackPaths[0]))
            rows.addRange({row, row + 1});
    // The synchronous notification runs selectedRowsChanged, which rebuilds m_selection from these
    // rows, so discs that vanished drop out of it and the Open button's state follows.
    m_table->setSelectedRows(rows, juce::sendNotificationSync);
}

void DiscOpenSheet::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    if (row < 0 || row >= m_shown.size())
        return;
    if (selected)
        g.fillAll(juce::Colour(0xFFFFFFFF));
    // The last row gets no separator under it.
    if (row != m_shown.size() - 1)
    {
        // One pixel row exactly (a line of width 1 at y would straddle two).
        g.setColour(juce::Colour(kLineColour));
        g.fillRect(0, height - 1, width, 1);
    }
}

void DiscOpenSheet::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (row < 0 || row >= m_shown.size())
        return;
    const DiscOpenManager::DiscInfo& disc = *m_shown[row];
    juce::String text;
    int kind = 0;
    // Columns 1 and 3 use font kind 1, column 2 kind 2, and the numeric columns kind 0; the disc
    // type is stored as a UI text key.
    switch (column)
    {
    case 1:
        text = shortDriveName(disc.drive);
        kind = 1;
        break;
    case 2:
        text = uiText(disc.discTypeKey.c_str());
        kind = 2;
        break;
    case 3:
        text = disc.title;
        kind = 1;
        break;
    case 4:
        text = juce::String(disc.trackCount);
        break;
    case 5:
        text = formatTime(disc.lengthSeconds, TimeStyle::Compact);
        break;
    default:
        break;
    }
    // At the row height of 24 the font size is 14.4.
    const float size = 0.6f * static_cast<float>(height);
    juce::Font font(size);
    if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        font = look->getFont(kind, size, juce::Font::plain);
    g.setColour(juce::Colours::black);
    g.setFont(CTVLookAndFeel::fontForText(text, font));
    // Text columns are left-aligned and numbers right-aligned; the text stays on one line and may
    // be squeezed to 70 percent of its width before it is cut.
    const juce::Justification justification =
        column <= 3 ? juce::Justification::centredLeft : juce::Justification::centredRight;
    g.drawFittedText(text, 2, 2, width - 4, height - 4, justification, 1, 0.7f);
    g.setColour(juce::Colour(kLineColour));
    // A one-pixel line at each cell's right edge separates the columns.
    g.fillRect(width - 1, 0, 1, height);
}

void DiscOpenSheet::selectedRowsChanged(int)
{
    m_open->setEnabled(m_table->getNumSelectedRows() > 0);
    // The selection is kept as the first track path of each selected disc, so handleAsyncUpdate
    // can find the same discs after a rescan.
    m_selection.clear();
    const juce::SparseSet<int> rows = m_table->getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] < m_shown.size() && !m_shown[rows[i]]->trackPaths.isEmpty())
            m_selection.add(m_shown[rows[i]]->trackPaths[0]);
}

void DiscOpenSheet::returnKeyPressed(int)
{
    if (m_table->getNumSelectedRows() > 0)
        buttonClicked(m_open.get());
}

void DiscOpenSheet::openSelected()
{
    // Turning reloading off first means a scan reaching the message thread now no longer replaces
    // the rows.
    m_reload = false;
    juce::StringArray paths;
    const juce::SparseSet<int> rows = m_table->getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] < m_shown.size())
            paths.addArray(m_shown[rows[i]]->trackPaths);
    CTVHost* host = CTVHost::GetStoredInstance();
    CommandManager* commands = CommandManager::GetStoredInstance();
    // While busy the command manager beeps; a failing action leaves the list as it was.
    if (!paths.isEmpty() && host != nullptr && commands != nullptr)
        (void)commands->performUndoable(new AddSongActionAtEnd(*host, paths), true, uiText("Action_OpenDisc"));
}

void DiscOpenSheet::buttonClicked(juce::Button* button)
{
    if (button == m_open.get())
    {
        openSelected();
        close();
    }
    else if (button == m_cancel.get())
    {
        close();
    }
}
} // namespace Tavrel
