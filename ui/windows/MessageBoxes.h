#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/windows/AlertBoxKeys.h"
#include "ui/windows/DialogPlacement.h"

// The program's modal message boxes. Callers pass texts already looked up in
// the UI-string table; only the default button texts are looked up here.

// The framework's alert window as the program's dialog: a modal dialog of
// the main window for the window manager, centred over it whenever it is
// shown and held there, whole, until it is shown so (DialogPlacement), and
// answering its buttons' keys wherever the keyboard focus is in it
// (AlertBoxKeys). A box with text fields has the keyboard in its first field
// (a text editor or an editable label, also inside a row or another custom
// component) when it first becomes active; Return and Escape there answer
// the box, a label taking or dropping its text first. It keeps its message
// for the look-and-feel (kAlertMessageProperty).
class DialogAlertWindow : public juce::AlertWindow
{
public:
    DialogAlertWindow(const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);

    bool keyPressed(const juce::KeyPress& key) override;

protected:
    void childrenChanged() override;
    void visibilityChanged() override;
    void moved() override;
    void resized() override;
    void activeWindowStatusChanged() override;

private:
    AlertBoxKeys m_keys{*this};
    Tavrel::DialogPlacement m_placement{*this, Tavrel::DialogPlacement::Size::followed};
    bool m_fieldFocused = false;
};

// The program's dialog alert window that lets other top-level windows (a
// progress window, for one) take events while it is modal, and keeps itself
// in front of the main window.
class CustomAlertWindow : public DialogAlertWindow
{
public:
    CustomAlertWindow(const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);

    bool canModalEventBeSentToComponent(const juce::Component* target) override;
    void inputAttemptWhenModal() override;
};

// Decides for a semi-modal alert window which components take events while it
// is modal.
class ModalEventSendDelegate
{
public:
    virtual ~ModalEventSendDelegate() = default;
    virtual bool canModalEventBeSentToComponent(const juce::Component* target, juce::Component* window) = 0;
};

// A dialog alert window whose modal behaviour a delegate decides, and whose
// Escape key can be switched off.
class SemiModalAlertWindow : public DialogAlertWindow
{
public:
    // The delegate is not owned and may be null.
    SemiModalAlertWindow(const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                         ModalEventSendDelegate* delegate);

    void setEscapeCloses(bool closes) { m_escapeCloses = closes; }
    bool getEscapeCloses() const { return m_escapeCloses; }

    bool keyPressed(const juce::KeyPress& key) override;
    bool canModalEventBeSentToComponent(const juce::Component* target) override;
    void inputAttemptWhenModal() override;

private:
    ModalEventSendDelegate* m_delegate = nullptr;
    bool m_escapeCloses = true;
};

// A notice with one OK button (Return and Escape choose it).
void showOkMessageBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& secondText = {});

// A question with OK and Cancel; empty button texts get "OK" and "Cancel" of
// the string table. True when OK was chosen (Return, or OK's first letter);
// Escape chooses Cancel; both wherever the focus is. Space and a click press
// the focused button.
bool showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                     const juce::String& okText = {}, const juce::String& cancelText = {},
                     const juce::String& secondText = {});

// A question with Yes, No and Cancel: 1 for Yes (Return), 2 for No
// (Backspace), 0 for Cancel (Escape), wherever the focus is.
int showYesNoCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       const juce::String& secondText = {});
// The same with the three buttons' texts (an empty text: the table's).
int showYesNoCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       const juce::String& yesText, const juce::String& noText, const juce::String& cancelText,
                       const juce::String& secondText);
