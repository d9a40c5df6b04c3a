#pragma once

// Answers the next modal window in place of a user. Made before the call that
// runs a modal loop; from a timer, which runs inside that loop, it waits for a
// modal component the test accepts, records what an alert window shows
// (title, message, buttons and the keys each button answers to), and answers
// by a button's text, by a real key through the X server, or by the test's
// own action. Then it watches the window go. The test fails, and every modal
// loop is ended so that nothing hangs, when no accepted window comes within
// the time, when the button is not there, or when the answered window is
// still modal that long after the answer (a key that never arrived, or
// another modal component that came over the window and blocks it). For the
// tests of the user interface (it reads the message the program's alert
// windows keep).

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ModalStack.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XInput.h"
#include "ui/look/CTVLookAndFeel.h"

namespace qm::test
{
class ModalResponder final : private juce::Timer
{
public:
    // What the modal window showed.
    struct Seen
    {
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
        // Per button, the descriptions of the keys it answers to.
        std::vector<juce::StringArray> keys;
    };

    using Action = std::function<void(juce::Component& modal, ModalResponder& responder)>;

    // The window must come within `seconds` of this, and go within as long
    // after the answer.
    explicit ModalResponder(Action action, int seconds = 20)
        : m_action(std::move(action)),
          m_limit(std::chrono::seconds(seconds)),
          m_deadline(std::chrono::steady_clock::now() + m_limit)
    {
        startTimer(10);
    }
    ~ModalResponder() override { stopTimer(); }

    // Presses the button with the text.
    static Action pressButton(const juce::String& text)
    {
        return [text](juce::Component& modal, ModalResponder& responder) {
            for (juce::Button* button : buttonsOf(modal))
                if (button->getButtonText() == text)
                {
                    button->triggerClick();
                    return;
                }
            responder.fail("no button \"" + text.toStdString() + "\" in the modal window");
        };
    }
    // Sends a real key (an xdotool key name) to the modal window. It goes
    // from a process of its own, so the loop keeps running meanwhile. A key
    // can get lost on its way (the focus elsewhere): once the X server has
    // taken the key and the loop has run three ticks of the responder's
    // timer since, while the window still is the foremost modal one, the
    // key is sent again. A key is never sent again while the last one may
    // still be on its way (a busy machine starts the sender late), so no
    // second key reaches what comes after the window. After five tries
    // every modal loop is ended with a failure instead of hanging.
    static Action pressKey(const std::string& key)
    {
        return [key](juce::Component& modal, ModalResponder& responder) { responder.sendKey(modal, key); };
    }
    // The same, with the key held down for a moment as a hand holds it: the
    // program handles the key's press before its release comes (a key sent
    // at once is released before the program has looked at its press).
    static Action holdKey(const std::string& key)
    {
        return [key](juce::Component& modal, ModalResponder& responder) {
            responder.m_hold = true;
            responder.sendKey(modal, key);
        };
    }

    // Only modal windows the test accepts are answered; others (an open
    // sheet, a session's progress window) are waited past.
    void acceptOnly(std::function<bool(juce::Component&)> accept) { m_accept = std::move(accept); }
    // For a window that must not come (answered so that nothing hangs when
    // it does): no deadline for its coming, however long the test runs.
    void mayNeverCome() { m_mayNeverCome = true; }

    bool answered() const { return m_answered; }
    bool timedOut() const { return m_timedOut; }
    // The answered window has left the modal state it had when answered (or
    // was deleted).
    bool gone() const { return m_gone; }
    const Seen& seen() const { return m_seen; }
    // The last key's sender has ended: the X server has handled the key,
    // and a held key has been let go.
    bool keySent() const { return m_delivered.existsAsFile(); }

