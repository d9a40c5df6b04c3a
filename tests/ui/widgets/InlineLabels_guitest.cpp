/*
 * Tests in-house widgets: labels that edit their text in an inline editor, a button that draws
 * cells of an image matrix, and a list box. The InlineLabels fixture puts two editable labels in a
 * temporary window on the desktop; Key and Type send keys through the window's peer, and every
 * step pumps posted messages so focus and editor changes have happened before the checks.
 * EditorEvents counts the editor callbacks the labels hand to their listener. The fixture's
 * destructor turns off the program-wide choice of undo-disabled editors, so one test's setting
 * does not reach the next.
 */
#include <gtest/gtest.h>

#include "tests/ui/GuiTestHelpers.h"
#include "ui/widgets/CBfcCtrlListBox.h"
#include "ui/widgets/LabelWithInlineEditor.h"
#include "ui/widgets/MatrixImageButton.h"
#include "ui/widgets/UndoDisabledTextEditor.h"

namespace
{
// Counts the editor events that labels hand to their listener.
struct EditorEvents final : public CBfcComponentListener
{
    void textChanged(CBfcComponent*) override { ++changed; }
    void returnKeyPressed(CBfcComponent* c) override
    {
        ++returns;
        // Reads the label's text inside the callback, so a test can check that the label already
        // holds the new text when the listener hears of Return.
        textAtReturn = dynamic_cast<juce::Label*>(c)->getText();
    }
    void escapeKeyPressed(CBfcComponent*) override { ++escapes; }
    void textEdited(CBfcComponent*) override { ++edited; }
    int changed = 0, returns = 0, escapes = 0, edited = 0;
    juce::String textAtReturn;
};

// Two in-place labels in a window on the desktop; keys go through the
// window's peer, as the X server's would.
class InlineLabels : public ::testing::Test
{
protected:
    struct Panel final : public juce::Component
    {
        // Records every key that bubbles up to the panel and claims only Delete.
        bool keyPressed(const juce::KeyPress& key) override
        {
            keys.add(key.getTextDescription());
            return key.isKeyCode(juce::KeyPress::deleteKey);
        }
        juce::StringArray keys;
    };

    InlineLabels()
    {
        for (int i = 0; i < 2; ++i)
        {
            // The first label starts as "hello", the second as "second".
            labels[i] = std::make_unique<LabelWithInlineEditor>("Label", i == 0 ? "hello" : "second");
            labels[i]->setBounds(10, 10 + 30 * i, 200, 22);
            // With JUCE's setEditable arguments the editor opens on a double-click, not a single
            // click, and losing focus discards the edit.
            labels[i]->setEditable(false, true, true);
            labels[i]->setWantsKeyboardFocus(true);
            labels[i]->setListener(&events);
            panel.addAndMakeVisible(*labels[i]);
        }
        // Makes the panel the scope of keyboard focus moves, which the Tab test relies on.
        panel.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
        panel.setSize(240, 80);
        // Key needs a real peer, so the panel must be on the desktop before any key is sent.
        panel.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        panel.setVisible(true);
        qm::test::PumpPosted();
    }
    ~InlineLabels() override { LabelWithInlineEditor::setUseUndoDisabledEditors(false); }

