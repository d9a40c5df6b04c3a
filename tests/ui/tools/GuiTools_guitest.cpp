/*
 * Drives real windows of the test process through the support helpers: xinput sends keys, pointer
 * moves and button presses through the X server; PumpPosted and PumpUntil run the message loop
 * until posted work is done or a condition holds within a limit; ModalResponder answers a modal
 * loop from inside it; screenshots writes and reads pictures. Each test opens its own
 * ScopedJuceInitialiser_GUI before making any component and closes it after all of them are gone.
 */
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Waits.h"
#include "tests/support/XInput.h"
#include "ui/windows/MessageBoxes.h"

// One example of each GUI test tool, each against a real window of this
// process on the test's own X server.
namespace
{
namespace xinput = qm::test::xinput;

// A window on the desktop, without a window manager to place it.
struct Window : public juce::Component
{
    // The bounds are set before addToDesktop, so the native window is made at that place; with no
    // style flags it has no title bar or border. The final pump lets the messages posted by
    // showing it run before the test touches the window.
    Window(const juce::String& name, juce::Rectangle<int> bounds)
        : juce::Component(name)
    {
        setBounds(bounds);
        setOpaque(true);
        addToDesktop(0);
        setVisible(true);
        qm::test::PumpPosted();
    }
    // Solid white, so any probe of an unmarked pixel has a known colour.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
};

TEST(GuiTools, ARealShortcutReachesATextButton)
{
    juce::ScopedJuceInitialiser_GUI framework;
    Window window("Shortcut", {40, 40, 200, 100});
    juce::TextButton button("Save");
    button.setBounds(10, 10, 80, 24);
    // On Linux the command modifier is Ctrl, which is why the test below sends "ctrl+s".
    button.addShortcut(juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    window.addAndMakeVisible(button);
    // Key events go to the focused window, so the shortcut cannot arrive unless focusing succeeds
    // first.
    ASSERT_TRUE(xinput::focus(window));
    ASSERT_TRUE(xinput::key(window, "ctrl+s"));
    EXPECT_TRUE(qm::test::PumpUntil([&] { return clicks == 1; }, 5));
}

// Files dragged from another program: two files, one with a blank in its
// name, arrive whole.
TEST(GuiTools, FilesDroppedFromAnotherProgram)
{
    juce::ScopedJuceInitialiser_GUI framework;
    struct Target final : public Window, public juce::FileDragAndDropTarget
    {
        using Window::Window;
        // Accepts any list, so the drop is delivered whatever the files are.
        bool isInterestedInFileDrag(const juce::StringArray&) override { return true; }
        void filesDropped(const juce::StringArray& files, int x, int y) override
        {
            dropped = files;
            at = {x, y};
        }
        juce::StringArray dropped;
        juce::Point<int> at;
    } target("DropTarget", {40, 40, 300, 200});
    qm::test::TempFolder folder;
    const juce::File one(folder.file("one.wav").string()), two(folder.file("two words.wav").string());
    ASSERT_TRUE(one.replaceWithText("1") && two.replaceWithText("2"));

    // The helper program is given "700", "100" and the two paths; its window must exist before the
    // pointer presses on it.
    juce::ChildProcess source;
    juce::StringArray command;
    command.addArray({juce::String(QM_DRAG_SOURCE), juce::String("700"), juce::String("100"), one.getFullPathName(),
                      two.getFullPathName()});
    ASSERT_TRUE(source.start(command, 0));
    ASSERT_FALSE(xinput::findWindow("QmDragSource").empty());
    ASSERT_TRUE(xinput::moveToScreen({750, 150}));
    ASSERT_TRUE(xinput::buttonDown());
    // Ten steps of 55 left and 1 up carry the pointer from (750, 150) to (200, 140), crossing the
    // screen in stages rather than jumping. The last screen point is already inside the target,
    // whose desktop bounds start at (40, 40).
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(xinput::moveToScreen({750 - step * 55, 150 - step * 1}));
    // Local (150, 100) is screen (190, 140). The drop point checked below is this same local
    // point.
    ASSERT_TRUE(xinput::moveTo(target, {150, 100}));
    ASSERT_TRUE(xinput::buttonUp());
    EXPECT_TRUE(qm::test::PumpUntil([&] { return target.dropped.size() == 2; }, 10));
    // Order and full paths both count, so a name split at its blank would fail here.
    EXPECT_EQ(target.dropped.joinIntoString("|"), one.getFullPathName() + "|" + two.getFullPathName());
    EXPECT_EQ(target.at, juce::Point<int>(150, 100));
    // Gives the helper up to 10000 ms to exit before the test ends.
    source.waitForProcessToFinish(10000);
}

// A responder answers a real alert window by a real key and records what it
// showed.
TEST(GuiTools, AResponderAnswersAnAlertWindow)
{
    juce::ScopedJuceInitialiser_GUI framework;
    CustomAlertWindow alert("Title", "The message", juce::MessageBoxIconType::QuestionIcon);
    // Yes answers to two keys and No to one, so the responder should see two key lists with two
    // and one entries.
    alert.addButton("Yes", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress('y'));
    alert.addButton("No", 2, juce::KeyPress(juce::KeyPress::escapeKey));
    // Made before runModalLoop, so it is already waiting when the alert blocks this thread.
    qm::test::ModalResponder responder(qm::test::ModalResponder::pressKey("Escape"));
    // Returns the result number of the button that closed the alert; Escape belongs to No, so 2 is
    // expected.
    const int result = alert.runModalLoop();
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(responder.timedOut());
    EXPECT_EQ(responder.seen().title, "Title");
    EXPECT_EQ(responder.seen().message, "The message");
    EXPECT_EQ(responder.seen().buttons.joinIntoString("|"), "Yes|No");
    ASSERT_EQ(responder.seen().keys.size(), 2u);
    EXPECT_TRUE(responder.seen().keys[0].contains(juce::KeyPress(juce::KeyPress::returnKey).getTextDescription()));
    EXPECT_TRUE(responder.seen().keys[0].contains(juce::KeyPress('y').getTextDescription()));
    EXPECT_TRUE(responder.seen().keys[1].contains(juce::KeyPress(juce::KeyPress::escapeKey).getTextDescription()));
}

// A snapshot and a capture of the screen are written and show what was drawn.
TEST(GuiTools, PicturesAreWrittenAndProbed)
{
    juce::ScopedJuceInitialiser_GUI framework;
    struct Marked final : public Window
    {
        using Window::Window;
        void paint(juce::Graphics& g) override
        {
            g.fillAll(juce::Colours::white);
            g.setColour(juce::Colours::red);
            // The red block covers x 20 to 49 and y 10 to 29. (35, 20) lies inside it and (5, 5)
            // outside.
            g.fillRect(20, 10, 30, 20);
        }
    } window("Pictures", {100, 120, 200, 100});
    ASSERT_TRUE(qm::test::PumpUntil([&] { return window.isShowing(); }, 10));
    // Captured once the screen has the window drawn.
    ASSERT_TRUE(qm::test::PumpUntilScreenStill(window.getScreenBounds()));

    const juce::Image image = qm::test::screenshots::snapshot(window, "GuiTools", "marked");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getPixelAt(35, 20), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(5, 5), juce::Colours::white);
    EXPECT_TRUE(qm::test::screenshots::artifactFile("GuiTools", "marked").existsAsFile());

    // The whole screen is captured, so the block sits at the window's desktop origin (100, 120)
    // plus the probe point, which assumes nothing has moved the window.
    const juce::File screen = qm::test::screenshots::captureScreen("GuiTools", "marked");
    const juce::Image captured = juce::ImageFileFormat::loadFrom(screen);
    ASSERT_TRUE(captured.isValid()) << screen.getFullPathName();
    EXPECT_EQ(captured.getWidth(), 1280);
    EXPECT_EQ(captured.getPixelAt(100 + 35, 120 + 20).getRed(), 255);
    EXPECT_EQ(captured.getPixelAt(100 + 35, 120 + 20).getGreen(), 0);
}
} // namespace
