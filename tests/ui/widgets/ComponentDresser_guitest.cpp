/*
 * Tests ComponentDresser::fadeIn, which puts a FadeInProxyComponent into the target's parent while
 * the target stays hidden, and marks the target with kFadingInProperty. At the end of the fade the
 * target is shown, the proxy leaves the parent, the property drops to "0" and a FadeInEndMessage
 * reaches the target. Where timing matters, the tests call advanceTo on the proxy with counters
 * they choose instead of waiting on the message loop. The file also tests flash and
 * UndoDisabledTextEditor.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/GuiTestHelpers.h"
#include "ui/widgets/ComponentDresser.h"
#include "ui/widgets/FadeInProxyComponent.h"
#include "ui/widgets/UndoDisabledTextEditor.h"

using qm::test::PumpUntil;

namespace
{
// Only direct children, in child order. An empty result means the proxy has left the parent.
std::vector<FadeInProxyComponent*> ProxiesIn(juce::Component& parent)
{
    std::vector<FadeInProxyComponent*> proxies;
    for (auto* child : parent.getChildren())
        if (auto* proxy = dynamic_cast<FadeInProxyComponent*>(child))
            proxies.push_back(proxy);
    return proxies;
}

// A property never set gives a void var, which reads as false. After a fade it holds 0, which also
// reads as false.
bool IsFadingIn(juce::Component& component)
{
    return static_cast<bool>(component.getProperties()[qm::ComponentDresser::kFadingInProperty]);
}

// A target that sees the message posted when its fade-in has ended.
class ListeningTarget final : public juce::Component, public juce::MessageListener
{
public:
    // Counts only the end-of-fade message and ignores any other message.
    void handleMessage(const juce::Message& message) override
    {
        if (dynamic_cast<const qm::ComponentDresser::FadeInEndMessage*>(&message) != nullptr)
            ++endMessages;
    }
    int endMessages = 0;
};

// The target is added hidden, the state fadeIn starts from. The parent is never put on the
// desktop.
struct FadeFixture : ::testing::Test
{
    FadeFixture()
    {
        parent.setBounds(0, 0, 200, 200);
        target.setBounds(10, 50, 40, 30);
        parent.addChildComponent(target);
    }
    juce::Component parent;
    ListeningTarget target;
};
} // namespace

TEST_F(FadeFixture, FadeInEndsWithTheComponentVisibleAndCanRunAgain)
{
    qm::ComponentDresser::fadeIn(&target, 200, 0, 1.0f);
    // The target is already marked as fading, so this call must add no second proxy.
    qm::ComponentDresser::fadeIn(&target, 200, 0, 1.0f);
    EXPECT_EQ(ProxiesIn(parent).size(), 1u) << "a second fade of a fading component is refused";
    EXPECT_TRUE(IsFadingIn(target));
    EXPECT_FALSE(target.isVisible());

    ASSERT_TRUE(PumpUntil([&] { return target.isVisible() && ProxiesIn(parent).empty(); }));
    EXPECT_FALSE(IsFadingIn(target));
    EXPECT_EQ(target.getProperties()[qm::ComponentDresser::kFadingInProperty].toString(), "0");
    ASSERT_TRUE(PumpUntil([&] { return target.endMessages == 1; }));

    // Hidden again, because a fade starts from a hidden target. The property reads false now, so a
    // new fade is accepted.
    target.setVisible(false);
    qm::ComponentDresser::fadeIn(&target, 50, 0, 1.0f);
    EXPECT_EQ(ProxiesIn(parent).size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return target.isVisible() && !IsFadingIn(target); }));
}

TEST_F(FadeFixture, EndsOnTheFirstTickAtTheFadeLengthAndIgnoresTicksGoingBack)
{
    qm::ComponentDresser::fadeIn(&target, 400, 0, 1.0f);
    auto proxies = ProxiesIn(parent);
    ASSERT_EQ(proxies.size(), 1u);
    auto* proxy = proxies.front();

    // The message loop does not run here, so only these ticks reach the proxy.
    proxy->advanceTo(5000);
    EXPECT_FLOAT_EQ(proxy->getAlpha(), 0.0f);
    proxy->advanceTo(5100);
    // 100 of 400 ms gives alpha 0.25.
    EXPECT_FLOAT_EQ(proxy->getAlpha(), 0.25f);
    proxy->advanceTo(5050); // an earlier counter adds no time
    EXPECT_FLOAT_EQ(proxy->getAlpha(), 0.25f);
    proxy->advanceTo(5050); // nor does the same one
    // Only forward steps add time: 100 from 5000 to 5100, nothing to 5050, then 299 to 5349, which
    // makes 399 ms in all, still short of 400.
    proxy->advanceTo(5349);
    EXPECT_FALSE(target.isVisible());
    EXPECT_EQ(proxy->getBounds(), target.getBounds()) << "without travel or scale the proxy never moves";

    proxy->advanceTo(5350); // 400 ms have passed: the proxy is gone
    EXPECT_TRUE(target.isVisible());
    EXPECT_TRUE(ProxiesIn(parent).empty());
    EXPECT_FALSE(IsFadingIn(target));
}

TEST_F(FadeFixture, TravelStartsOneTravelAboveAndComesDownInPlace)
{
    // The travel of 30 puts the proxy at y 50 - 30 = 20. Halfway, at 150 of 300 ms, it is at 20 +
    // 15 = 35, and at 299 ms, 20 + 29.9 is expected as 50.
    qm::ComponentDresser::fadeIn(&target, 300, 30, 1.0f);
    auto* proxy = ProxiesIn(parent).front();
    EXPECT_EQ(proxy->getBounds(), juce::Rectangle<int>(10, 20, 40, 30));
    bool clicks = true, childClicks = true;
    // Both flags false means presses go to whatever lies under the proxy.
    proxy->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks) << "clicks pass through the proxy";

    proxy->advanceTo(1000);
    proxy->advanceTo(1150);
    EXPECT_EQ(proxy->getBounds(), juce::Rectangle<int>(10, 35, 40, 30));
    proxy->advanceTo(1299);
    EXPECT_EQ(proxy->getY(), 50);
    proxy->advanceTo(1300);
    EXPECT_TRUE(target.isVisible());
    EXPECT_EQ(target.getBounds(), juce::Rectangle<int>(10, 50, 40, 30));
}

TEST_F(FadeFixture, TargetDeletedDuringTheFadeAndZeroLength)
{
    {
        juce::Component doomed;
        doomed.setBounds(0, 0, 20, 20);
        parent.addChildComponent(doomed);
        qm::ComponentDresser::fadeIn(&doomed, 100, 10, 0.5f);
        ASSERT_EQ(ProxiesIn(parent).size(), 1u);
    }
    // Gone with its component, with no turn of the loop: a quit in the middle
    // of a fade leaves no snapshot behind.
    EXPECT_TRUE(ProxiesIn(parent).empty());

    // A fade of no length ends on its first tick that sees time pass.
    qm::ComponentDresser::fadeIn(&target, 0, 10, 1.0f);
    // A zero length still needs one tick that starts the clock (10) and a later one that sees time
    // pass (11).
    auto* proxy = ProxiesIn(parent).front();
    proxy->advanceTo(10);
    EXPECT_FALSE(target.isVisible());
    proxy->advanceTo(11);
    EXPECT_TRUE(target.isVisible());

    // A null target must simply return. The test passes only if nothing crashes.
    qm::ComponentDresser::fadeIn(nullptr, 100, 0, 1.0f);
}

// A proxy with an end callback belongs to its maker: the target stays as it
// is, and the callback may delete the proxy.
TEST_F(FadeFixture, AnOwnedProxyLeavesTheTargetAloneAndItsOwnerDeletesItAtTheEnd)
{
    target.setVisible(true);
    int ends = 0;
    std::unique_ptr<FadeInProxyComponent> proxy;
    // With a callback the proxy belongs to this unique_ptr. The callback resets it, so the proxy
    // is deleted inside its own advanceTo, at 1100, 100 ms after the first tick.
    proxy = std::make_unique<FadeInProxyComponent>(target, 100, 20, 1.0f, [&] {
        ++ends;
        proxy.reset();
    });
    EXPECT_TRUE(target.isVisible());
    EXPECT_TRUE(IsFadingIn(target));
    EXPECT_EQ(ProxiesIn(parent).size(), 1u);
    proxy->advanceTo(1000);
    proxy->advanceTo(1099);
    EXPECT_EQ(ends, 0);
    proxy->advanceTo(1100);
    EXPECT_EQ(ends, 1);
    // The callback ran exactly once and left no proxy in the parent, and the target's visibility
    // was never changed.
    EXPECT_EQ(proxy, nullptr);
    EXPECT_TRUE(ProxiesIn(parent).empty());
    EXPECT_FALSE(IsFadingIn(target));
    EXPECT_TRUE(target.isVisible());
}

TEST(Flash, LaysAFadingLayerOverAVisibleComponentOnly)
{
    juce::Component window;
    window.setBounds(100, 100, 120, 40);
    // On the desktop and visible, so flash treats it as showing. The hidden component below gets
    // no layer.
    window.addToDesktop(0);
    window.setVisible(true);

    qm::ComponentDresser::flash(&window, juce::Colour(0x600000FFu));
    ASSERT_EQ(window.getNumChildComponents(), 1);
    auto* layer = window.getChildComponent(0);
    EXPECT_EQ(dynamic_cast<juce::Label*>(layer), nullptr) << "the label itself is gone at once";
    EXPECT_EQ(layer->getBounds(), window.getLocalBounds());
    // The layer removes itself once the message loop has run its fade.
    ASSERT_TRUE(PumpUntil([&] { return window.getNumChildComponents() == 0; }));

    juce::Component hidden;
    hidden.setSize(10, 10);
    qm::ComponentDresser::flash(&hidden, juce::Colours::red);
    EXPECT_EQ(hidden.getNumChildComponents(), 0);
    qm::ComponentDresser::flash(nullptr, juce::Colours::red);
}

TEST(UndoDisabledTextEditor, UndoKeysDoNothingAndTheMenuHasNoUndo)
{
    UndoDisabledTextEditor editor;
    EXPECT_TRUE(editor.getName().isEmpty());
    editor.setBounds(0, 0, 100, 20);
    // Two separate insertions, so a working undo would take the text back to "abc".
    editor.insertTextAtCaret("abc");
    editor.insertTextAtCaret("def");

    const juce::KeyPress undoKeys[] = {
        juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 0),
        juce::KeyPress('Z', juce::ModifierKeys::ctrlModifier, 0),
        juce::KeyPress('y', juce::ModifierKeys::ctrlModifier, 0),
        juce::KeyPress('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0),
    };
    for (const auto& key : undoKeys)
    {
        // The key must be consumed (true), and the text must not change.
        EXPECT_TRUE(editor.keyPressed(key)) << key.getTextDescription();
        EXPECT_EQ(editor.getText(), "abcdef") << key.getTextDescription();
    }
    editor.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(editor.getText(), "abcde") << "other keys still edit";

    juce::PopupMenu menu;
    editor.addPopupMenuItems(menu, nullptr);
    juce::StringArray texts;
    bool lastIsSeparator = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lastIsSeparator = item.isSeparator;
        texts.add(item.isSeparator ? juce::String("-") : item.text);
    }
    // The expected items have no undo or redo entry, and no separator may be left at the end of
    // the menu.
    EXPECT_EQ(texts.joinIntoString("|"), "Cut|Copy|Paste|Delete|-|Select All");
    EXPECT_FALSE(lastIsSeparator);
}
