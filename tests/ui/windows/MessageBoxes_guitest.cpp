#include <gtest/gtest.h>

#include "app/core/CBJXResource.h"
#include "tests/support/ModalResponder.h"
#include "tests/ui/GuiTestHelpers.h"
#include "ui/windows/MessageBoxes.h"

#include <chrono>
#include <cstdlib>
#include <functional>

namespace
{
using BoxDriver = qm::test::AlertWindowDriver;

std::function<void(juce::AlertWindow&)> Click(const juce::String& text)
{
    return [text](juce::AlertWindow& box) {
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                if (button->getButtonText() == text)
                    button->triggerClick();
    };
}

std::function<void(juce::AlertWindow&)> Press(juce::KeyPress key)
{
    return [key](juce::AlertWindow& box) { static_cast<juce::Component&>(box).keyPressed(key); };
}

juce::KeyPress Letter(char c)
{
    return juce::KeyPress(c);
}

struct MessageBoxFixture : ::testing::Test
{
    MessageBoxFixture()
    {
        // The button texts below are the English table's.
        setenv("LC_ALL", "C.UTF-8", 1);
        CBJXResource::GetInstance();
    }
    ~MessageBoxFixture() override { CBJXResource::Release(); }
};
} // namespace

TEST_F(MessageBoxFixture, OkBoxClosesByItsButtonReturnOrEscape)
{
    const std::function<void(juce::AlertWindow&)> answers[] = {Click("OK"),
                                                               Press(juce::KeyPress(juce::KeyPress::returnKey)),
                                                               Press(juce::KeyPress(juce::KeyPress::escapeKey))};
    for (const auto& answer : answers)
    {
        BoxDriver driver(answer);
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, "Error", "Something failed.", "Details");
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(driver.buttonTexts.joinIntoString("|"), "OK");
    }
}

TEST_F(MessageBoxFixture, OkCancelBoxReportsTheChosenButton)
{
    struct Case
    {
        const char* name;
        juce::String okText;
        juce::String cancelText;
        std::function<void(juce::AlertWindow&)> answer;
        bool expected;
    };
    const Case cases[] = {
        {"OK button", {}, {}, Click("OK"), true},
        {"Cancel button", {}, {}, Click("Cancel"), false},
        {"Return", {}, {}, Press(juce::KeyPress(juce::KeyPress::returnKey)), true},
        {"Escape", {}, {}, Press(juce::KeyPress(juce::KeyPress::escapeKey)), false},
        {"OK letter", {}, {}, Press(Letter('o')), true},
        {"Cancel letter", {}, {}, Press(Letter('c')), false},
        // Both texts start with the same letter: only OK keeps it.
        {"shared letter", "Replace", "Rename", Press(Letter('r')), true},
        {"shared letter, Escape", "Replace", "Rename", Press(juce::KeyPress(juce::KeyPress::escapeKey)), false},
    };
    for (const auto& c : cases)
    {
        BoxDriver driver(c.answer);
        const bool result =
            showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Title", "Question?", c.okText, c.cancelText);
        EXPECT_FALSE(driver.timedOut) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        if (c.okText.isEmpty())
        {
            EXPECT_EQ(driver.buttonTexts.joinIntoString("|"), "Cancel|OK") << c.name;
        }
    }
}

TEST_F(MessageBoxFixture, YesNoCancelBoxReportsTheChosenButton)
{
    struct Case
    {
        const char* name;
        std::function<void(juce::AlertWindow&)> answer;
        int expected;
    };
    const Case cases[] = {
        {"Yes", Click("Yes"), 1},
        {"No", Click("No"), 2},
        {"Cancel", Click("Cancel"), 0},
        {"Return", Press(juce::KeyPress(juce::KeyPress::returnKey)), 1},
        {"Backspace", Press(juce::KeyPress(juce::KeyPress::backspaceKey)), 2},
        {"Escape", Press(juce::KeyPress(juce::KeyPress::escapeKey)), 0},
        {"y", Press(Letter('y')), 1},
        {"n", Press(Letter('n')), 2},
        {"c", Press(Letter('c')), 0},
    };
    for (const auto& c : cases)
    {
        BoxDriver driver(c.answer);
        const int result = showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon, "Title", "Save changes?");
        EXPECT_FALSE(driver.timedOut) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(driver.buttonTexts.joinIntoString("|"), "Cancel|No|Yes") << c.name;
    }
}

