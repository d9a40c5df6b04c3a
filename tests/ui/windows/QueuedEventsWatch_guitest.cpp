#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/XInput.h"
#include "tests/ui/GuiTestHelpers.h"
#include "ui/windows/QueuedEventsWatch.h"

namespace
{
// A window that counts the keys it is given.
class KeyCountingWindow final : public juce::Component
{
public:
    KeyCountingWindow()
    {
        setWantsKeyboardFocus(true);
        setBounds(100, 100, 300, 200);
        addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        setVisible(true);
    }
    ~KeyCountingWindow() override { removeFromDesktop(); }
    bool keyPressed(const juce::KeyPress&) override
    {
        ++presses;
        return true;
    }
    bool keyStateChanged(bool down) override
    {
        if (!down)
            ++releases;
        return false;
    }
    int presses = 0;
    int releases = 0;
};

// A key pressed and released while the message thread waits for a reply of
// the X server (here a pointer query, as a button's repaint makes) is read
// into the framework's queue with that reply; with nothing else to come, the
// framework would handle it only once some later event arrived (a dialog
// left open by its Escape until the mouse moved). The watch hands it over at
// the next display refresh.
TEST(QueuedEventsWatch, AKeyReadWithAReplyIsHandledWithoutFurtherEvents)
{
    KeyCountingWindow window;
    Tavrel::QueuedEventsWatch watch(window);
    ASSERT_TRUE(qm::test::xinput::focus(window));
    // xdotool ends after the server has taken its key, so the press and the
    // release are on their way to this program before the reply.
    ASSERT_EQ(qm::test::runCommand("xdotool key --clearmodifiers x"), 0);
    (void)juce::Desktop::getMousePosition(); // a request with a reply
    EXPECT_TRUE(qm::test::PumpUntil([&] { return window.presses == 1 && window.releases == 1; }, 5))
        << "presses " << window.presses << ", releases " << window.releases;
}
} // namespace