    // Ends every modal loop with a failure that shows what was modal.
    void fail(const std::string& why)
    {
        ADD_FAILURE() << why << "\n" << DescribeModalStack();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    // The buttons of a modal window, in order.
    static std::vector<juce::Button*> buttonsOf(juce::Component& modal)
    {
        // In child order, those inside custom components included.
        std::vector<juce::Button*> buttons;
        std::function<void(juce::Component&)> collect = [&](juce::Component& c) {
            for (juce::Component* child : c.getChildren())
            {
                if (auto* button = dynamic_cast<juce::Button*>(child))
                    buttons.push_back(button);
                collect(*child);
            }
        };
        collect(modal);
        return buttons;
    }

private:
    static constexpr int kKeyTries = 5;

    // Sends the key; the marker file appears once the sender has ended. Its
    // last request (the pointer's place) waits for the X server's answer, so
    // by then the server has handled the key and sent its events on: a
    // sender that only hands the key over can end while a busy server has
    // not read it yet, and a key sent again then answered the next window
    // too. Only the answered window is watched.
    void sendKey(juce::Component& modal, const std::string& key)
    {
        // In a folder of the responder's own, which goes with it: a sender
        // that ends after the responder touches nothing then.
        if (m_keyFolder == nullptr)
        {
            m_keyFolder = std::make_unique<TempFolder>();
            m_delivered = juce::File(juce::String(m_keyFolder->file("key-sent").string()));
        }
        m_delivered.deleteFile();
        m_ticksSinceDelivered = 0;
        const std::string id = xinput::windowId(modal);
        const std::string keys =
            (m_hold ? "keydown " + key + " sleep 0.15 keyup " + key : "key --clearmodifiers " + key) +
            " getmouselocation";
        runCommand("((timeout 10 xdotool windowfocus --sync " + id + " && xdotool " + keys + "); touch " +
                   shellQuote(m_delivered.getFullPathName().toStdString()) + ") >/dev/null 2>&1 &");
        if (&modal != m_window.getComponent())
            return;
        if (m_key != key)
            m_keyTries = 0;
        m_key = key;
        ++m_keyTries;
    }

    void timerCallback() override
    {
        if (m_answered)
        {
            watchGoing();
            return;
        }
        juce::Component* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr || !modal->isShowing() || (m_accept && !m_accept(*modal)))
        {
            if (!m_mayNeverCome && std::chrono::steady_clock::now() > m_deadline)
            {
                stopTimer();
                m_timedOut = true;
                fail("no modal window came");
            }
            return;
        }
        stopTimer();
        record(*modal);
        m_answered = true;
        m_window = modal;
        // A window may enter the modal state again at once after its answer
        // (the burn window after its question): the end of the modal state
        // it had when answered tells that the answer was taken, so the key
        // is not sent again to what the window shows next. The flag
        // outlives the responder, as the callback may.
        m_modalEnded = std::make_shared<bool>(false);
        juce::ModalComponentManager::getInstance()->attachCallback(
            modal, juce::ModalCallbackFunction::create([ended = m_modalEnded](int) { *ended = true; }));
        m_action(*modal, *this);
        // The action may have failed (every loop ended) or closed the
        // window already; otherwise it must go in time.
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        watchGoing();
        if (!m_gone)
            startTimer(50);
    }

    // Until the answered window leaves the modal stack: the key goes again
    // while it stays in front; a window that stays past the deadline, in
    // front or under another modal component, fails the test.
    void watchGoing()
    {
        juce::Component* window = m_window.getComponent();
        if (window == nullptr || !window->isCurrentlyModal(false) || *m_modalEnded)
        {
            stopTimer();
            m_gone = true;
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool inFront = juce::Component::getCurrentlyModalComponent() == window;
        if (!m_key.empty() && m_delivered.existsAsFile())
            ++m_ticksSinceDelivered;
        if (!m_key.empty() && inFront && m_ticksSinceDelivered >= 3)
        {
            if (m_keyTries >= kKeyTries)
            {
                stopTimer();
                fail("the key " + m_key + " never reached the modal window \"" + m_seen.title.toStdString() + "\"");
                return;
            }
            sendKey(*window, m_key);
        }
        if (now > m_deadline)
        {
            stopTimer();
            fail("the modal window \"" + m_seen.title.toStdString() + "\" was answered but did not go" +
                 (inFront ? "" : "; another modal component is in front of it"));
        }
    }

    void record(juce::Component& modal)
    {
        m_seen.title = modal.getName();
        m_seen.message = modal.getProperties()[CTVLookAndFeel::kAlertMessageProperty].toString();
        std::vector<juce::KeyPress> candidates = {juce::KeyPress(juce::KeyPress::returnKey),
                                                  juce::KeyPress(juce::KeyPress::escapeKey)};
        for (juce::juce_wchar c = 'a'; c <= 'z'; ++c)
        {
            candidates.emplace_back(static_cast<int>(c));
            candidates.emplace_back(static_cast<int>(c), juce::ModifierKeys::altModifier, 0);
        }
        for (juce::Button* button : buttonsOf(modal))
        {
            m_seen.buttons.add(button->getButtonText());
            juce::StringArray keys;
            for (const juce::KeyPress& key : candidates)
                if (button->isRegisteredForShortcut(key))
                    keys.add(key.getTextDescription());
            m_seen.keys.push_back(keys);
        }
    }

    Action m_action;
    std::chrono::steady_clock::duration m_limit;
    std::chrono::steady_clock::time_point m_deadline;
    std::function<bool(juce::Component&)> m_accept;
    bool m_mayNeverCome = false;
    juce::Component::SafePointer<juce::Component> m_window;
    std::shared_ptr<bool> m_modalEnded;
    std::string m_key;
    bool m_hold = false;
    int m_keyTries = 0;
    // Made by the sender once the key is with the X server.
    std::unique_ptr<TempFolder> m_keyFolder;
    juce::File m_delivered;
    int m_ticksSinceDelivered = 0;
    Seen m_seen;
    bool m_answered = false;
    bool m_timedOut = false;
    bool m_gone = false;
};
} // namespace qm::test
