#include "ui/windows/MessageBoxes.h"

#include "ui/look/CTVLookAndFeel.h"
#include "ui/windows/DialogStacking.h"

#include "app/core/CBJXResource.h"

namespace
{
bool isTopLevelWindow(const juce::Component* target)
{
    return dynamic_cast<const juce::TopLevelWindow*>(target) != nullptr;
}

juce::String joinMessage(const juce::String& message, const juce::String& secondText)
{
    return secondText.isEmpty() ? message : message + "\n\n" + secondText;
}

// A button text of the string table; the English text when the table lacks
// it, so that no box shows a blank button.
juce::String buttonText(const char* key, const char* fallback)
{
    const auto text = CBJXResource::GetString(key);
    return text.isEmpty() ? juce::String(fallback) : text;
}

// The lower-case first character of a button text (0 for an empty text).
juce::juce_wchar accessLetter(const juce::String& text)
{
    return juce::CharacterFunctions::toLowerCase(text[0]);
}

juce::KeyPress letterKey(juce::juce_wchar letter)
{
    return letter == 0 ? juce::KeyPress() : juce::KeyPress(static_cast<int>(letter));
}

// The first field inside the component that takes typing, depth first in
// child order (the order in which a dialog adds its fields and rows): a text
// editor that is not read-only, or an editable label. Fields in rows and
// other custom components count as much as the dialog's own.
juce::Component* firstTypingField(juce::Component& parent)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (!child->isShowing() || !child->isEnabled())
            continue;
        if (auto* field = dynamic_cast<juce::TextEditor*>(child); field != nullptr && !field->isReadOnly())
            return field;
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isEditable())
            return label;
        if (juce::Component* inner = firstTypingField(*child))
            return inner;
    }
    return nullptr;
}
} // namespace

DialogAlertWindow::DialogAlertWindow(const juce::String& title, const juce::String& message,
                                     juce::MessageBoxIconType icon)
    : juce::AlertWindow(title, message, icon)
{
    getProperties().set(CTVLookAndFeel::kAlertMessageProperty, message);
    // The window is on the desktop but not shown yet: the window manager
    // sees its owner when it first shows it.
    Tavrel::DialogStacking::markAsDialog(*this, true);
}

void DialogAlertWindow::childrenChanged()
{
    juce::AlertWindow::childrenChanged();
    m_keys.listenToButtons();
}

void DialogAlertWindow::visibilityChanged()
{
    juce::AlertWindow::visibilityChanged();
    // Each time it is shown, before its window is mapped.
    juce::Component* main = Tavrel::DialogStacking::getMainWindow();
    if (isVisible() && main != nullptr && main != this)
        m_placement.placeOver(main, getWidth(), getHeight());
}

void DialogAlertWindow::moved()
{
    juce::AlertWindow::moved();
    m_placement.windowBoundsChanged();
}

void DialogAlertWindow::resized()
{
    juce::AlertWindow::resized();
    m_placement.windowBoundsChanged();
}

void DialogAlertWindow::activeWindowStatusChanged()
{
    juce::AlertWindow::activeWindowStatusChanged();
    if (!isActiveWindow())
        return;
    m_placement.windowActivated();
    // The framework gives the keyboard to the first control it finds when
    // the window gets it; the first text field is the one a user types into
    // first. An editable label takes typing only in its editor, which is
    // opened for it; that editor leaves Return and Escape to the dialog, as
    // the dialog's own text fields do (keyPressed).
    if (m_fieldFocused)
        return;
    juce::Component* field = firstTypingField(*this);
    if (auto* label = dynamic_cast<juce::Label*>(field))
    {
        // A label's editor makes the label modal; opened from a message, it
        // comes after the dialog's own modal loop has started, which would
        // otherwise end (cancelled) with the label's modal state.
        m_fieldFocused = true;
        juce::MessageManager::callAsync([label = juce::Component::SafePointer<juce::Label>(label)] {
            if (label == nullptr || !label->isShowing() || label->isBeingEdited())
                return;
            label->showEditor();
            // The label's editor makes the label modal, and a modal label
            // takes a click outside the dialog as the end of its editing, with
            // no refusal told; left to the dialog's modal state, such a click
            // is refused as for every dialog, and the editor still ends (its
            // text kept) when it loses the keyboard.
            if (label->isCurrentlyModal(false))
                label->exitModalState(0);
            if (juce::TextEditor* editor = label->getCurrentTextEditor())
            {
                editor->setEscapeAndReturnKeysConsumed(false);
                editor->grabKeyboardFocus();
            }
        });
        return;
    }
    if (field == nullptr)
        return;
    field->grabKeyboardFocus();
    m_fieldFocused = field->hasKeyboardFocus(false);
}

