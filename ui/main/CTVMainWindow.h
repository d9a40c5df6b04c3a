#pragma once

#include "app/host/CTVHostListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class CTVHost;

namespace Tavrel
{
class ActionManager;
class CommandManager;
class MainComponent;
class MenuBarManager;
} // namespace Tavrel

// The program's one top-level window: the main component under the menu
// bar, in a window with the window manager's own frame and caption. It owns
// the action manager and the menu bar model, keeps its height in the
// settings (its width is that of its fixed content), shows the song list's
// name in its caption and takes files dropped from other programs.
// Message thread.
class CTVMainWindow : public juce::DocumentWindow,
                      public juce::ApplicationCommandTarget,
                      public CTVHostListener,
                      public juce::FileDragAndDropTarget,
                      public juce::FocusChangeListener
{
public:
    static constexpr const char* kProductName = "QUILLMARK";
    static constexpr const char* kUntitled = "untitled.qmpl";
    static constexpr juce::uint32 kBackgroundColour = 0xFF302E32;

    explicit CTVMainWindow(CTVHost& host);
    ~CTVMainWindow() override;

    Tavrel::MainComponent& getMainComponent() { return *m_main; }
    Tavrel::ActionManager& getActionManager() { return *m_actions; }
    Tavrel::MenuBarManager& getMenuBarManager() { return *m_menus; }

    // The caption for a song-list file (empty: untitled).
    static juce::String captionFor(const juce::File& file, bool modified);
    // The first size of the window: the saved height, if usable, within
    // the limits; the width is the fixed one.
    static juce::Rectangle<int> placeOnArea(juce::Rectangle<int> area, int width, int height, int captionHeight);
    // The window's client bounds moved (and, if need be, shortened down to
    // minHeight) so that the window with its frame lies inside the area:
    // the caption on screen and no panel over the lower edge.
    static juce::Rectangle<int> fitFrameInArea(juce::Rectangle<int> area, juce::Rectangle<int> client,
                                               juce::BorderSize<int> frame, int minHeight);
    // The area the window may take: the desktop's work area (panels left
    // out) within the primary display.
    static juce::Rectangle<int> usableArea();

    void closeButtonPressed() override;

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>&) override {}
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform(const InvocationInfo&) override { return false; }

    void transportStateChanged(CTVHost* host, int state) override;
    void songListPathChanged(CTVHost* host, const juce::File& path) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void globalFocusChanged(juce::Component* focused) override;
    void activeWindowStatusChanged() override;
    void broughtToFront() override;
    void minimisationStateChanged(bool isNowMinimised) override;
    void moved() override;
    void resized() override;

