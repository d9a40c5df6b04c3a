#pragma once

// Whether a window of this process is on the screen as it paints itself:
// what the X server shows in the window's area against the component's own
// picture. For pictures of the screen, which must show the window they are
// named after (a menu that closed itself at once leaves a capture of the
// background), and for waits on one window's drawing while other parts of the
// screen animate. Message thread.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "tests/support/MessageLoop.h"
#include "tests/support/Waits.h"

namespace qm::test
{
// How many of the component's opaque pixels the picture of its area shows
// otherwise (channels more than 2 apart); every pixel when the sizes differ.
inline int PixelsNotShown(const juce::Image& shown, const juce::Image& own)
{
    if (!shown.isValid() || !own.isValid() || shown.getBounds() != own.getBounds())
        return own.getWidth() * own.getHeight();
    const auto near = [](juce::uint8 a, juce::uint8 b) { return (a > b ? a - b : b - a) <= 2; };
    int differing = 0;
    for (int y = 0; y < own.getHeight(); ++y)
        for (int x = 0; x < own.getWidth(); ++x)
        {
            const juce::Colour want = own.getPixelAt(x, y);
            const juce::Colour got = shown.getPixelAt(x, y);
            if (want.getAlpha() == 255 &&
                !(near(want.getRed(), got.getRed()) && near(want.getGreen(), got.getGreen()) &&
                  near(want.getBlue(), got.getBlue())))
                ++differing;
        }
    return differing;
}

// The popup menu open on the desktop (the framework names its window
// "menu"), or null.
inline juce::Component* OpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent(i); c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

// The component's own picture, as its window paints it.
inline juce::Image OwnPicture(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// Runs the loop until the screen shows the component, in its place, as it
// paints itself (the pointer left out), and fails the test saying what was
// missing otherwise: the component not showing (a menu that closed itself),
// or its area never drawn. Only the component's area is looked at, so
// animations elsewhere on the screen do not hold the wait up.
inline bool PumpUntilDrawnOnScreen(juce::Component& component, int seconds = 30)
{
    const juce::Component::SafePointer<juce::Component> watched(&component);
    int differing = -1;
    const bool drawn = PumpUntil(
        [&] {
            PumpPosted();
            PaintPendingNow();
            if (watched == nullptr || !watched->isShowing())
                return false;
            const juce::Image own = OwnPicture(*watched);
            differing = PixelsNotShown(ScreenPicture(watched->getScreenBounds()), own);
            return differing == 0;
        },
        seconds);
    if (!drawn)
        ADD_FAILURE() << "\"" << (watched != nullptr ? watched->getName() : juce::String("(deleted)"))
                      << "\" is not on the screen as it paints itself within " << seconds << " s: "
                      << (watched == nullptr || !watched->isShowing()
                              ? std::string("it is not showing")
                              : std::to_string(differing) + " of its pixels are not drawn");
    return drawn;
}

// The captured screen (a PNG of the whole screen) shows the component in its
// place as it paints itself. A capture draws the pointer, which may cover
// up to a pointer's size of it.
inline bool CaptureShows(const juce::File& capture, juce::Component& component)
{
    constexpr int kPointerPixels = 24 * 24;
    const juce::Image screen = juce::ImageFileFormat::loadFrom(capture);
    const juce::Rectangle<int> area = component.getScreenBounds();
    if (!screen.isValid() || !screen.getBounds().contains(area))
    {
        ADD_FAILURE() << capture.getFullPathName() << " is no picture of the screen holding " << area.toString();
        return false;
    }
    const int differing = PixelsNotShown(screen.getClippedImage(area), OwnPicture(component));
    EXPECT_LE(differing, kPointerPixels) << capture.getFullPathName() << " does not show \"" << component.getName()
                                         << "\" at " << area.toString();
    return differing <= kPointerPixels;
}
} // namespace qm::test
