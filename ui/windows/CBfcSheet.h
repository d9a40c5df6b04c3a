#pragma once

#include "app/core/CBJXListenerOwner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CBfcSheet;
class FadeInProxyComponent;

// Told when a sheet has finished opening, when it has closed (its slide-out
// starts) and when its slide-out has ended and it no longer counts as up.
class CBfcSheetListener
{
public:
    virtual ~CBfcSheetListener() = default;
    virtual void sheetOpened(CBfcSheet*) {}
    virtual void sheetClosed(CBfcSheet*) {}
    virtual void sheetGone(CBfcSheet*) {}
};

// The base of the program's sheets: a panel that slides down from the top
// edge of its parent, is modal while shown and casts a shadow. A sheet is up
// from the moment it is asked to open until its slide-out has ended; a
// process-wide count of the sheets that are up lets the rest of the program
// block its commands meanwhile, the slides included. Each change of the count
// (a sheet opened, its slide-out ended, a sheet deleted while up) tells the
// command manager that the commands' states changed. Message thread only.
//
// The sheet is modal from the start of its slide-in: it stays visible (so
// the framework keeps its modal state) but transparent, disabled and deaf to
// the mouse while its picture slides in above it, and takes the keyboard
// focus when the slide has ended. A box the program raises meanwhile is
// modal above the sheet and stays so: the sheet takes the focus only when it
// is the foremost modal component (the framework gives it the focus when the
// box goes). The picture belongs to the sheet and goes with it at the latest.
//
// Closed, the sheet leaves its modal state at once and its picture slides
// out; until the slide has ended the sheet's place in its parent takes the
// clicks that land there, so none reaches what the picture still covers.
class CBfcSheet : public juce::Component, public CBfcListenerOwner<CBfcSheetListener>, private juce::ChangeListener
{
public:
    enum State
    {
        kClosed = 0,
        kOpening = 1,
        kOpen = 2,
    };

    CBfcSheet();
    ~CBfcSheet() override;

    // Centres the sheet at the top of its parent, makes it modal and slides it
    // in. False when the sheet is not closed.
    bool open();
    // Slides the sheet out and ends its modal state. False unless the sheet
    // is open (a sheet still sliding in cannot be closed).
    bool close();

    int getState() const { return m_state; }
    // From open() until the slide-out that follows close() has ended.
    bool isUp() const { return m_up; }

    // The number of sheets that are up now.
    static int getOpenSheetCount() { return s_openSheetCount; }

    // Top-level windows (message boxes) keep working while a sheet is modal.
    bool canModalEventBeSentToComponent(const juce::Component* target) override;

protected:
    virtual void sheetWillOpen() {}
    virtual void sheetDidOpen() {}
    virtual void sheetWillClose() {}
    virtual void sheetDidClose() {}

private:
    void slideInEnded();
    // The desktop's animator has started or ended an animation: the sheet's
    // slide-out may be over.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void setUp(bool up);

    static inline int s_openSheetCount = 0;

    int m_state = kClosed;
    bool m_up = false;
    std::unique_ptr<FadeInProxyComponent> m_slideIn;
    // Over the sheet's place in its parent while its picture slides out.
    std::unique_ptr<juce::Component> m_slideOutCover;
    // What the slide-in changes of the sheet, to be put back at its end.
    bool m_interceptsClicks = true;
    bool m_childrenInterceptClicks = true;
    bool m_enabled = true;
    // Made when the slide-in has ended: a shadow at the sheet's place while
    // its picture still slides in would show before the sheet.
    std::unique_ptr<juce::DropShadower> m_shadower;
};
