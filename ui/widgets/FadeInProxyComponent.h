#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Stands in for a component while it fades in: shows a snapshot of it,
// growing more opaque (and, with a travel or a start scale, moving and
// growing) on every timer tick. The target's kFadingInProperty is true while
// the proxy runs and "0" once its fade has ended. Message thread only.
//
// Two ways to own one:
// - Made without an end callback (as qm::ComponentDresser::fadeIn makes it),
//   the proxy owns itself: it hides the target, shows it again when the fade
//   has ended and then deletes itself. It also goes at once when the target
//   is deleted, so a fade cut short by a quit (its timer never fires again
//   once the loop stops) is deleted with the component it stands for.
// - Made with an end callback, it belongs to its maker, who deletes it at the
//   latest with the target: it leaves the target's visibility alone (its
//   maker keeps the target out of sight as it likes), and when the fade has
//   ended it hides itself and calls the callback, which may delete it.
class FadeInProxyComponent final : public juce::Component, private juce::Timer, private juce::ComponentListener
{
public:
    FadeInProxyComponent(juce::Component& target, int fadeMs, int verticalTravel, float startScale,
                         std::function<void()> onEnd = {});
    ~FadeInProxyComponent() override;

    void paint(juce::Graphics& g) override;

    // One step of the fade at the millisecond counter value now; the timer
    // calls it with the real counter. When the fade ends a proxy that owns
    // itself is deleted, and an owned one calls its end callback, which may
    // delete it: the caller must not touch it afterwards.
    void advanceTo(juce::uint32 now);

    float getAlpha() const { return m_alpha; }
    juce::Component* getTarget() const { return m_target.getComponent(); }

private:
    void timerCallback() override;
    void componentBeingDeleted(juce::Component& component) override;
    void finish();

    juce::Component::SafePointer<juce::Component> m_target;
    // Empty for a proxy that owns itself.
    std::function<void()> m_onEnd;
    bool m_ownsItself = true;
    juce::Image m_snapshot;
    int m_snapshotWidth = 0;
    int m_snapshotHeight = 0;
    juce::uint32 m_fadeMs = 1;
    juce::uint32 m_lastTick = 0;
    juce::uint32 m_elapsedMs = 0;
    float m_alpha = 0.0f;
    float m_alphaPerMs = 0.0f;
    // The start values; the current ones follow from the time elapsed.
    float m_centreX = 0.0f;
    float m_xPerMs = 0.0f;
    float m_centreY = 0.0f;
    float m_yPerMs = 0.0f;
    float m_scale = 1.0f;
    float m_scalePerMs = 0.0f;
};
