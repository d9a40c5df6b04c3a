/*
 * A label whose inline editor takes its font, colours, input restrictions and input-method
 * settings from the label. The editor keeps the caret in view when typing at the end, and switches
 * to a font that covers the typed text. It turns the input method off before the label commits or
 * cancels. A process-wide flag chooses the editor class for every editor made afterwards.
 * LabelKeyboardFocusTraverser wraps the parent's traverser so Tab moves from an open editor as if
 * from its label, and lands inside the editor of a label being edited.
 */
#include "ui/widgets/LabelWithInlineEditor.h"

#include "ui/look/CTVLookAndFeel.h"
#include "ui/widgets/ComponentDresser.h"
#include "ui/widgets/UndoDisabledTextEditor.h"

#include <atomic>

namespace
{
// Atomic so it can be set from any thread; it is read each time an editor is made, so editors
// already open keep their class.
std::atomic<bool> g_useUndoDisabledEditors{false};

bool OnMessageThread()
{
    const juce::MessageManager* mm = juce::MessageManager::getInstanceWithoutCreating();
    // Also false when no message manager exists, so editor work is skipped then.
    return mm != nullptr && mm->isThisTheMessageThread();
}

// The label's colours that its editor takes.
constexpr int kEditorColourIds[] = {
    juce::TextEditor::backgroundColourId,      juce::TextEditor::textColourId,      juce::TextEditor::highlightColourId,
    juce::TextEditor::highlightedTextColourId, juce::CaretComponent::caretColourId, juce::TextEditor::outlineColourId,
    juce::TextEditor::focusedOutlineColourId,  juce::TextEditor::shadowColourId,
};
} // namespace

LabelWithInlineEditor::LabelWithInlineEditor(const juce::String& name, const juce::String& text)
    : CBfcCtrlLabel(name, text)
{
}

LabelWithInlineEditor::~LabelWithInlineEditor()
{
    // Discards an edit still open rather than committing it.
    hideEditor(true);
}

void LabelWithInlineEditor::setUseUndoDisabledEditors(bool use)
{
    g_useUndoDisabledEditors.store(use);
}

bool LabelWithInlineEditor::getUseUndoDisabledEditors()
{
    return g_useUndoDisabledEditors.load();
}

void LabelWithInlineEditor::setInputRestrictions(int maxLength, const juce::String& allowedCharacters)
{
    m_maxLength = maxLength;
    m_allowedCharacters = allowedCharacters;
    // New restrictions always switch the input method off. An editor already open gets the limits
    // and the switch at once.
    m_imeMode = ImeMode::Off;
    if (juce::TextEditor* editor = getCurrentTextEditor(); editor != nullptr && OnMessageThread())
    {
        // A length of 0 or less becomes 0, which juce::TextEditor reads as no limit.
        editor->setInputRestrictions(m_maxLength > 0 ? m_maxLength : 0, m_allowedCharacters);
        qm::ComponentDresser::enableIme(editor, false);
    }
}

juce::TextEditor* LabelWithInlineEditor::createEditorComponent()
{
    // juce::Label takes ownership of the editor returned.
    juce::TextEditor* editor = getUseUndoDisabledEditors() ? new UndoDisabledTextEditor() : new juce::TextEditor();
    editor->setName(getName());
    editor->setFont(getLookAndFeel().getLabelFont(*this));
    // Only colours set on the label are copied; the rest keep the editor's defaults.
    for (const int id : kEditorColourIds)
        if (isColourSpecified(id))
            editor->setColour(id, findColour(id));
    editor->setInputRestrictions(m_maxLength > 0 ? m_maxLength : 0, m_allowedCharacters);
    // Off disables the input method, and Opened also opens it.
    qm::ComponentDresser::enableIme(editor, m_imeMode != ImeMode::Off);
    if (m_imeMode == ImeMode::Opened)
        qm::ComponentDresser::openIme(editor);
    qm::ComponentDresser::setImeCompositionFont(editor, getLookAndFeel().getLabelFont(*this));
    return editor;
}

void LabelWithInlineEditor::switchImeOff(juce::TextEditor& editor)
{
    if (OnMessageThread())
    {
        qm::ComponentDresser::cancelImeComposition(&editor);
        qm::ComponentDresser::enableIme(&editor, false);
    }
}

void LabelWithInlineEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    // Bring the end of the text into view only when the caret stands at the
    // end already: moving the caret there on every keystroke would send
    // every later character typed in the middle to the end.
    if (OnMessageThread() && !editor.isEmpty() && editor.getHighlightedRegion().isEmpty())
    {
        // The emptiness check above keeps end at 1 or more, so end - 1 is never negative.
        const int end = editor.getTotalNumChars();
        if (editor.getCaretPosition() == end)
        {
            editor.setCaretPosition(end - 1);
            editor.setCaretPosition(end);
        }
    }
    // Typed or pasted text with characters the label's face lacks switches
    // the editor to the face that has them, and back.
    const juce::Font wanted = CTVLookAndFeel::fontForText(editor.getText(), getFont());
    // Applied only on a change, so ordinary keystrokes do not restyle the whole text.
    if (editor.getFont() != wanted)
        editor.applyFontToAllText(wanted);
    // The base handler runs last, after the caret and font are settled.
    CBfcCtrlLabel::textEditorTextChanged(editor);
}

void LabelWithInlineEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // The composition is cancelled and the input method disabled before the base class commits.
    switchImeOff(editor);
    CBfcCtrlLabel::textEditorReturnKeyPressed(editor);
}

void LabelWithInlineEditor::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    switchImeOff(editor);
    CBfcCtrlLabel::textEditorEscapeKeyPressed(editor);
}

void LabelWithInlineEditor::textEditorFocusLost(juce::TextEditor& editor)
{
    CBfcCtrlLabel::textEditorFocusLost(editor);
}

void LabelWithInlineEditor::inputAttemptWhenModal()
{
    if (juce::TextEditor* editor = getCurrentTextEditor())
    {
        // A click outside while a modal component runs ends the edit the way losing focus would:
        // discard or commit, as the label is set up.
        if (doesLossOfFocusDiscardChanges())
            textEditorEscapeKeyPressed(*editor);
        else
            textEditorReturnKeyPressed(*editor);
    }
}

void LabelWithInlineEditor::focusGained(FocusChangeType cause)
{
    // Only focus from the Tab key opens the editor.
    if (cause == focusChangedByTabKey && isEnabled() && isEditable())
        showEditor();
}

std::unique_ptr<juce::ComponentTraverser> LabelWithInlineEditor::createKeyboardFocusTraverser()
{
    // The traverser the label would have without its own: its parent's, so
    // that a list's traverser still decides where Tab goes from here.
    juce::Component* parent = getParentComponent();
    // Without a parent the default traverser is wrapped.
    return std::make_unique<LabelKeyboardFocusTraverser>(*this, parent != nullptr
                                                                    ? parent->createKeyboardFocusTraverser()
                                                                    : std::make_unique<juce::KeyboardFocusTraverser>());
}

void LabelWithInlineEditor::paintOverChildren(juce::Graphics& g)
{
    CBfcCtrlLabel::paintOverChildren(g);
    if (juce::TextEditor* editor = getCurrentTextEditor())
    {
        // The caret's bottom-left in screen coordinates, taken on each paint so the composition
        // window follows the caret.
        const juce::Point<int> caret = editor->localPointToGlobal(editor->getCaretRectangle().getBottomLeft());
        qm::ComponentDresser::setImeCompositionWindow(editor, caret.x, caret.y);
    }
}

LabelKeyboardFocusTraverser::LabelKeyboardFocusTraverser(juce::Label& owner,
                                                         std::unique_ptr<juce::ComponentTraverser> wrapped)
    : m_owner(owner),
      m_wrapped(std::move(wrapped))
{
}

juce::Component* LabelKeyboardFocusTraverser::startFrom(juce::Component* current) const
{
    // An open editor is replaced by its label, so the wrapped traverser moves on from the label's
    // place.
    if (current != nullptr && current == m_owner.getCurrentTextEditor())
        return &m_owner;
    return current;
}

juce::Component* LabelKeyboardFocusTraverser::editorOf(juce::Component* answer)
{
    // A label being edited yields its editor, so focus goes into the edit rather than onto the
    // label.
    if (auto* label = dynamic_cast<juce::Label*>(answer); label != nullptr && label->isBeingEdited())
        return label->getCurrentTextEditor();
    return answer;
}

juce::Component* LabelKeyboardFocusTraverser::getNextComponent(juce::Component* current)
{
    // Without a wrapped traverser there is nowhere to go.
    return m_wrapped != nullptr ? editorOf(m_wrapped->getNextComponent(startFrom(current))) : nullptr;
}

juce::Component* LabelKeyboardFocusTraverser::getPreviousComponent(juce::Component* current)
{
    return m_wrapped != nullptr ? editorOf(m_wrapped->getPreviousComponent(startFrom(current))) : nullptr;
}
