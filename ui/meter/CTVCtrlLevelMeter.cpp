/*
 * Draws one bar of the level meter from two images of the same size: the lit image below the
 * displayed level, the unlit image above it, and a strip of the lit image for the held peak
 * segment. A level maps to one of 21 segments through the falling threshold table, and kSegments
 * means below every threshold. Each setLevel call moves the displayed level, which rises at once
 * and falls in steps, and the held segment, which rises at once and falls only after the hold
 * time. isMoving tells the owner whether more reports are still needed to finish the fall.
 */
#include "ui/meter/CTVCtrlLevelMeter.h"

#include "ui/look/ProgramImages.h"

#include <algorithm>

const std::array<float, CTVCtrlLevelMeter::kSegments> CTVCtrlLevelMeter::kThresholds = {
    -1.5f,  -3.0f,  -4.5f,  -6.0f,  -7.5f,  -9.0f,  -10.5f, -12.0f, -15.0f, -18.0f, -21.0f,
    -24.0f, -27.0f, -30.0f, -33.0f, -36.0f, -39.0f, -42.0f, -45.0f, -48.0f, -51.0f};
// The tops fall by 10 px from 189, but the last two are 0, so the two lowest segments light no
// pixels.
const std::array<int, CTVCtrlLevelMeter::kSegments> CTVCtrlLevelMeter::kTops = {
    189, 179, 169, 159, 149, 139, 129, 119, 109, 99, 89, 79, 69, 59, 49, 39, 29, 19, 9, 0, 0};

CTVCtrlLevelMeter::CTVCtrlLevelMeter(const juce::Image& unlit, const juce::Image& lit, int channel)
    : m_unlit(unlit),
      m_lit(lit)
{
    setGroup(1);
    setId(channel);
    setSize(unlit.getWidth(), unlit.getHeight());
}

// Returns the first segment whose threshold is below the level: -5 dB gives 3, because -6.0 < -5.
// A level exactly on a threshold goes to the next segment down (-6.0 gives 4), and -60 dB gives
// kSegments.
int CTVCtrlLevelMeter::segmentOf(double level)
{
    for (int i = 0; i < kSegments; ++i)
        if (static_cast<double>(kThresholds[static_cast<size_t>(i)]) < level)
            return i;
    return kSegments;
}

// A rise is shown at once, because max(displayed - step, level) is the level. A fall from -4
// toward -30 passes -5.5, -7, -10, -13, -19 and -25, and then stops at -30, since the step of 12
// would overshoot.
double CTVCtrlLevelMeter::nextDisplayed(double displayed, double level)
{
    if (level == displayed)
        return displayed;
    double step = 12.0;
    if (displayed >= -6.0)
        step = 1.5;
    else if (displayed >= -12.0)
        step = 3.0;
    else if (displayed >= -24.0)
        step = 6.0;
    const double next = std::max(displayed - step, level);
    // A fall that passes -50 dB snaps to kSilence: -45 falling toward -60 would reach -57, so it
    // is shown as -200, and any later level below -50 keeps it there.
    return next < -50.0 ? kSilence : next;
}

void CTVCtrlLevelMeter::setLevel(double level, int holdMs)
{
    const int litBefore = getLitHeight();
    const int heldBefore = m_held;
    m_level = level;
    m_displayed = nextDisplayed(m_displayed, level);
    const int index = segmentOf(level);
    const int64_t now = Tavrel::uiClockMs();
    // A lower index is a higher segment, so a level at or above the held segment renews the peak
    // time, and a higher one is held at once. A lower level replaces the held segment only when
    // holdMs is non-negative and at least holdMs have passed since the last renewal; a negative
    // holdMs waits for resetPeak.
    if (index <= m_held)
        m_lastPeak = now;
    if (index < m_held)
        m_held = index;
    else if (index > m_held && holdMs >= 0 && now - m_lastPeak >= holdMs)
        m_held = index;
    // The picture is the lit height and the held segment: a level that moves
    // inside one segment (or above the top one) paints nothing new.
    if (getLitHeight() != litBefore || m_held != heldBefore)
        repaint();
}

bool CTVCtrlLevelMeter::isMoving(int holdMs) const
{
    return nextDisplayed(m_displayed, m_level) != m_displayed || (holdMs >= 0 && m_held < segmentOf(m_level));
}

void CTVCtrlLevelMeter::resetPeak()
{
    // kSegments means no segment is held, so paint draws no peak strip.
    m_held = kSegments;
    repaint();
}

int CTVCtrlLevelMeter::getLitHeight() const
{
    const int index = segmentOf(m_displayed);
    // A display below every threshold lights nothing.
    return index < kSegments ? kTops[static_cast<size_t>(index)] : 0;
}

void CTVCtrlLevelMeter::paint(juce::Graphics& g)
{
    const int width = m_unlit.getWidth();
    const int height = m_unlit.getHeight();
    // Both images are drawn with the unlit image's size and identical rectangles, unscaled, so the
    // lit image is used as if it had the same size.
    if (!m_unlit.isValid() || !m_lit.isValid() || width <= 0 || height <= 0)
        return;
    g.setOpacity(isEnabled() ? 1.0f : 0.5f);
    const int lit = getLitHeight();
    if (lit > 0)
        g.drawImage(m_lit, 0, height - lit, width, lit, 0, height - lit, width, lit);
    if (height - lit > 0)
        g.drawImage(m_unlit, 0, 0, width, height - lit, 0, 0, width, height - lit);
    if (m_held < kSegments)
    {
        const int top = kTops[static_cast<size_t>(m_held)];
        // The held strip runs from its segment's top down to the next segment's top: segment 18
        // gives 9 px, while segments 19 and 20 give none.
        const int bottom = m_held + 1 < kSegments ? kTops[static_cast<size_t>(m_held + 1)] : 0;
        if (top > bottom)
            g.drawImage(m_lit, 0, height - top, width, top - bottom, 0, height - top, width, top - bottom);
    }
}

void CTVCtrlLevelMeter::mouseDown(const juce::MouseEvent& e)
{
    // A press is passed to the listener's hook, and the hook's result is not used here.
    if (CBfcComponentListener* listener = getListener())
        listener->mouseDownHook(this, e);
}
