#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Makes the keys of an alert window answer as its buttons' shortcuts say,
// wherever the keyboard focus is inside it. The framework hands a key to the
// focused button first, and a focused button takes Return as a click on
// itself: with the focus on Cancel, Return would cancel a box whose OK button
// answers Return. Listening on every button of the window, this gives each
// key to the window first (its buttons' keys, Escape, Return of a box with
// one button), then to the button inside a custom component that answers
// it, before the focused button sees it. Space presses the focused button,
// as a click does.
//
// Owned by the window it serves (a member), message thread only. Call
// listenToButtons() whenever the window's children change (a new button or
// custom component); buttons still alive when this goes are let go.
class AlertBoxKeys final : private juce::KeyListener
{
public:
    explicit AlertBoxKeys(juce::AlertWindow& window);
    ~AlertBoxKeys() override;

    AlertBoxKeys(const AlertBoxKeys&) = delete;
    AlertBoxKeys& operator=(const AlertBoxKeys&) = delete;

    void listenToButtons();

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    juce::AlertWindow& m_window;
    std::vector<juce::Component::SafePointer<juce::Button>> m_buttons;
};