    void Key(const juce::KeyPress& key)
    {
        panel.getPeer()->handleKeyPress(key);
        qm::test::PumpPosted();
    }
    void Type(const juce::String& text)
    {
        // Key code 0 with the character as text, so each character arrives as typed text.
        for (const juce::juce_wchar c : text)
            Key(juce::KeyPress(0, {}, c));
    }
    juce::TextEditor* Open(int i)
    {
        labels[i]->showEditor();
        qm::test::PumpPosted();
        // Null when no editor opened; the tests assert on it before use.
        return labels[i]->getOpenEditor();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    EditorEvents events;
    Panel panel;
    std::unique_ptr<LabelWithInlineEditor> labels[2];
};

TEST(MatrixButton, CellsAndStates)
{
    // Tests without the fixture need their own GUI initialiser.
    juce::ScopedJuceInitialiser_GUI framework;
    // A 90 x 60 image of 3 columns and 3 rows, each cell its own colour.
    juce::Image image(juce::Image::ARGB, 90, 60, true);
    auto cellColour = [](int column, int row) {
        // Red grows with the column and green with the row (40, 120, 200), so every cell differs:
        // column 2, row 1 is (200, 120, 7).
        return juce::Colour::fromRGB(uint8_t(40 + 80 * column), uint8_t(40 + 80 * row), 7);
    };
    {
        juce::Graphics g(image);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                g.setColour(cellColour(c, r)), g.fillRect(c * 30, r * 20, 30, 20);
    }
    juce::Component parent;
    MatrixImageButton button("Button", image, 3);
    parent.setSize(100, 100);
    parent.addAndMakeVisible(button);
    // 90 / 3 columns gives 30 wide and 60 / 3 rows gives 20 tall, the size of one cell.
    EXPECT_EQ(button.getWidth(), 30);
    EXPECT_EQ(button.getHeight(), 20);
    EXPECT_FALSE(button.getWantsKeyboardFocus());

    // The current column of the normal row; setState clamps, advance wraps.
    button.setState(7);
    EXPECT_EQ(button.getState(), 2);
    EXPECT_EQ(qm::test::CentreColour(button), cellColour(2, 0));
    // Advancing from the last column, 2, wraps to 0.
    button.advance();
    EXPECT_EQ(button.getState(), 0);
    button.setState(-1);
    EXPECT_EQ(button.getState(), 0);
    button.setState(2);

    // Down: the pressed row, source cell (60, 20, 30, 20).
    struct Painter : public MatrixImageButton
    {
        using MatrixImageButton::MatrixImageButton;
        using MatrixImageButton::paintButton;
    };
    // Painter exposes the protected paintButton so the pressed look can be drawn straight into an
    // image, without a real mouse press.
    Painter painter("P", image, 3);
    painter.setState(2);
    juce::Image pressed(juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g(pressed);
        painter.paintButton(g, false, true);
    }
    // The centre of the 30 x 20 picture, inside cell (60, 20).
    EXPECT_EQ(pressed.getPixelAt(15, 10), cellColour(2, 1));

    // A disabled parent and a disabled button both draw from row 2.
    parent.setEnabled(false);
    EXPECT_EQ(qm::test::CentreColour(button), cellColour(2, 2)) << "a disabled parent draws the disabled row";
    parent.setEnabled(true);
    button.setEnabled(false);
    EXPECT_EQ(qm::test::CentreColour(button), cellColour(2, 2));
}

TEST(InHouseListBox, IsItsOwnModel)
{
    juce::ScopedJuceInitialiser_GUI framework;
    CBfcCtrlListBox box("List");
    EXPECT_EQ(box.getModel(), &box);
    EXPECT_EQ(box.getGroup(), 3);
    EXPECT_EQ(box.getId(), 0);
    EXPECT_EQ(box.getListener(), nullptr);
}

TEST_F(InlineLabels, RestrictionsAndLengths)
{
    // Length 0 with a set of allowed characters; after this restriction the label reports its IME
    // mode as Off.
    labels[0]->setInputRestrictions(0, "+-0123456789.");
    EXPECT_EQ(labels[0]->getImeMode(), LabelWithInlineEditor::ImeMode::Off);
    juce::TextEditor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    // Cleared first so the typed text alone is compared.
    editor->setText({}, false);
    Type("1a2.5");
    EXPECT_EQ(editor->getText(), "12.5") << "a character outside the set is refused";
    // Escape closes the editor before the second label is used.
    Key(juce::KeyPress(juce::KeyPress::escapeKey));

    // Maximum length 0: no limit. A limit set while editing applies at once.
    labels[1]->setInputRestrictions(0, {});
    editor = Open(1);
    ASSERT_NE(editor, nullptr);
    editor->setText({}, false);
    const juce::String longText = juce::String::repeatedString("x", 300);
    Type(longText);
    EXPECT_EQ(editor->getText(), longText);
    // The new limit of 2 applies to the open editor at once, so "abc" becomes "ab".
    labels[1]->setInputRestrictions(2, {});
    editor->setText({}, false);
    Type("abc");
    EXPECT_EQ(editor->getText(), "ab");
    Key(juce::KeyPress(juce::KeyPress::escapeKey));
}

TEST_F(InlineLabels, ReturnEscapeAndTheCaret)
{
    // Typing in the middle keeps the caret where the user put it.
    juce::TextEditor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    // The caret goes between "he" and "llo", so "ab" lands there; each typed character gives at
    // least one textChanged.
    editor->setCaretPosition(2);
    Type("ab");
    EXPECT_EQ(editor->getText(), "heabllo");
    EXPECT_GE(events.changed, 2);

    // Escape: the label's text comes back, one escapeKeyPressed.
    Key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(labels[0]->getText(), "hello");
    EXPECT_FALSE(labels[0]->isBeingEdited());
    EXPECT_EQ(events.escapes, 1);
    // Escape brings no textEdited.
    EXPECT_EQ(events.edited, 0);

    // Return: the label holds the new text when the listener hears of it.
    editor = Open(0);
    ASSERT_NE(editor, nullptr);
    // The change is sent and the messages pumped so the editor's notifications are handled before
    // Return.
    editor->setText("world", true);
    qm::test::PumpPosted();
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(events.returns, 1);
    EXPECT_EQ(events.textAtReturn, "world");
    EXPECT_EQ(events.edited, 1);
    EXPECT_EQ(labels[0]->getText(), "world");
}

TEST_F(InlineLabels, KeysReachTheParentAndTabMovesTheEditor)
{
    // Focus on the label itself, with no editor open, so Delete goes to the label and then up to
    // the panel.
    labels[0]->grabKeyboardFocus();
    qm::test::PumpPosted();
    ASSERT_TRUE(labels[0]->hasKeyboardFocus(false));
    Key(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(panel.keys, juce::StringArray({juce::KeyPress(juce::KeyPress::deleteKey).getTextDescription()}));
    panel.keys.clear();

    ASSERT_NE(Open(0), nullptr);
    // Tab closes the first label's editor and opens the second's.
    Key(juce::KeyPress(juce::KeyPress::tabKey));
    EXPECT_FALSE(labels[0]->isBeingEdited());
    EXPECT_TRUE(labels[1]->isBeingEdited()) << "Tab opens the next label's editor";
}

TEST_F(InlineLabels, TheProgramWideEditorChoice)
{
    juce::TextEditor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(dynamic_cast<UndoDisabledTextEditor*>(editor), nullptr);
    Key(juce::KeyPress(juce::KeyPress::escapeKey));
    // The switch is program-wide; the fixture's destructor turns it off again.
    LabelWithInlineEditor::setUseUndoDisabledEditors(true);
    editor = Open(0);
    EXPECT_NE(dynamic_cast<UndoDisabledTextEditor*>(editor), nullptr);
    EXPECT_EQ(editor->getName(), "Label");
}
} // namespace
