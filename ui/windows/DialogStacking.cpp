#include "ui/windows/DialogStacking.h"

#include "platform/x11/DesktopWindowRoles.h"

namespace Tavrel
{
namespace
{
juce::Component::SafePointer<juce::Component>& mainWindow()
{
    static juce::Component::SafePointer<juce::Component> window;
    return window;
}

bool& checkPending()
{
    static bool pending = false;
    return pending;
}

// The component property that records which native window was marked: the
// framework may make a window's native window again.
const juce::Identifier kMarkedWindow("qmDialogWindowMarked");

qm::platform::NativeWindow nativeWindowOf(const juce::Component& component)
{
    const juce::ComponentPeer* peer = component.getPeer();
    return peer != nullptr ? reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle()) : 0;
}
} // namespace

void DialogStacking::setMainWindow(juce::Component* window)
{
    mainWindow() = window;
    // Windows the framework makes itself (the file choosers of its filename
    // fields) are marked once the window manager has taken them over: the
    // change of its client list says when, whether or not it gives them the
    // keyboard focus (which it may refuse to a window without an owner).
    // Its restacks are checked the same way. Without a display there is
    // nothing to watch (and no window to keep in front).
    if (window != nullptr)
        (void)qm::platform::watchClientStacking([] { keepDialogsInFront(); }); // false: no display
    else
        (void)qm::platform::watchClientStacking({}); // always true
}

juce::Component* DialogStacking::getMainWindow()
{
    return mainWindow().getComponent();
}

bool DialogStacking::markAsDialog(juce::Component& window, bool modal)
{
    juce::Component* main = getMainWindow();
    if (main == nullptr || &window == main)
        return false;
    const qm::platform::NativeWindow handle = nativeWindowOf(window);
    if (!qm::platform::markAsDialogOf(handle, nativeWindowOf(*main), modal))
        return false;
    window.getProperties().set(kMarkedWindow, static_cast<juce::int64>(handle));
    return true;
}

bool DialogStacking::readScreenBounds(const juce::Component& window, juce::Rectangle<int>& bounds, bool& managed)
{
    const auto read = qm::platform::clientPositionOf(nativeWindowOf(window));
    if (!read)
        return false;
    bounds = {read->x, read->y, read->width, read->height};
    managed = read->managed;
    return true;
}

void DialogStacking::keepDialogsInFront()
{
    if (checkPending() || getMainWindow() == nullptr)
        return;
    checkPending() = true;
    // The framework's own restack is sent after the call that led here.
    juce::MessageManager::callAsync([] {
        checkPending() = false;
        keepDialogsInFrontNow();
    });
}

void DialogStacking::keepDialogsInFrontNow()
{
    juce::Component* main = getMainWindow();
    if (main == nullptr || main->getPeer() == nullptr)
        return;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* window = desktop.getComponent(i);
        // Menus and tooltips are top-level components but no windows of
        // their own for the window manager.
        if (window == nullptr || window == main || !window->isVisible() ||
            dynamic_cast<juce::TopLevelWindow*>(window) == nullptr)
            continue;
        const auto handle = static_cast<juce::int64>(nativeWindowOf(*window));
        if (handle != 0 && static_cast<juce::int64>(window->getProperties()[kMarkedWindow]) != handle)
            markAsDialog(*window, window->isCurrentlyModal(false));
    }

    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    juce::Component* dialog = modal != nullptr ? modal->getTopLevelComponent() : nullptr;
    if (dialog == nullptr || dialog == main || !dialog->isVisible())
        return;
    if (juce::ComponentPeer* peer = dialog->getPeer();
        peer != nullptr && qm::platform::isStackedBelow(nativeWindowOf(*dialog), nativeWindowOf(*main)))
        peer->toFront(false);
}
} // namespace Tavrel
