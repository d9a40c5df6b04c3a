#include "ui/windows/AlertBoxKeys.h"

#include <algorithm>

namespace
{
// Every button inside the component, those inside custom components included.
void collectButtons(juce::Component& component, std::vector<juce::Button*>& buttons)
{
    for (juce::Component* child : component.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*>(child))
            buttons.push_back(button);
        collectButtons(*child, buttons);
    }
}
} // namespace

AlertBoxKeys::AlertBoxKeys(juce::AlertWindow& window)
    : m_window(window)
{
}

AlertBoxKeys::~AlertBoxKeys()
{
    for (const auto& button : m_buttons)
        if (button != nullptr)
            button->removeKeyListener(this);
}

void AlertBoxKeys::listenToButtons()
{
    std::vector<juce::Button*> buttons;
    collectButtons(m_window, buttons);
    for (juce::Button* button : buttons)
    {
        const bool known = std::any_of(m_buttons.begin(), m_buttons.end(),
                                       [button](const auto& listened) { return listened == button; });
        if (known)
            continue;
        button->addKeyListener(this);
        m_buttons.emplace_back(button);
    }
    // Buttons that went (a custom component taken out and deleted).
    m_buttons.erase(
        std::remove_if(m_buttons.begin(), m_buttons.end(), [](const auto& listened) { return listened == nullptr; }),
        m_buttons.end());
}

bool AlertBoxKeys::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    // The window's own buttons' keys, Escape (which the window may refuse)
    // and Return of a box with one button.
    if (static_cast<juce::Component&>(m_window).keyPressed(key))
        return true;
    // Buttons inside custom components (a row of question buttons).
    std::vector<juce::Button*> buttons;
    collectButtons(m_window, buttons);
    for (juce::Button* button : buttons)
        if (button->isEnabled() && button->isRegisteredForShortcut(key))
        {
            button->triggerClick();
            return true;
        }
    if (key == juce::KeyPress(juce::KeyPress::spaceKey))
        if (auto* button = dynamic_cast<juce::Button*>(origin); button != nullptr && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }
    return false;
}
