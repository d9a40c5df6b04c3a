#include "ui/windows/DialogPlacement.h"

#include "ui/windows/DialogStacking.h"

#include <cstdlib>

namespace Tavrel
{
namespace
{
// How often a window shown elsewhere is put back: a window manager may hold
// it elsewhere for good.
constexpr int kMaxCorrections = 3;
} // namespace

DialogPlacement::DialogPlacement(juce::TopLevelWindow& window, Size size)
    : m_window(window),
      m_size(size)
{
}

void DialogPlacement::placeOver(juce::Component* owner, int width, int height)
{
    m_window.centreAroundComponent(owner, width, height);
    m_placed = m_window.getBounds();
    m_placedShown = false;
    m_corrections = 0;
}

void DialogPlacement::windowBoundsChanged()
{
    if (m_placed.isEmpty() || m_placedShown)
        return;
    const juce::Rectangle<int> bounds = m_window.getBounds();
    if (m_size == Size::followed &&
        (bounds.getWidth() != m_placed.getWidth() || bounds.getHeight() != m_placed.getHeight()))
    {
        // Grown or shrunk by the program, where it was put or around the
        // same centre (to a pixel, as halves round): the new size is taken on.
        const juce::Point<int> offset = bounds.getCentre() - m_placed.getCentre();
        if (bounds.getPosition() == m_placed.getPosition() || (std::abs(offset.x) <= 1 && std::abs(offset.y) <= 1))
        {
            m_placed = bounds;
            return;
        }
    }
    if (bounds != m_placed)
        checkLater();
}

void DialogPlacement::windowActivated()
{
    if (!m_placed.isEmpty())
        checkLater();
}

void DialogPlacement::checkLater()
{
    if (m_placedShown || m_checkPending)
        return;
    m_checkPending = true;
    // Once the current event has been handled.
    juce::MessageManager::callAsync([this, window = juce::Component::SafePointer<juce::Component>(&m_window)] {
        if (window != nullptr)
            check();
    });
}

void DialogPlacement::check()
{
    m_checkPending = false;
    juce::Point<int> onScreen;
    bool managed = false;
    if (m_placedShown || !m_window.isShowing() || !DialogStacking::readScreenPosition(m_window, onScreen, managed))
        return;
    if (managed && onScreen == m_placed.getPosition() && m_window.getLocalBounds() == m_placed.withZeroOrigin())
    {
        // Shown where it was put: a later move is the user's (a window
        // manager lets windows without a title bar be dragged too).
        m_placedShown = true;
        if (m_window.getPosition() != m_placed.getPosition())
            m_window.setTopLeftPosition(m_placed.getPosition()); // brings the framework's idea up to date
        return;
    }
    // Not shown yet where it was put: the framework's idea is out of date,
    // or the window manager placed the window itself.
    if (m_window.getBounds() != m_placed && m_corrections < kMaxCorrections)
    {
        ++m_corrections;
        m_window.setBounds(m_placed);
    }
}
} // namespace Tavrel
