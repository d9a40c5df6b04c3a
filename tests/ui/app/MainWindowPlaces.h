#pragma once

// Where things are in the program's main window on the screen, for tests
// that drive the built program with real clicks: the menu bar over the main
// component, the song list's rows, and the sheets centred at the top of the
// component. Also waits for the window to come to rest.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/Waits.h"
#include "tests/ui/app/ProgramUnderTest.h"
#include "ui/songlist/CTVListBox.h"

namespace qm::test
{
class MainWindowPlaces
{
public:
    static constexpr int kMenuBar = 20;
    static constexpr int kComponentWidth = 699;
    static constexpr juce::Point<int> kListTopLeft{43 + 11, 99 + 57};
    static constexpr juce::Point<int> kFirstRow = kListTopLeft + juce::Point<int>(150, 12);
    static constexpr int kRowHeight = CTVListBox::kRowHeight;

    // Takes the window's place once it has its own size: the window is made
    // at a small default size and then given its own. False when it never
    // has within 30 s.
    bool FindPlace(ProgramUnderTest& program, const std::string& window)
    {
        return PumpUntil(
            [&] {
                const juce::Rectangle<int> bounds = program.WindowBounds(window);
                origin = bounds.getPosition();
                return bounds.getWidth() >= MainArea().getWidth() && bounds.getHeight() >= MainArea().getHeight();
            },
            30);
    }
    // A point of the main component on the screen.
    juce::Point<int> At(juce::Point<int> point) const { return origin + juce::Point<int>(0, kMenuBar) + point; }
    // A point of a sheet of the width given, once it has slid in.
    juce::Point<int> InSheet(int width, juce::Point<int> point) const
    {
        return At(juce::Point<int>((kComponentWidth - width) / 2, 0) + point);
    }
    juce::Point<int> Row(int row) const { return At(kFirstRow + juce::Point<int>(0, row * kRowHeight)); }
    // The main window's place on the screen.
    juce::Rectangle<int> MainArea() const { return {origin.x, origin.y, kComponentWidth, kMenuBar + 533}; }
    // Waits until the main window has come to rest.
    void Still() { ASSERT_TRUE(PumpUntilScreenStill(MainArea())) << "the main window keeps changing"; }
    // Does what opens or closes a sheet (or otherwise changes the main
    // window), then waits until the window has changed and come to rest
    // again: a sheet slides in and out over a fraction of a second, and
    // takes clicks and keys only once it is in place.
    void AndSettle(const std::function<void()>& action)
    {
        std::string before;
        ASSERT_TRUE(PumpUntilScreenStill(MainArea(), {}, 30, &before)) << "the main window keeps changing";
        action();
        ASSERT_TRUE(PumpUntilScreenStill(MainArea(), before)) << "the main window did not change and rest";
    }

    juce::Point<int> origin;
};
} // namespace qm::test
