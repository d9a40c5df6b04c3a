#pragma once

// Waits of the GUI tests on what the user interface has done rather than on
// time: fades and slides that have ended, a number of ticks of the message
// loop's timers, and a window's area of the screen that has stopped
// changing. Each returns false after a generous deadline (about three times
// what a loaded two-core machine takes), for the test to fail with its own
// message. Message thread.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MessageLoop.h"
#include "tests/support/TempFolder.h"
#include "ui/widgets/ComponentDresser.h"

namespace qm::test
{
// A fade-in of the component (a sheet's slide-in, a fading window's fade)
// runs: its image stands in its place.
inline bool FadingIn(const juce::Component& component)
{
    return static_cast<bool>(component.getProperties()[qm::ComponentDresser::kFadingInProperty]);
}

// The component's fade-in has ended and the component itself shows in its
// place.
inline bool FadeInEnded(const juce::Component& component)
{
    return !FadingIn(component) && component.isVisible();
}

// Runs the loop until the component has faded in and no animation of the
// desktop's animator (a fade-out, a sheet sliding out) runs any more.
inline bool PumpUntilStill(const juce::Component& component, int seconds = 10)
{
    return PumpUntil(
        [&] { return FadeInEnded(component) && !juce::Desktop::getInstance().getAnimator().isAnimating(); }, seconds);
}

// Runs the loop until no animation of the desktop's animator runs.
inline bool PumpUntilAnimationsEnd(int seconds = 10)
{
    return PumpUntil([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }, seconds);
}

// Runs the loop until a timer of the interval, started now, has fired
// `ticks` times. The framework fires due timers in the order they fall due,
// so every timer of the same interval that was running already has fired at
// least `ticks` - 1 times by then, however slowly the machine runs.
inline bool PumpTimerTicks(int intervalMs, int ticks, int seconds = 30)
{
    struct Ticker final : public juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    } ticker;
    ticker.startTimer(intervalMs);
    const bool reached = PumpUntil([&] { return ticker.count >= ticks; }, seconds);
    ticker.stopTimer();
    return reached;
}

// Calls the step from a timer of the interval, inside whatever loop runs (a
// modal window's as well), until it returns false; stopped when it goes.
class Repeating final : private juce::Timer
{
public:
    Repeating(int intervalMs, std::function<bool()> step)
        : m_step(std::move(step))
    {
        startTimer(intervalMs);
    }
    ~Repeating() override { stopTimer(); }
    bool running() const { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        if (!m_step())
            stopTimer();
    }

    std::function<bool()> m_step;
};

// The two pictures are the same, pixel for pixel.
inline bool SamePicture(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Runs the loop until the component paints the same picture three times in
// a row, with two ticks of a 40 ms timer between each (every animation
// timer of the framework's controls, 30 ms and more often, has fired at
// least once between two pictures): a progress bar that has reached its
// value, a list that has laid out its rows. A text field's blinking caret
// never rests: the carets inside are hidden while the pictures are compared
// and shown again afterwards (on a slow machine every picture can meet the
// caret in another phase).
inline bool PumpUntilPictureStill(juce::Component& component, int seconds = 10)
{
    std::vector<juce::Component::SafePointer<juce::TextEditor>> carets;
    std::function<void(juce::Component&)> hideCarets = [&](juce::Component& c) {
        if (auto* editor = dynamic_cast<juce::TextEditor*>(&c); editor != nullptr && editor->isCaretVisible())
        {
            editor->setCaretVisible(false);
            carets.emplace_back(editor);
        }
        for (juce::Component* child : c.getChildren())
            hideCarets(*child);
    };
    hideCarets(component);
    const struct ShowCarets
    {
        std::vector<juce::Component::SafePointer<juce::TextEditor>>& editors;
        ~ShowCarets()
        {
            for (auto& editor : editors)
                if (editor != nullptr)
                    editor->setCaretVisible(true);
        }
    } showCarets{carets};

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    juce::Image last;
    int same = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        PumpPosted();
        const juce::Image now = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        same = SamePicture(now, last) ? same + 1 : 1;
        if (same >= 3)
            return true;
        last = now;
        if (!PumpTimerTicks(40, 2, seconds))
            break;
    }
    ADD_FAILURE() << "the picture of " << component.getName() << " did not come to rest within " << seconds << " s";
    return false;
}

// Paints what this process's windows have waiting to be painted.
inline void PaintPendingNow()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (juce::ComponentPeer* peer = juce::ComponentPeer::getPeer(i))
            peer->performAnyPendingRepaintsNow();
}

