#include "ui/progress/ExportProgressWindow.h"

#include <cmath>

#include "session/manager/ExportManager.h"
#include "session/manager/ExportSession.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/windows/CBfcSheet.h"
#include "ui/windows/DialogStacking.h"

namespace Tavrel
{
namespace
{

// The program's look draws a bar at 1.0 as the moving stripes of a progress
// it cannot tell, which reads as work still going on; a finished bar is
// drawn full instead.
class FinishedBarLook final : public juce::LookAndFeel_V2
{
public:
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& text) override
    {
        juce::LookAndFeel_V2::drawProgressBar(g, bar, width, height,
                                              progress >= 1.0 ? std::nextafter(1.0, 0.0) : progress, text);
    }
};
} // namespace

ExportProgressWindow::ExportProgressWindow()
    : m_cancel(uiText("Button_Cancel"))
{
    // An alert window shows a custom component's name above it.
    m_cancel.setName(juce::String());
    m_cancel.setSize(88, 24);
    m_cancel.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    m_cancel.addListener(this);
    if (ExportManager* exports = ExportManager::GetStoredInstance())
        exports->AddListener(this);
}

ExportProgressWindow::~ExportProgressWindow()
{
    if (ExportManager* exports = ExportManager::GetStoredInstance())
        exports->RemoveListener(this);
    if (m_window != nullptr)
    {
        m_window->exitModalState(0);
        // The buttons are ours, not the window's.
        for (int i = m_window->getNumCustomComponents(); --i >= 0;)
            m_window->removeCustomComponent(i);
    }
    m_cancel.removeListener(this);
    m_window.reset();
}

juce::String ExportProgressWindow::getTitle() const
{
    return uiText("Export_Title");
}

void ExportProgressWindow::addButtons(SemiModalAlertWindow& window)
{
    window.addCustomComponent(&m_cancel);
}

void ExportProgressWindow::show()
{
    if (m_window == nullptr)
    {
        m_window =
            std::make_unique<SemiModalAlertWindow>(getTitle(), juce::String(), juce::MessageBoxIconType::NoIcon, this);
        m_window->addProgressBarComponent(m_progress);
        m_barLook = std::make_unique<FinishedBarLook>();
        for (juce::Component* child : m_window->getChildren())
            if (auto* bar = dynamic_cast<juce::ProgressBar*>(child))
            {
                // The bar keeps the colours the program's look gave it.
                for (const int id : {juce::ProgressBar::backgroundColourId, juce::ProgressBar::foregroundColourId})
                    bar->setColour(id, bar->findColour(id));
                bar->setLookAndFeel(m_barLook.get());
            }
        addButtons(*m_window);
    }
    m_window->setAlwaysOnTop(false);
    m_window->setVisible(true);
    if (juce::Component::getCurrentlyModalComponent() != m_window.get())
    {
        // Modal under a box raised over it (the question whether to cancel
        // the session) it would stay there: it is made modal again, in front.
        // A modal loop run for it waits for the foremost modal component,
        // which would otherwise be that box.
        if (m_window->isCurrentlyModal(false))
            m_window->exitModalState(0);
        m_window->enterModalState(true);
    }
    m_window->toFront(true);
    // A window manager may leave it where it is (behind that box); it is put
    // back in front once the window manager has had its say.
    DialogStacking::keepDialogsInFront();
}

void ExportProgressWindow::setMessage(const juce::String& message)
{
    if (m_window == nullptr)
        return;
    m_window->setMessage(message);
    m_window->getProperties().set(CTVLookAndFeel::kAlertMessageProperty, message);
}

void ExportProgressWindow::exportSessionProgress(ExportSession*, double progress, const char* key,
                                                 const juce::StringArray& texts)
{
    m_progress = progress / 100.0;
    if (key != nullptr)
        setMessage(uiText(key).replace("%1", texts.isEmpty() ? juce::String() : texts[0]));
}

void ExportProgressWindow::buttonClicked(juce::Button* button)
{
    if (button != &m_cancel)
        return;
    if (ExportManager* exports = ExportManager::GetStoredInstance())
        exports->cancelSession();
}

bool ExportProgressWindow::canModalEventBeSentToComponent(const juce::Component* target, juce::Component*)
{
    return dynamic_cast<const juce::TopLevelWindow*>(target) != nullptr || CBfcSheet::getOpenSheetCount() < 1;
}

DiscBurnProgressWindow::DiscBurnProgressWindow()
{
    makeQuestionButtons();
}

DiscBurnProgressWindow::~DiscBurnProgressWindow()
{
    if (m_window != nullptr)
        for (int i = m_window->getNumCustomComponents(); --i >= 0;)
            m_window->removeCustomComponent(i);
    m_yes->removeListener(this);
    m_no->removeListener(this);
    m_yes.reset();
    m_no.reset();
    m_row.reset();
}