// Real keys through the X server, held as a hand holds them, while the
// keyboard focus is on one button: the framework gives a focused button
// Return for itself, but each key goes to the button the box gives it,
// wherever the focus is; Space presses the focused button.
TEST_F(MessageBoxFixture, KeysAnswerTheirButtonWhereverTheFocusIs)
{
    struct Case
    {
        bool yesNoCancel;
        const char* focused;
        const char* key; // xdotool's name
        int expected;    // OK/Cancel: 1 for OK, 0 for Cancel
    };
    const Case cases[] = {
        {false, "Cancel", "Return", 1}, {false, "OK", "Escape", 0},    {false, "Cancel", "space", 0},
        {false, "OK", "space", 1},      {true, "Cancel", "Return", 1}, {true, "No", "Return", 1},
        {true, "Yes", "BackSpace", 2},  {true, "Yes", "Escape", 0},    {true, "No", "space", 2},
    };
    for (const auto& c : cases)
    {
        const std::string name =
            std::string(c.yesNoCancel ? "Yes/No/Cancel" : "OK/Cancel") + ", focus on " + c.focused + ", " + c.key;
        bool focused = false;
        qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
            for (juce::Button* button : qm::test::ModalResponder::buttonsOf(modal))
                if (button->getButtonText() == c.focused)
                {
                    button->grabKeyboardFocus();
                    focused = button->hasKeyboardFocus(false);
                }
            qm::test::ModalResponder::holdKey(c.key)(modal, r);
        });
        const int result =
            c.yesNoCancel ? showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon, "Title", "Save changes?")
                          : (showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Title", "Question?") ? 1 : 0);
        EXPECT_TRUE(focused) << name;
        EXPECT_TRUE(responder.answered()) << name;
        EXPECT_EQ(result, c.expected) << name;
        // The next box comes once the key is up again: a key still held
        // when it takes the focus would answer it when it is let go.
        EXPECT_TRUE(qm::test::PumpUntil([&] { return responder.keySent(); }, 20)) << name;
    }
}

// A key state that no key of the keyboard reports (key code 0, from a key
// event of no key that another client sends the box) comes and goes around
// a real key that is no button's shortcut: no button is pressed, also where
// the buttons' shortcut characters (the first characters of Japanese texts)
// have no key; Escape then answers Cancel. Key code 0 is where the
// framework's key-state table looked such characters up, and the first byte
// of the server's key map, which Xlib leaves unwritten, lands there too.
TEST_F(MessageBoxFixture, AKeyThatIsNoShortcutPressesNoButton)
{
    struct Case
    {
        const char* name;
        const char* yes;
        const char* no;
        const char* cancel;
    };
    const Case cases[] = {
        {"save question", "保存", "保存しない", "キャンセル"},
        {"yes/no question", "はい", "いいえ", "キャンセル"},
    };
    for (const auto& c : cases)
    {
        qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
            if (!qm::test::xinput::focusWindow(modal))
                return r.fail("the box does not take the keyboard");
            // One step after the other, each handed to the server before
            // the next: the framework reads them in this order.
            const std::string keyless =
                qm::test::shellQuote(QM_KEYLESS_EVENT) + " " + qm::test::xinput::windowId(modal);
            for (const std::string& step : {keyless + " press", std::string("xdotool keydown x"), keyless + " release",
                                            std::string("xdotool keyup x")})
                EXPECT_EQ(qm::test::runCommand(step + " >/dev/null 2>&1"), 0) << step;
            qm::test::ModalResponder::pressKey("Escape")(modal, r);
        });
        const int result = showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon, juce::String::fromUTF8("確認"),
                                              "Save changes?", juce::String::fromUTF8(c.yes),
                                              juce::String::fromUTF8(c.no), juce::String::fromUTF8(c.cancel), {});
        EXPECT_TRUE(responder.answered()) << c.name;
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_TRUE(qm::test::PumpUntil([&] { return responder.keySent(); }, 20)) << c.name;
    }
}

namespace
{
class Delegate final : public ModalEventSendDelegate
{
public:
    bool canModalEventBeSentToComponent(const juce::Component* target, juce::Component* window) override
    {
        lastTarget = target;
        lastWindow = window;
        return answer;
    }
    const juce::Component* lastTarget = nullptr;
    juce::Component* lastWindow = nullptr;
    bool answer = true;
};
} // namespace

TEST_F(MessageBoxFixture, ModalEventsReachTopLevelWindowsOrWhatTheDelegateSays)
{
    juce::DocumentWindow progressWindow("progress", juce::Colours::grey, 0, false);
    juce::Component mainContent;

    CustomAlertWindow box("t", "m", juce::MessageBoxIconType::NoIcon);
    EXPECT_TRUE(box.canModalEventBeSentToComponent(&progressWindow));
    EXPECT_FALSE(box.canModalEventBeSentToComponent(&mainContent));

    SemiModalAlertWindow withoutDelegate("t", "m", juce::MessageBoxIconType::NoIcon, nullptr);
    EXPECT_TRUE(withoutDelegate.canModalEventBeSentToComponent(&progressWindow));
    EXPECT_FALSE(withoutDelegate.canModalEventBeSentToComponent(&mainContent));

    Delegate delegate;
    SemiModalAlertWindow semiModal("t", "m", juce::MessageBoxIconType::NoIcon, &delegate);
    EXPECT_TRUE(semiModal.canModalEventBeSentToComponent(&mainContent));
    EXPECT_EQ(delegate.lastTarget, &mainContent);
    EXPECT_EQ(delegate.lastWindow, &semiModal);
    delegate.answer = false;
    EXPECT_FALSE(semiModal.canModalEventBeSentToComponent(&progressWindow));
}

TEST_F(MessageBoxFixture, SemiModalWindowCanRefuseEscape)
{
    SemiModalAlertWindow window("t", "m", juce::MessageBoxIconType::NoIcon, nullptr);
    window.addButton("Cancel", 1, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(window.getEscapeCloses());

    window.enterModalState(false);
    window.setEscapeCloses(false);
    EXPECT_TRUE(window.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(window.isCurrentlyModal(false)) << "Escape is swallowed";

    window.setEscapeCloses(true);
    EXPECT_TRUE(window.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(qm::test::PumpUntil([&] { return !window.isCurrentlyModal(false); }));
}