// A digest of what the X server shows in the area of the screen; empty when
// it cannot be captured (ffmpeg missing).
inline std::string ScreenDigest(juce::Rectangle<int> area)
{
    const char* display = std::getenv("DISPLAY");
    const std::string input = std::string(display != nullptr ? display : ":0") + "+" + std::to_string(area.getX()) +
                              "," + std::to_string(area.getY());
    // Without the probe of the input's frames ffmpeg takes its one picture
    // in half the time or less, which every wait on the screen repeats.
    const std::string digest =
        runCommandOutput("ffmpeg -loglevel error -probesize 32 -analyzeduration 0 -f x11grab -video_size " +
                         std::to_string(area.getWidth()) + "x" + std::to_string(area.getHeight()) + " -i " +
                         shellQuote(input) + " -frames:v 1 -f rawvideo - 2>/dev/null | md5sum");
    // The digest of nothing: no picture came.
    return digest.rfind("d41d8cd98f00b204e9800998ecf8427e", 0) == 0 ? std::string() : digest;
}

// What the X server shows in the area of the screen, without the pointer; a
// null image when it cannot be captured (ffmpeg missing, the area off the
// screen). For probes of another program's window, whose components this
// process cannot snapshot.
inline juce::Image ScreenPicture(juce::Rectangle<int> area)
{
    const char* display = std::getenv("DISPLAY");
    const std::string input = std::string(display != nullptr ? display : ":0") + "+" + std::to_string(area.getX()) +
                              "," + std::to_string(area.getY());
    // Without the probe of the input's frames ffmpeg takes its one picture
    // in a fifth of the time.
    const std::string bytes = runCommandOutput(
        "ffmpeg -loglevel error -probesize 32 -analyzeduration 0 -f x11grab -draw_mouse 0 -video_size " +
        std::to_string(area.getWidth()) + "x" + std::to_string(area.getHeight()) + " -i " + shellQuote(input) +
        " -frames:v 1 -pix_fmt rgb24 -f rawvideo - 2>/dev/null");
    if (area.isEmpty() || bytes.size() != static_cast<size_t>(area.getWidth()) * area.getHeight() * 3)
        return {};
    juce::Image picture(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
    size_t at = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x, at += 3)
            pixels.setPixelColour(x, y,
                                  juce::Colour(static_cast<juce::uint8>(bytes[at]),
                                               static_cast<juce::uint8>(bytes[at + 1]),
                                               static_cast<juce::uint8>(bytes[at + 2])));
    return picture;
}

// Runs the loop until the area of the screen has changed from `before` and
// then has come to rest: the captures of the last half second or more (four
// at least) show at most two pictures, the newest of them at least twice (a
// text caret blinks; a sliding sheet or a fading window shows a new picture
// in every capture). This process's pending paints are done between the
// captures. `before` is a `shown` of an earlier wait (the pictures seen at
// rest); empty: no change is needed. For pictures, and for
// points of another program's window that only take clicks once its sheet
// has slid in. The area is that of the window waited for (or pictured):
// other windows may animate on purpose for as long as they like (a song's
// converting icon, a meter, a progress bar), so the whole screen need never
// come to rest.
inline bool PumpUntilScreenStill(juce::Rectangle<int> area, const std::string& before = {}, int seconds = 30,
                                 std::string* shown = nullptr)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kRestSpan = std::chrono::milliseconds(500);
    std::vector<std::pair<std::string, Clock::time_point>> recent;
    bool changed = before.empty();
    const auto atRest = [&] {
        if (recent.size() < 4 || recent.back().second - recent.front().second < kRestSpan)
            return false;
        std::set<std::string> pictures;
        int newest = 0;
        for (const auto& [digest, when] : recent)
        {
            pictures.insert(digest);
            newest += digest == recent.back().first;
        }
        return pictures.size() <= 2 && newest >= 2;
    };
    const bool still = PumpUntil(
        [&] {
            PumpPosted();
            PaintPendingNow();
            const std::string now = ScreenDigest(area);
            if (now.empty())
                return false;
            if (!changed)
            {
                if (before.find(now) != std::string::npos)
                    return false;
                changed = true;
            }
            recent.emplace_back(now, Clock::now());
            // The oldest capture goes only while the rest still span the
            // half second: where a capture takes less than a sixth of it,
            // four captures alone never would.
            while (recent.size() > 4 && recent.back().second - recent[1].second >= kRestSpan)
                recent.erase(recent.begin());
            return atRest();
        },
        seconds);
    if (!still)
        ADD_FAILURE() << "the screen at " << area.toString() << (changed ? " did not come to rest" : " did not change")
                      << " within " << seconds << " s";
    if (shown != nullptr)
    {
        shown->clear();
        for (const auto& [digest, when] : recent)
            *shown += digest;
    }
    return still;
}

// The whole screen of the test's X server (to picture, not to wait on).
inline juce::Rectangle<int> WholeScreen()
{
    return juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
}
} // namespace qm::test
