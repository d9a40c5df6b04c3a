#include "ui/windows/DialogPlacement.h"

#include "ui/windows/DialogStacking.h"

#include <algorithm>

namespace Tavrel
{
namespace
{
// How often a window shown elsewhere, or cut short, is put right: a window
// manager may hold it elsewhere, or at another size, for good.
constexpr int kMaxCorrections = 5;
} // namespace

DialogPlacement::DialogPlacement(juce::TopLevelWindow& window, Size size)
    : m_window(window),
      m_size(size)
{
}

void DialogPlacement::placeOver(juce::Component* owner, int width, int height)
{
    m_window.centreAroundComponent(owner, width, height);
    m_placed = m_window.getBounds().withSizeKeepingCentre(width, height);
    m_placedShown = false;
    m_activated = false;
    m_corrections = 0;
}

void DialogPlacement::windowBoundsChanged()
{
    if (m_placed.isEmpty())
        return;
    const juce::Rectangle<int> bounds = m_window.getBounds();
    if (m_size == Size::followed &&
        (bounds.getWidth() > m_placed.getWidth() || bounds.getHeight() > m_placed.getHeight()))
    {
        // Grown by the program: the larger size is taken on, where the
        // window was put (or, once shown, where it is now).
        const int width = std::max(bounds.getWidth(), m_placed.getWidth());
        const int height = std::max(bounds.getHeight(), m_placed.getHeight());
        m_placed = (m_placedShown ? bounds : m_placed).withSizeKeepingCentre(width, height);
    }
    if (!m_placedShown || bounds.getWidth() < m_placed.getWidth() || bounds.getHeight() < m_placed.getHeight())
        checkLater();
}

void DialogPlacement::windowActivated()
{
    if (!m_placed.isEmpty())
        checkLater();
}

void DialogPlacement::checkLater()
{
    if (m_checkPending)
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
    juce::Rectangle<int> onScreen;
    bool managed = false;
    if (!m_window.isShowing() || !DialogStacking::readScreenBounds(m_window, onScreen, managed))
        return;
    if (!m_placedShown && managed && onScreen == m_placed)
    {
        // Shown where it was put, whole: a later move is the user's (a
        // window manager lets windows without a title bar be dragged too).
        m_placedShown = true;
        if (m_window.getBounds() != m_placed)
            m_window.setBounds(m_placed); // brings the framework's idea up to date
        activate();
        return;
    }
    if (m_placedShown && onScreen.getWidth() >= m_placed.getWidth() && onScreen.getHeight() >= m_placed.getHeight())
        return;
    // Not shown yet where it was put, or shown cut short: the framework's
    // idea is out of date, the window manager placed the window itself, or
    // a size the window had before was sent again. Always sent at the size
    // asked for. When the framework's idea is that already, the window
    // manager has yet to carry out the last change; its report comes back
    // here.
    const juce::Rectangle<int> wanted =
        m_placedShown ? onScreen.withSize(m_placed.getWidth(), m_placed.getHeight()) : m_placed;
    if (m_window.getBounds() != wanted && m_corrections < kMaxCorrections)
    {
        ++m_corrections;
        m_window.setBounds(wanted);
    }
}

void DialogPlacement::activate()
{
    if (m_activated)
        return;
    m_activated = true;
    // A window manager may leave the keyboard with the window that had it
    // when a new window appears (its creation came before the manager had
    // taken it over, so the framework's own request went nowhere): the
    // modal window asks for it again now that it is shown.
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    if (modal != nullptr && modal->getTopLevelComponent() == &m_window && !m_window.isActiveWindow())
        m_window.toFront(true);
}
} // namespace Tavrel
