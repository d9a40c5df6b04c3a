/*
 * Draws the current song's play position as a bar image with a filled played part and a point, and
 * turns presses and drags into seeks on the controller. The bar and point images are strips of
 * frames stacked vertically, cut into thirds and fifths when painted. Controller notifications
 * update m_fraction and m_hasSong. While a drag runs, m_dragging keeps positionChanged from
 * overwriting the fraction, so the point stays under the pointer. The release commits the position
 * and hands the position source back to the transport.
 */
#include "ui/transport/TimeBar.h"

#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "ui/look/ProgramImages.h"

#include <algorithm>

namespace
{
// The bar's offset inside the component; positionChanged adds kBarX to the played width to find
// which pixels changed. The point is always drawn from y 0.
constexpr int kBarX = 5;
constexpr int kBarY = 3;
constexpr int kBarHeight = 8;
} // namespace

TimeBar::TimeBar(CTVHost& host)
    : m_host(host)
{
    m_bar = Tavrel::loadProgramImage("TimeSliderBar");
    m_point = Tavrel::loadProgramImage("TimeSliderPoint");
    setSize(650, 20);
    host.AddListener(this);
    host.AddTrackInfoListenerEntry(this, -1);
    // Run once here so the flag and fraction match the track current at construction rather than
    // the defaults.
    currentTrackChanged(&host, host.GetCurrentIndex());
}

TimeBar::~TimeBar()
{
    m_host.RemoveListener(this);
    m_host.RemoveTrackInfoListenerEntries(this);
}

int TimeBar::playedWidth() const
{
    // Truncates: with kRange 632 a fraction of 0.5 gives 316, and only a fraction of 1 (x 631 /
    // 631) fills all 632 pixels.
    return static_cast<int>(static_cast<float>(kRange) * m_fraction);
}

int TimeBar::getPointX() const
{
    if (!m_hasSong)
        return 1;
    // The point's left edge sits 5 pixels before the end of the played part, clamped to 0..626:
    // played 0 gives 0, 316 gives 311, 632 gives 626. Without a song it is 1, where paint draws
    // the no-song point.
    return juce::jlimit(5, kRange - 1, playedWidth()) - 5;
}

void TimeBar::paint(juce::Graphics& g)
{
    if (!m_bar.isValid() || !m_point.isValid())
        return;
    const int barFrame = m_bar.getHeight() / 3;
    const int pointFrame = m_point.getHeight() / 5;
    const int pointWidth = m_point.getWidth();
    if (!m_hasSong)
    {
        g.drawImage(m_bar, kBarX, kBarY, kRange, kBarHeight, 0, 2 * barFrame, m_bar.getWidth(), barFrame);
        g.drawImage(m_point, 1, 0, pointWidth, pointFrame, 0, 4 * pointFrame, pointWidth, pointFrame);
        return;
    }
    const int p = playedWidth();
    g.drawImage(m_bar, kBarX, kBarY, kRange, kBarHeight, 0, 0, m_bar.getWidth(), barFrame);
    // A zero width is not drawn, and the source width is capped at the image's width so the source
    // rectangle stays inside the image.
    if (p > 0)
        g.drawImage(m_bar, kBarX, kBarY, p, kBarHeight, 0, barFrame, juce::jmin(p, m_bar.getWidth()), barFrame);
    g.drawImage(m_point, getPointX(), 0, pointWidth, pointFrame, 0, 0, pointWidth, pointFrame);
}

void TimeBar::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    const int x = clampX(e.x);
    m_dragging = true;
    m_pressedOnBar = true;
    // The clamped x maps to x / 631, for example 300 to about 0.475. m_pressedOnBar lets mouseUp
    // commit only after a press that reached this handler.
    m_fraction = static_cast<float>(x / static_cast<double>(kRange - 1));
    m_host.SetSeekFraction(x / static_cast<double>(kRange - 1));
    m_host.SetPositionSource(CTVHost::kPositionFromTimeBar);
    repaint();
}

void TimeBar::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    m_dragging = true;
    const auto fraction = static_cast<float>(clampX(e.x) / static_cast<double>(kRange - 1));
    // The threshold 0.01 is about 6 pixels of travel; smaller moves neither repaint nor update the
    // fraction.
    if (std::abs(fraction - m_fraction) >= kDragThreshold)
    {
        m_fraction = fraction;
        repaint();
    }
}

void TimeBar::mouseUp(const juce::MouseEvent& e)
{
    // Cleared before the early return, so any release ends the drag.
    m_dragging = false;
    if (e.mods.isRightButtonDown() || !m_pressedOnBar)
        return;
    m_pressedOnBar = false;
    // Uses the released x rather than m_fraction, so a last move below the drag threshold still
    // counts.
    m_host.SetPositionFraction(clampX(e.x) / static_cast<double>(kRange - 1));
    m_host.SetPositionSource(CTVHost::kPositionFromTransport);
}

void TimeBar::positionChanged(CTVHost*)
{
    if (!m_hasSong || m_dragging)
        return;
    const float fraction = m_host.GetProgressFraction();
    if (fraction == m_fraction)
        return;
    const int playedBefore = playedWidth();
    const int pointBefore = getPointX();
    m_fraction = fraction;
    const int played = playedWidth();
    // Fractions that map to the same width need no repaint: 0.500 and 0.501 both give 316.
    if (played == playedBefore)
        return;
    // Only the strip between the old and the new end of the played part,
    // with the point at both places, is painted again.
    const int pointWidth = m_point.isValid() ? m_point.getWidth() : 0;
    // getPointX now reports the new point. For example, when the width goes from 100 to 110 the
    // point moves from 95 to 105. With a 12-pixel point the strip then runs from min(105, 95) = 95
    // to max(115, 117) = 117.
    const int left = std::min(kBarX + std::min(played, playedBefore), std::min(getPointX(), pointBefore));
    const int right = std::max(kBarX + std::max(played, playedBefore), std::max(getPointX(), pointBefore) + pointWidth);
    repaint(left, 0, right - left, getHeight());
}

void TimeBar::currentTrackChanged(CTVHost*, int index)
{
    const Tavrel::TrackInfo* song = m_host.GetTrack(index);
    // A missing or unreadable track counts as no song, and the fraction drops to 0 so the bar is
    // drawn empty.
    m_hasSong = song != nullptr && song->readable;
    if (!m_hasSong)
        m_fraction = 0.0f;
    // The lock lets the repaint run when the notification arrives off the message thread.
    const juce::MessageManagerLock lock;
    repaint();
}

void TimeBar::dataSpecChanged(Tavrel::TrackInfo* track)
{
    // Only the current song decides; a change of another song's record (a
    // row checking its file, say) says nothing about the bar.
    if (track == nullptr || track != m_host.GetTrack(m_host.GetCurrentIndex()))
        return;
    // Unlike a track change, this keeps the fraction; only the flag is reread.
    m_hasSong = track->readable;
    repaint();
}
