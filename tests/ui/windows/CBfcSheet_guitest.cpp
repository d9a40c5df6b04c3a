/*
 * Tests CBfcSheet, a panel that slides into a window with an animation and is modal while up.
 * SheetFixture gives each test a 400 x 300 window on the desktop; AddSheet adds sheets as hidden
 * children owned by the fixture's OwnedArray, so removing one from the array deletes it in the
 * middle of a test. RecordingSheet logs its own open and close hooks and every key, and
 * SheetEventRecorder writes listener callbacks into the same array, so one string shows the order
 * of both. Tests pump the message loop with PumpUntil to let slides finish, and the fixture
 * cancels all modal components at the end so no modal state reaches the next test.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/BusyCores.h"
#include "tests/support/XInput.h"
#include "tests/ui/GuiTestHelpers.h"
#include "ui/windows/CBfcSheet.h"

using qm::test::PumpUntil;

namespace
{
class RecordingSheet final : public CBfcSheet
{
public:
    juce::StringArray events;

protected:
    void sheetWillOpen() override { events.add("willOpen"); }
    void sheetDidOpen() override { events.add("didOpen"); }
    void sheetWillClose() override { events.add("willClose"); }
    void sheetDidClose() override { events.add("didClose"); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        events.add("key " + key.getTextDescription());
        // Claims every key, so a key that reaches the sheet goes no further and shows in its log.
        return true;
    }
};

class SheetEventRecorder final : public CBfcSheetListener
{
public:
    explicit SheetEventRecorder(juce::StringArray& events)
        : m_events(events)
    {
    }
    void sheetOpened(CBfcSheet*) override { m_events.add("opened"); }
    void sheetClosed(CBfcSheet*) override { m_events.add("closed"); }
    void sheetGone(CBfcSheet*) override { m_events.add("gone"); }

private:
    // The sheet's own log, so listener calls and sheet hooks interleave in one order.
    juce::StringArray& m_events;
};

struct SheetFixture : ::testing::Test
{
    SheetFixture()
    {
        window.setBounds(50, 50, 400, 300);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~SheetFixture() override { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); }

    RecordingSheet& AddSheet(int width, int height)
    {
        auto& sheet = *sheets.add(new RecordingSheet());
        sheet.setSize(width, height);
        // Added hidden; the sheet shows itself when opened.
        window.addChildComponent(sheet);
        return sheet;
    }

    juce::Component window;
    juce::OwnedArray<RecordingSheet> sheets;
};
} // namespace

// A sheet counts as up, and is modal, from the moment it is asked for until
// its slide-out has ended; while its picture slides in it is there but
// transparent and takes no input.
TEST_F(SheetFixture, UpAndModalFromItsFirstFrameUntilItsSlideOutEnds)
{
    auto& sheet = AddSheet(200, 100);
    SheetEventRecorder listener(sheet.events);
    sheet.AddListener(&listener);
    // The count is shared by all sheets, so each test compares against the value it started with.
    const int before = CBfcSheet::getOpenSheetCount();

    // A close on a sheet that was never opened is refused.
    EXPECT_FALSE(sheet.close());
    ASSERT_TRUE(sheet.open());
    EXPECT_EQ(sheet.getState(), CBfcSheet::kOpening);
    // Centred in the 400-wide window: (400 - 200) / 2 = 100, at the top.
    EXPECT_EQ(sheet.getPosition(), juce::Point<int>(100, 0));
    EXPECT_TRUE(sheet.isCurrentlyModal(false)) << "modal from the first frame";
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 1) << "up from the first frame";
    // Transparent and disabled, so only the slide's picture is seen and no input reaches the
    // sheet.
    EXPECT_EQ(sheet.getAlpha(), 0.0f) << "its picture shows in its place";
    EXPECT_FALSE(sheet.isEnabled());
    EXPECT_EQ(sheet.getComponentAt(10, 10), nullptr) << "clicks pass the sheet while it slides in";
    EXPECT_FALSE(sheet.open()) << "a second open while sliding in";
    EXPECT_FALSE(sheet.close()) << "a close while sliding in";

    ASSERT_TRUE(PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.isEnabled());
    EXPECT_FLOAT_EQ(sheet.getAlpha(), 1.0f);
    EXPECT_EQ(sheet.getComponentAt(10, 10), &sheet);
    EXPECT_TRUE(sheet.isCurrentlyModal(false));
    EXPECT_EQ(sheet.getPosition(), juce::Point<int>(100, 0));
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 1);
    // The sheet's own hooks come before the listener's opened.
    EXPECT_EQ(sheet.events.joinIntoString(","), "willOpen,didOpen,opened");

    ASSERT_TRUE(sheet.close());
    EXPECT_FALSE(sheet.close());
    // After close the sheet is hidden and no longer modal at once, yet still counted until its
    // slide-out ends.
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.isCurrentlyModal(false));
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 1) << "up while its picture slides out";
    EXPECT_EQ(sheet.events.joinIntoString(","), "willOpen,didOpen,opened,willClose,didClose,closed");

    // Reopened at once, while its slide-out still runs: it counts once and
    // ends open, in place and opaque.
    ASSERT_TRUE(sheet.open());
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 1);
    ASSERT_TRUE(PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }));
    // Also waits for every animation to stop, so a leftover slide-out cannot move or fade the
    // sheet after the checks.
    ASSERT_TRUE(PumpUntil([&] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.getPosition(), juce::Point<int>(100, 0));
    EXPECT_FLOAT_EQ(sheet.getAlpha(), 1.0f);
    EXPECT_TRUE(sheet.isCurrentlyModal(false));
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 1);

    sheet.events.clear();
    ASSERT_TRUE(sheet.close());
    ASSERT_TRUE(PumpUntil([&] { return !sheet.isUp(); }));
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before);
    // gone arrives only after closed, once the slide-out has ended and the count has dropped.
    EXPECT_EQ(sheet.events.joinIntoString(","), "willClose,didClose,closed,gone");
    sheet.RemoveListener(&listener);
}

// A box the program raises while a sheet slides in is modal above the sheet
// and stays so when the slide ends: it takes its own real keys and clicks,
// and the sheet, still open, has the keyboard again once the box has gone.
TEST_F(SheetFixture, ABoxRaisedWhileTheSheetSlidesInStaysAboveIt)
{
    qm::test::BusyCores busy(4);
    const char* const ways[] = {"Escape", "click"};
    for (const char* way : ways)
    {
        SCOPED_TRACE(way);
        auto& sheet = AddSheet(200, 100);
        ASSERT_TRUE(sheet.open());
        juce::AlertWindow box("Box", "Raised while the sheet slides in", juce::MessageBoxIconType::NoIcon);
        box.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
        box.setTopLeftPosition(500, 100);
        // The box goes modal after the sheet's open, while the sheet is still sliding in.
        box.enterModalState(true);
        juce::Button* cancel = nullptr;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                cancel = button;
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }));

        // The box stays the top modal component after the slide has ended.
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), &box);
        EXPECT_FALSE(cancel->isCurrentlyBlockedByAnotherModalComponent());
        if (std::string_view(way) == "click")
            ASSERT_TRUE(qm::test::xinput::click(*cancel, cancel->getLocalBounds().getCentre()));
        else
            ASSERT_TRUE(qm::test::xinput::key(box, way));
        ASSERT_TRUE(PumpUntil([&] { return !box.isCurrentlyModal(false); }, 10)) << "the box answers";
        EXPECT_EQ(sheet.getState(), CBfcSheet::kOpen) << "the sheet behind the box stays";
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), &sheet);
        // The sheet logs each key as "key " plus its description, so this entry would mean the
        // box's Escape reached it.
        EXPECT_FALSE(sheet.events.contains("key escape")) << "the box's key reached the sheet";
        // A real key sent to the window must now reach the sheet, showing it has the keyboard
        // again.
        ASSERT_TRUE(qm::test::xinput::key(window, "x"));
        EXPECT_TRUE(PumpUntil([&] { return sheet.events.contains("key X"); }, 5)) << sheet.events.joinIntoString(",");
        // Deleting the sheet ends the case, so the next way starts with a fresh sheet.
        sheets.removeObject(&sheet);
    }
}

// A quit (here: the sheet and its window deleted with no more turns of the
// loop) at any moment of a slide leaves nothing of it behind: its picture,
// the slide-out's picture and the count go with the sheet.
TEST_F(SheetFixture, DeletedInTheMiddleOfASlideLeavesNothing)
{
    const int before = CBfcSheet::getOpenSheetCount();
    for (const bool slidingOut : {false, true})
    {
        SCOPED_TRACE(slidingOut ? "sliding out" : "sliding in");
        auto& sheet = AddSheet(200, 100);
        ASSERT_TRUE(sheet.open());
        if (slidingOut)
        {
            ASSERT_TRUE(PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }));
            ASSERT_TRUE(sheet.close());
            // The slide-out is running when the sheet is deleted.
            ASSERT_TRUE(juce::Desktop::getInstance().getAnimator().isAnimating(&sheet));
        }
        // Safe pointers to every other child, the slide's pictures, turn null when those are
        // deleted, which shows the sheet took them with it.
        juce::Array<juce::Component::SafePointer<juce::Component>> left;
        for (auto* child : window.getChildren())
            if (child != &sheet)
                left.add(child);
        ASSERT_FALSE(left.isEmpty()) << "the slide's picture";
        sheets.removeObject(&sheet);
        for (const auto& child : left)
            EXPECT_EQ(child.getComponent(), nullptr);
        EXPECT_EQ(window.getNumChildComponents(), 0);
        EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating());
        EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before);
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

TEST_F(SheetFixture, TwoSheetsCountTwoAndAWideSheetIsCentred)
{
    const int before = CBfcSheet::getOpenSheetCount();
    auto& first = AddSheet(200, 100);
    auto& wide = AddSheet(500, 80);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(PumpUntil([&] { return first.getState() == CBfcSheet::kOpen; }));
    ASSERT_TRUE(wide.open());
    // Wider than the window, so centring puts it at (400 - 500) / 2 = -50.
    EXPECT_EQ(wide.getX(), -50);
    ASSERT_TRUE(PumpUntil([&] { return wide.getState() == CBfcSheet::kOpen; }));
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 2);

    EXPECT_TRUE(wide.close());
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(PumpUntil([&] { return CBfcSheet::getOpenSheetCount() == before; }));
}

TEST_F(SheetFixture, DeletingAnOpenSheetLowersTheCount)
{
    const int before = CBfcSheet::getOpenSheetCount();
    auto& sheet = AddSheet(100, 50);
    ASSERT_TRUE(sheet.open());
    ASSERT_TRUE(PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }));
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before + 1);
    // The count drops as soon as the open sheet is deleted, without pumping the loop.
    sheets.removeObject(&sheet);
    EXPECT_EQ(CBfcSheet::getOpenSheetCount(), before);
}

TEST_F(SheetFixture, OnlyTopLevelWindowsTakeEventsWhileModal)
{
    auto& sheet = AddSheet(100, 50);
    juce::DocumentWindow other("other", juce::Colours::grey, 0, false);
    juce::Component plain;
    // A document window, which is a top-level window, may take events while the sheet is modal; a
    // plain component may not.
    EXPECT_TRUE(sheet.canModalEventBeSentToComponent(&other));
    EXPECT_FALSE(sheet.canModalEventBeSentToComponent(&plain));
}
