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
// The native window it was made a dialog of: the main window's, or another
// dialog's that it must stay above.
const juce::Identifier kMarkedOwner("qmDialogWindowOwner");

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
    window.getProperties().set(kMarkedOwner, static_cast<juce::int64>(nativeWindowOf(*main)));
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
    // Menus and tooltips are top-level components but no windows of their
    // own for the window manager.
    const auto isShownWindow = [main](juce::Component* window) {
        return window != nullptr && window != main && window->isVisible() &&
               dynamic_cast<juce::TopLevelWindow*>(window) != nullptr;
    };
    const auto isShownNativeWindow = [&](juce::int64 native) {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* window = desktop.getComponent(i);
                isShownWindow(window) && static_cast<juce::int64>(nativeWindowOf(*window)) == native)
                return true;
        return false;
    };
    const auto mainNative = static_cast<juce::int64>(nativeWindowOf(*main));
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* window = desktop.getComponent(i);
        if (!isShownWindow(window))
            continue;
        const auto handle = static_cast<juce::int64>(nativeWindowOf(*window));
        if (handle == 0)
            continue;
        const juce::NamedValueSet& properties = window->getProperties();
        const auto owner = static_cast<juce::int64>(properties[kMarkedOwner]);
        // A dialog kept above another one goes back to the main window once
        // that one is gone.
        if (static_cast<juce::int64>(properties[kMarkedWindow]) != handle ||
            (owner != mainNative && !isShownNativeWindow(owner)))
            markAsDialog(*window, window->isCurrentlyModal(false));
    }

    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    juce::Component* dialog = modal != nullptr ? modal->getTopLevelComponent() : nullptr;
    if (dialog == nullptr || dialog == main || !dialog->isVisible())
        return;
    juce::ComponentPeer* peer = dialog->getPeer();
    if (peer == nullptr)
        return;
    // The window that takes the answers goes above the main window and above
    // the program's other windows. A window manager may raise a modal dialog
    // only together with its owner and the owner's other dialogs, in their
    // order (openbox does), so a box still up under the foremost would stay
    // over it whatever is asked: the foremost is then made a dialog of that
    // box, one the window manager raises on its own (not in the modal state;
    // the framework still blocks the windows under it). Once the box is gone
    // it is the main window's modal dialog again.
    const qm::platform::NativeWindow dialogWindow = nativeWindowOf(*dialog);
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* other = desktop.getComponent(i);
        if (other == dialog || (other != main && !isShownWindow(other)))
            continue;
        const qm::platform::NativeWindow otherWindow = nativeWindowOf(*other);
        if (!qm::platform::isStackedBelow(dialogWindow, otherWindow))
            continue;
        if (other != main)
        {
            // Never a loop of owners: the box goes back to the main window
            // first if it was kept above this dialog.
            if (static_cast<juce::int64>(other->getProperties()[kMarkedOwner]) ==
                static_cast<juce::int64>(dialogWindow))
                markAsDialog(*other, other->isCurrentlyModal(false));
            if (qm::platform::markAsDialogOf(dialogWindow, otherWindow, false))
                dialog->getProperties().set(kMarkedOwner, static_cast<juce::int64>(otherWindow));
        }
        peer->toFront(false);
        return;
    }
}
} // namespace Tavrel