bool DialogAlertWindow::keyPressed(const juce::KeyPress& key)
{
    // Return or Escape from a label's editor: the label takes (Return) or
    // drops (Escape) the text before the dialog answers. Its editor would do
    // so only from a posted message, after a button that answers at once
    // (on the key's release) had ended the dialog and the text with it.
    const bool escape = key.isKeyCode(juce::KeyPress::escapeKey);
    if (escape || key.isKeyCode(juce::KeyPress::returnKey))
        if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
            focused != nullptr && isParentOf(focused))
            if (auto* label = dynamic_cast<juce::Label*>(focused->getParentComponent());
                label != nullptr && label->getCurrentTextEditor() == focused)
                label->hideEditor(escape);
    return juce::AlertWindow::keyPressed(key);
}

CustomAlertWindow::CustomAlertWindow(const juce::String& title, const juce::String& message,
                                     juce::MessageBoxIconType icon)
    : DialogAlertWindow(title, message, icon)
{
}

bool CustomAlertWindow::canModalEventBeSentToComponent(const juce::Component* target)
{
    return isTopLevelWindow(target);
}

void CustomAlertWindow::inputAttemptWhenModal()
{
    DialogAlertWindow::inputAttemptWhenModal();
    Tavrel::DialogStacking::keepDialogsInFront();
}

SemiModalAlertWindow::SemiModalAlertWindow(const juce::String& title, const juce::String& message,
                                           juce::MessageBoxIconType icon, ModalEventSendDelegate* delegate)
    : DialogAlertWindow(title, message, icon),
      m_delegate(delegate)
{
}

void SemiModalAlertWindow::inputAttemptWhenModal()
{
    DialogAlertWindow::inputAttemptWhenModal();
    Tavrel::DialogStacking::keepDialogsInFront();
}

bool SemiModalAlertWindow::keyPressed(const juce::KeyPress& key)
{
    if (!m_escapeCloses && key.isKeyCode(juce::KeyPress::escapeKey))
        return true;
    return DialogAlertWindow::keyPressed(key);
}

bool SemiModalAlertWindow::canModalEventBeSentToComponent(const juce::Component* target)
{
    if (m_delegate != nullptr)
        return m_delegate->canModalEventBeSentToComponent(target, this);
    return isTopLevelWindow(target);
}

void showOkMessageBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& secondText)
{
    auto window = std::make_unique<CustomAlertWindow>(title, joinMessage(message, secondText), icon);
    window->addButton(buttonText("Button_Ok", "OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                      juce::KeyPress(juce::KeyPress::escapeKey));
    window->runModalLoop();
}

bool showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                     const juce::String& okText, const juce::String& cancelText, const juce::String& secondText)
{
    const auto ok = okText.isNotEmpty() ? okText : buttonText("Button_Ok", "OK");
    const auto cancel = cancelText.isNotEmpty() ? cancelText : buttonText("Button_Cancel", "Cancel");
    const auto okLetter = accessLetter(ok);
    auto cancelLetter = accessLetter(cancel);
    if (cancelLetter == okLetter)
        cancelLetter = 0;

    auto window = std::make_unique<CustomAlertWindow>(title, joinMessage(message, secondText), icon);
    window->addButton(cancel, 0, juce::KeyPress(juce::KeyPress::escapeKey), letterKey(cancelLetter));
    window->addButton(ok, 1, juce::KeyPress(juce::KeyPress::returnKey), letterKey(okLetter));
    return window->runModalLoop() == 1;
}

int showYesNoCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       const juce::String& secondText)
{
    return showYesNoCancelBox(icon, title, message, {}, {}, {}, secondText);
}

int showYesNoCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       const juce::String& yesText, const juce::String& noText, const juce::String& cancelText,
                       const juce::String& secondText)
{
    const auto yes = yesText.isNotEmpty() ? yesText : buttonText("Button_Yes", "Yes");
    const auto no = noText.isNotEmpty() ? noText : buttonText("Button_No", "No");
    const auto cancel = cancelText.isNotEmpty() ? cancelText : buttonText("Button_Cancel", "Cancel");
    const auto yesLetter = accessLetter(yes);
    auto noLetter = accessLetter(no);
    auto cancelLetter = accessLetter(cancel);
    if (cancelLetter == yesLetter || cancelLetter == noLetter)
        cancelLetter = 0;
    if (noLetter == yesLetter)
        noLetter = 0;

    auto window = std::make_unique<CustomAlertWindow>(title, joinMessage(message, secondText), icon);
    window->addButton(cancel, 0, juce::KeyPress(juce::KeyPress::escapeKey), letterKey(cancelLetter));
    window->addButton(no, 2, juce::KeyPress(juce::KeyPress::backspaceKey), letterKey(noLetter));
    window->addButton(yes, 1, juce::KeyPress(juce::KeyPress::returnKey), letterKey(yesLetter));
    const int result = window->runModalLoop();
    return juce::jlimit(0, 2, result);
}
