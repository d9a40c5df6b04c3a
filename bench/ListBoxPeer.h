#pragma once

// Shared by the song-list benchmarks: the peer list box whose rows draw the same four
// texts as the song list's rows, and the timed scroll that paints page after page.

#include "app/core/TextFormatting.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace qm::bench
{
// A plain framework list box model: number, name, length and format of each song.
class PlainSongModel final : public juce::ListBoxModel
{
public:
    explicit PlainSongModel(CTVHost& host)
        : m_host(host)
    {
    }
    int getNumRows() override { return m_host.GetTrackCount(); }
    void paintListBoxItem(int row, juce::Graphics& g, int, int height, bool) override
    {
        const Tavrel::TrackInfo* song = m_host.GetTrack(row);
        if (song == nullptr)
            return;
        g.setColour(juce::Colours::black);
        g.setFont(15.0f);
        g.drawText(juce::String(row + 1), 0, 0, 40, height, juce::Justification::centredRight);
        g.drawText(song->getTextField(Tavrel::TrackInfo::kSongName), 41, 0, 176, height,
                   juce::Justification::centredLeft);
        const double seconds = song->lengthHours * 3600.0 + song->lengthMinutes * 60.0 + song->lengthSeconds;
        g.drawText(formatTime(seconds, TimeStyle::Compact), 218, 0, 58, height, juce::Justification::centredRight);
        g.drawText(song->formatName + " (" + formatSampleRate(song->sampleRate, true) + ")", 277, 0, 88, height,
                   juce::Justification::centredLeft);
    }

private:
    CTVHost& m_host;
};

// Scrolls to `pages` places spread over the list and paints the list into an image after
// each; seconds per page.
inline double ScrollPages(juce::ListBox& list, int pages)
{
    const int rows = list.getModel()->getNumRows();
    const int visible = std::max(1, list.getHeight() / list.getRowHeight());
    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    const auto start = std::chrono::steady_clock::now();
    for (int page = 0; page < pages; ++page)
    {
        const int row = static_cast<int>(static_cast<int64_t>(page) * std::max(0, rows - visible) / (pages - 1));
        list.getViewport()->setViewPosition(0, row * list.getRowHeight());
        juce::Graphics g(image);
        list.paintEntireComponent(g, true);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / pages;
}
} // namespace qm::bench
