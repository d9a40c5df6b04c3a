/*
 * Draws one frame of a filmstrip image whose frames are stacked vertically. getShownFrame chooses
 * the frame from the animating and done flags, and paint copies that band. The timer steps the
 * frame index and repaints. stopAnimation leaves the done frame showing until reset returns the
 * icon to frame 0.
 */
#include "ui/songlist/CTVCtrlIcon.h"

#include <algorithm>

CTVCtrlIcon::~CTVCtrlIcon()
{
    stopTimer();
}

void CTVCtrlIcon::setImage(const juce::Image& image, int frameCount)
{
    m_image = image;
    m_frameCount = frameCount;
    m_frameWidth = image.getWidth();
    // A 32x96 image with frameCount 3 gives 32x32 frames. A frameCount of 0 or below leaves the
    // height at 0, so getShownFrame returns -1 and nothing is painted.
    m_frameHeight = frameCount > 0 ? image.getHeight() / frameCount : 0;
    const juce::MessageManagerLock lock;
    setSize(m_frameWidth, m_frameHeight);
    repaint();
}

void CTVCtrlIcon::startAnimation()
{
    m_animating = true;
    startTimer(m_frameIntervalMs);
}

void CTVCtrlIcon::setFrameInterval(int milliseconds)
{
    // juce::Timer stops on an interval of 0 or below, so the clamp keeps the animation running.
    m_frameIntervalMs = std::max(1, milliseconds);
    if (m_animating)
        startTimer(m_frameIntervalMs);
}

void CTVCtrlIcon::stopAnimation()
{
    stopTimer();
    const juce::MessageManagerLock lock;
    m_done = true;
    if (m_animating)
    {
        m_animating = false;
        repaint();
    }
}

void CTVCtrlIcon::reset()
{
    m_animating = false;
    m_done = false;
    repaint();
}

int CTVCtrlIcon::getShownFrame() const
{
    if (!m_image.isValid() || m_frameCount <= 0 || m_frameWidth <= 0 || m_frameHeight <= 0)
        return -1;
    // When idle this shows frame 0, and when done it shows frame 1. The clamp keeps a one-frame
    // image on frame 0.
    const int frame = m_animating ? m_frame : (m_done ? 1 : 0);
    return std::clamp(frame, 0, m_frameCount - 1);
}

void CTVCtrlIcon::paint(juce::Graphics& g)
{
    const int frame = getShownFrame();
    if (frame < 0)
        return;
    g.drawImage(m_image, 0, 0, getWidth(), getHeight(), 0, frame * m_frameHeight, m_frameWidth, m_frameHeight);
}

void CTVCtrlIcon::timerCallback()
{
    // Wraps after the last frame: with 4 frames the index runs 0, 1, 2, 3, 0. It keeps its value
    // across stop and start.
    m_frame = m_frameCount > 0 ? (m_frame + 1) % m_frameCount : 0;
    const juce::MessageManagerLock lock;
    repaint();
}
