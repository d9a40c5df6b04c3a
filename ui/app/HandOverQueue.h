#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Tavrel
{
// The later starts' hand-overs (each a working folder and the arguments, as
// the system passed them) that wait for the message thread, in the order they
// came. They are handed to the handler one at a time, and only while the user
// interface holds nothing of the song list: a hand-over opens a song list or
// adds songs, and the dialogs, sheets, in-place editors and sessions keep
// rows of the list, or a question about it, until they end (an export's start
// checks its songs by row and asks about them; the info sheet writes to the
// rows it opened with). Meanwhile they wait and are looked at again every
// kRetryMs. A hand-over whose handling raises a box of its own is handled to
// its end before the next one.
//
// Message thread only.
class HandOverQueue : private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int kRetryMs = 100;

    using Handler = std::function<void(const std::vector<std::string>& items)>;
    // Whether the user interface holds the song list now.
    using BusyCheck = std::function<bool()>;

    // `busy` empty: isUserInterfaceBusy.
    explicit HandOverQueue(Handler handler, BusyCheck busy = {});
    ~HandOverQueue() override;

    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    // Adds a hand-over after the waiting ones; deliver() hands it over.
    void add(std::vector<std::string> items);
    // Hands the waiting hand-overs over while the user interface is free;
    // what is left waits for the next look.
    void deliver();
    int getWaitingCount() const { return static_cast<int>(m_waiting.size()); }

    // A modal component is up (a box, a chooser, a sheet, a menu, an in-place
    // editor, a session's window), a sheet still slides out, the command
    // manager performs an edit, or a session starts or runs.
    static bool isUserInterfaceBusy();

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    Handler m_handler;
    BusyCheck m_busy;
    std::deque<std::vector<std::string>> m_waiting;
    bool m_delivering = false;
};
} // namespace Tavrel
