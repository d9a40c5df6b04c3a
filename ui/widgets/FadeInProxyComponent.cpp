/*
 * Runs a temporary component that fades in a snapshot of a target over the target's place. The
 * constructor captures the snapshot, puts the proxy in the target's parent, marks the target with
 * the fading property, and turns the fade length into per-millisecond rates for alpha, centre and
 * scale. Each timer tick calls advanceTo, which derives the current values from the total time
 * elapsed and calls finish once the length has passed. finish detaches the proxy. Then it either
 * calls the owner's callback, or shows the target again, clears the property, posts
 * FadeInEndMessage and deletes itself.
 */
#include "ui/widgets/FadeInProxyComponent.h"

#include "ui/widgets/ComponentDresser.h"

#include <cmath>
#include <utility>

FadeInProxyComponent::FadeInProxyComponent(juce::Component& target, int fadeMs, int verticalTravel, float startScale,
                                           std::function<void()> onEnd)
    : m_target(&target),
      m_onEnd(std::move(onEnd)),
      m_ownsItself(m_onEnd == nullptr)
{
    // A length below one millisecond would divide by zero; such a fade ends
    // on its first tick that sees time pass.
    m_fadeMs = static_cast<juce::uint32>(juce::jmax(1, fadeMs));
    const float length = static_cast<float>(m_fadeMs);

    const auto bounds = target.getBounds();
    m_snapshotWidth = bounds.getWidth();
    m_snapshotHeight = bounds.getHeight();
    // An empty target gets no snapshot, and paint then draws nothing.
    if (!bounds.isEmpty())
        m_snapshot = target.createComponentSnapshot(target.getLocalBounds(), true, 1.0f);

    // With a travel of 20 and a 200 ms fade, m_yPerMs is 0.1, bringing the centre down onto the
    // target's at 200 ms.
    setBounds(bounds.getX(), bounds.getY() - verticalTravel, bounds.getWidth(), bounds.getHeight());
    setVisible(true);
    // A target without a parent leaves the proxy outside any hierarchy, so nothing is shown.
    if (auto* parent = target.getParentComponent())
        parent->addChildComponent(this, -1);
    toFront(false);
    target.getProperties().set(qm::ComponentDresser::kFadingInProperty, true);
    // Only a self-owned proxy hides the target and watches for its deletion.
    if (m_ownsItself)
    {
        target.addComponentListener(this);
        target.setVisible(false);
    }

    m_alpha = 0.0f;
    m_alphaPerMs = 1.0f / length;
    m_centreX = static_cast<float>(getX()) + static_cast<float>(getWidth()) * 0.5f;
    m_xPerMs = 0.0f;
    m_centreY = static_cast<float>(getY()) + static_cast<float>(getHeight()) * 0.5f;
    m_yPerMs = static_cast<float>(verticalTravel) / length;
    m_scale = startScale;
    // For example, a start scale of 0.8 over 200 ms grows by 0.001 per ms and reaches 1.0 at the
    // end.
    m_scalePerMs = (1.0f - startScale) / length;

    setInterceptsMouseClicks(false, false);
    // Ticks every 20 ms when moving and every 33 ms when only fading.
    startTimer(verticalTravel != 0 ? 1000 / 50 : 1000 / 30);
}

FadeInProxyComponent::~FadeInProxyComponent()
{
    stopTimer();
    // The listener was added only for a self-owned proxy.
    if (auto* target = m_target.getComponent(); target != nullptr && m_ownsItself)
        target->removeComponentListener(this);
}

void FadeInProxyComponent::componentBeingDeleted(juce::Component& component)
{
    // Only a proxy that owns itself listens: it has nothing left to stand for.
    if (&component == m_target.getComponent())
        delete this;
}

void FadeInProxyComponent::paint(juce::Graphics& g)
{
    if (!m_snapshot.isValid())
        return;
    g.setOpacity(juce::jlimit(0.0f, 1.0f, m_alpha));
    g.drawImage(m_snapshot, getLocalBounds().toFloat());
}

void FadeInProxyComponent::timerCallback()
{
    advanceTo(juce::Time::getMillisecondCounter());
}

void FadeInProxyComponent::advanceTo(juce::uint32 now)
{
    // The first tick sets the baseline, so the fade starts at that tick. A counter that has not
    // advanced, or has wrapped below the last value, counts as no time.
    if (m_lastTick == 0)
        m_lastTick = now;
    const juce::uint32 elapsed = now > m_lastTick ? now - m_lastTick : 0;
    m_lastTick = now;
    // The values follow from the whole time elapsed rather than being summed
    // tick by tick, so rounding cannot hold the end back by a tick.
    m_elapsedMs += elapsed;
    const float ms = static_cast<float>(m_elapsedMs);
    // Reaching the length forces exactly 1, so float error cannot leave alpha just below it. In a
    // 200 ms fade, 150 ms gives 0.75.
    m_alpha = m_elapsedMs >= m_fadeMs ? 1.0f : juce::jmin(1.0f, m_alphaPerMs * ms);

    if (m_alpha < 1.0f)
    {
        // Bounds are left alone when nothing moves or scales.
        if (m_xPerMs != 0.0f || m_yPerMs != 0.0f || m_scalePerMs != 0.0f)
        {
            const float centreX = m_centreX + m_xPerMs * ms;
            const float centreY = m_centreY + m_yPerMs * ms;
            const float scale = m_scale + m_scalePerMs * ms;
            const int w = juce::roundToInt(static_cast<float>(m_snapshotWidth) * scale);
            const int h = juce::roundToInt(static_cast<float>(m_snapshotHeight) * scale);
            // Re-centred on the current centre: a 100-wide snapshot at scale 0.9 is 90 wide, with
            // its left edge 45 pixels before the centre.
            setBounds(juce::roundToInt(centreX) - w / 2, juce::roundToInt(centreY) - h / 2, w, h);
        }
        repaint();
        return;
    }
    // At full opacity the proxy is not painted again; finish hands over to the target.
    finish();
}

void FadeInProxyComponent::finish()
{
    stopTimer();
    // The proxy is hidden and detached before the callback or the deletion can run.
    setVisible(false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    if (!m_ownsItself)
    {
        if (auto* target = m_target.getComponent())
            target->getProperties().set(qm::ComponentDresser::kFadingInProperty, "0");
        // The callback may delete this proxy: it runs from a copy, last.
        const std::function<void()> onEnd = m_onEnd;
        onEnd();
        return;
    }

    if (auto* target = m_target.getComponent())
    {
        // The listener goes first: if showing the target deletes it, componentBeingDeleted would
        // otherwise delete this proxy in the middle of finish.
        target->removeComponentListener(this);
        target->setVisible(true);
    }
    // Showing the target may have run code that deleted it.
    if (auto* target = m_target.getComponent())
    {
        target->getProperties().set(qm::ComponentDresser::kFadingInProperty, "0");
        // Only a target that is also a message listener is told of the end.
        if (auto* listener = dynamic_cast<juce::MessageListener*>(target))
            listener->postMessage(new qm::ComponentDresser::FadeInEndMessage());
    }
    // The last statement: nothing may touch the proxy after this.
    delete this;
}
