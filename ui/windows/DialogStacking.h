#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavrel
{
// Keeps the program's own top-level windows (message boxes, choosers,
// option dialogs, progress windows) in front of its main window. Each is
// made a dialog of the main window for the window manager (its owner, the
// dialog type, the modal state where it is modal), and whenever the
// framework restacks the windows around a modal one (it can put the main
// window above the dialog when a sheet inside the main window is modal too),
// the modal dialog is brought back in front. Message thread only.
class DialogStacking
{
public:
    // The owner of every dialog; null when it goes. Not owned. While there is
    // one, every change of the window manager's client list or stacking
    // order is followed by keepDialogsInFront().
    static void setMainWindow(juce::Component* window);
    static juce::Component* getMainWindow();

    // Makes the window, which must be on the desktop, a dialog of the main
    // window. False when there is no main window, the window is the main
    // window, or the system refuses.
    static bool markAsDialog(juce::Component& window, bool modal);

    // Where the window's native window is on the screen and its size, as the
    // system has them now (the framework's idea of them can lag behind a
    // window manager's reparenting, or be a size the window had before), and
    // whether a window manager has taken it over. False when that cannot be
    // read.
    static bool readScreenBounds(const juce::Component& window, juce::Rectangle<int>& bounds, bool& managed);

    // Once the current event has been handled: marks every shown top-level
    // window that is not marked yet (or whose owner went), and puts the
    // topmost modal window back above the main window and the program's other
    // windows if it was stacked below one of them.
    static void keepDialogsInFront();

private:
    static void keepDialogsInFrontNow();
};
} // namespace Tavrel