private:
    void releaseKeysAndWinding();
    // The size limits for the client area, with the window manager's frame
    // added (the framework takes the frame off the limits it hands over);
    // set again when the frame becomes known, and the window then moved
    // inside the work area once.
    void applySizeLimits();
    // Puts the window back where it rested when the window manager has
    // settled it elsewhere after drawing it without its client area (a
    // minimise or restore under openbox): the framework reads the window's
    // place at any event, also from such a drawing step, and may send that
    // place back as a move (it does when it draws the window for the first
    // time, or again after leaving it undrawn for a few seconds).
    void keepRestingPlace();
    // The window's present place is one the program gave it.
    void noteOwnPlace();
    // Whether the client is read where its frame belongs at the place the
    // window rested at: a place read during openbox's minimise or restore
    // drawing and sent back as a move can leave it there, and openbox ignores
    // the framework's move back (exactly the frame's size). No user's drag
    // ends there in the moment after a restore.
    bool atFrameOfRestingPlace(juce::Point<int> now) const;
    // Checks the place for a short while after the window is placed with its
    // frame, shown again, brought to the front or made active, as the window
    // manager has it (a move it makes that way may come with no word to the
    // window, and a place asked for may not be taken): a window found
    // elsewhere than where it rests, with no mouse button down, is put back,
    // also when the framework believes it is there already; a place the
    // framework was told of and took is noted as the window's once the window
    // has been seen at its place. A few tries at most; `freshTries` false
    // runs the watch again with the tries left (none left: nothing).
    void watchRestore(bool freshTries = true);
    void checkRestore();
    // Whether a place read from the server, where the framework believes the
    // window is too, is the window's own: not before the window has been
    // seen where the program placed it with its frame (the window manager's
    // first framing, or that place read back and sent again by the
    // framework, is no place anybody chose), unless the user drags it there.
    // Notes the window seen at its place.
    bool placeIsOwn(juce::Point<int> now);
    // Moves the window back to where it rested: the framework's move, and
    // the same place asked for once more as the client's own (a window
    // manager may ignore the first when it moves by exactly the frame).
    void putBackToRest();
    // Puts the client size limits back into the hints the window manager
    // reads: the framework replaces those hints with the window's place and
    // size alone each time it moves or resizes the window.
    void keepSizeHints();
    // The framework learns the window manager's frame from a property of
    // the window, which moves nothing: when that was the last word, the
    // limits and the first fit inside the work area wait for no later move.
    // Checked at each display refresh while the frame watch runs; nothing is
    // done while the frame stays as it was.
    void followFrame();
    // Runs the frame watch (again) from now on, unless the window is placed
    // with its frame: the framework reads the frame once, so nothing is left
    // to follow then. Called when the window is made, moved, resized,
    // brought to the front or made active or inactive.
    void watchFrame();
    // Ends the frame watch once the window is placed with its frame, or
    // kFrameWatchMs after it was last started: the frame comes with the
    // window manager's first moves of the window, and never without a
    // window manager. A window at rest is thus woken by no refresh.
    void endFrameWatchIfDone();
    // Gives the window's peer the program's icon and its title as the
    // desktop's UTF-8 title property (the framework sets only WM_NAME).
    void publishNameAndIcon();

    CTVHost& m_host;
    std::unique_ptr<Tavrel::MenuBarManager> m_menus;
    Tavrel::MainComponent* m_main = nullptr;
    std::unique_ptr<Tavrel::ActionManager> m_actions;
    Tavrel::CommandManager* m_commands = nullptr;
    int m_clientWidth = 0;
    int m_clientMinHeight = 0;
    int m_clientMaxHeight = 0;
    juce::BorderSize<int> m_limitsFrame;
    bool m_limitsSet = false;
    bool m_placedWithFrame = false;
    bool m_applyingLimits = false;
    // Where the window last was with its frame shown around it, and whether
    // a place has been read since while the frame was drawn without it.
    juce::Rectangle<int> m_restingPlace;
    bool m_placeInDoubt = false;
    // The window has been seen where the program placed it with its frame,
    // or the user has dragged it since: from then on a place it settles at is
    // taken as its own (a move the user made).
    bool m_placeTaken = false;
    bool m_keepingPlace = false;
    struct RestoreWatch : juce::Timer
    {
        std::function<void()> check;
        void timerCallback() override { check(); }
    };
    RestoreWatch m_restoreWatch;
    // The watch lasts this long once the window is seen shown again, and at
    // most kRestoreWatchLongestMs (a window manager slow to show it).
    static constexpr juce::uint32 kRestoreWatchMs = 2000;
    static constexpr juce::uint32 kRestoreWatchLongestMs = 10000;
    static constexpr int kRestoreTries = 3;
    juce::uint32 m_restoreWatchStart = 0;
    juce::uint32 m_restoreShownAt = 0;
    bool m_restoreDriftSeen = false;
    int m_restoreTries = 0;
    bool m_leftWasDown = false;
    bool m_rightWasDown = false;
    static constexpr juce::uint32 kFrameWatchMs = 5000;
    juce::uint32 m_frameWatchStart = 0;
    bool m_frameWatchEnding = false;
    // Last: it watches this window's refreshes (see watchFrame).
    std::optional<juce::VBlankAttachment> m_frameWatch;
};