juce::String DiscBurnProgressWindow::getTitle() const
{
    return uiText("DiscBurn_Title");
}

void DiscBurnProgressWindow::buttonClicked(juce::Button* button)
{
    if (button == m_yes.get() || button == m_no.get())
    {
        // Only the question is answered: a click that comes once it is over
        // (the release of the key that answered it) would end the window's
        // modal state while the session still runs.
        if (m_asking && m_window != nullptr)
            m_window->exitModalState(button == m_yes.get() ? 1 : 0);
        return;
    }
    ExportProgressWindow::buttonClicked(button);
}

void DiscBurnProgressWindow::makeQuestionButtons()
{
    if (m_window != nullptr)
        for (int i = m_window->getNumCustomComponents(); --i >= 0;)
            if (m_window->getCustomComponent(i) == m_row.get())
                m_window->removeCustomComponent(i);
    if (m_yes != nullptr)
        m_yes->removeListener(this);
    if (m_no != nullptr)
        m_no->removeListener(this);
    m_row = std::make_unique<juce::Component>();
    m_yes = std::make_unique<juce::TextButton>(uiText("Button_Yes"));
    m_no = std::make_unique<juce::TextButton>(uiText("Button_No"));
    m_row->setSize(224, 24);
    m_no->setBounds(0, 0, 88, 24);
    m_no->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    m_no->addShortcut(juce::KeyPress('n'));
    m_yes->setBounds(136, 0, 88, 24);
    m_yes->addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    m_yes->addShortcut(juce::KeyPress('y'));
    m_row->addAndMakeVisible(*m_no);
    m_row->addAndMakeVisible(*m_yes);
    m_yes->addListener(this);
    m_no->addListener(this);
}

void DiscBurnProgressWindow::showQuestionButtons(bool question)
{
    if (m_window == nullptr)
        return;
    for (int i = m_window->getNumCustomComponents(); --i >= 0;)
    {
        juce::Component* custom = m_window->getCustomComponent(i);
        if (custom == &m_cancel || custom == m_row.get())
            m_window->removeCustomComponent(i);
    }
    m_window->addCustomComponent(question ? m_row.get() : static_cast<juce::Component*>(&m_cancel));
}

bool DiscBurnProgressWindow::exportSessionAskRepeat(ExportSession* session)
{
    if (session == nullptr || juce::String(session->getTitleKey()) != "DiscBurn_Title")
        return false;
    show();
    makeQuestionButtons();
    // The write is over: a disc written in full reads 100 %; after a failure
    // the bar stays where the write stopped.
    if (session->hasSucceeded())
    {
        m_progress = 1.0;
        m_window->setColour(juce::AlertWindow::textColourId, juce::Colour(0xFF000000));
        setMessage(uiText("DiscBurn_Completed"));
        m_yes->setButtonText(uiText("Button_Burn"));
        m_no->setButtonText(uiText("Button_DontBurn"));
    }
    else
    {
        // The colour goes first: the window lays its text out with it.
        m_window->setColour(juce::AlertWindow::textColourId, juce::Colour(0xFFFF0000));
        // On a line of its own: the failure text ends without a break.
        setMessage(session->getFailureText() + "\n" + uiText("DiscBurn_Retry"));
        m_yes->setButtonText(uiText("Button_BurnRetry"));
        m_no->setButtonText(uiText("Button_Stop"));
    }
    showQuestionButtons(true);
    // A click that the main window took while the question is up would take
    // the keyboard focus there while the window manager keeps the box
    // focused: the box's keys (Escape, N, Return) would reach the main
    // window instead of the question.
    m_asking = true;
    const bool answer = m_window->runModalLoop() == 1;
    m_asking = false;
    m_window->setVisible(true);
    if (juce::Component::getCurrentlyModalComponent() != m_window.get())
        m_window->enterModalState(true);
    if (answer)
    {
        // The next write starts from nothing.
        m_progress = 0.0;
        m_window->setColour(juce::AlertWindow::textColourId, juce::Colour(0xFF000000));
        setMessage(m_window->getProperties()[CTVLookAndFeel::kAlertMessageProperty].toString());
        showQuestionButtons(false);
    }
    return answer;
}

bool DiscBurnProgressWindow::canModalEventBeSentToComponent(const juce::Component* target, juce::Component* window)
{
    if (m_asking)
        return dynamic_cast<const juce::TopLevelWindow*>(target) != nullptr;
    return ExportProgressWindow::canModalEventBeSentToComponent(target, window);
}

juce::String DiscEraseProgressWindow::getTitle() const
{
    return uiText("DiscErase_Title");
}

void DiscEraseProgressWindow::addButtons(SemiModalAlertWindow& window)
{
    window.setEscapeCloses(false);
    window.setWantsKeyboardFocus(true);
}
} // namespace Tavrel
