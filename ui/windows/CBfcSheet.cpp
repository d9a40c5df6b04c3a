#include "ui/windows/CBfcSheet.h"

#include "app/commands/CommandManager.h"
#include "ui/widgets/FadeInProxyComponent.h"

namespace
{
constexpr int kSlideMs = 300;
} // namespace

CBfcSheet::CBfcSheet() = default;

CBfcSheet::~CBfcSheet()
{
    // The picture goes with the sheet, also when a quit came in the middle
    // of the slide-in and the picture's timer will never fire again.
    m_slideIn.reset();
    m_slideOutCover.reset();
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.removeChangeListener(this);
    // A sheet deleted while up must not leave the count raised: the
    // program's commands would stay blocked for the rest of the run.
    setUp(false);
    animator.cancelAnimation(this, false);
}

bool CBfcSheet::open()
{
    if (m_state != kClosed)
        return false;
    sheetWillOpen();

    // The slide-out of the last close may still run; it would move, fade and
    // hide the sheet again when it ends. It leaves the sheet transparent, too.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.removeChangeListener(this);
    animator.cancelAnimation(this, false);
    m_slideOutCover.reset();
    setAlpha(1.0f);
    setUp(true);

    const int areaWidth = getParentComponent() != nullptr
                              ? getParentComponent()->getWidth()
                              : juce::Desktop::getInstance().getDisplays().getTotalBounds(true).getWidth();
    setTopLeftPosition((areaWidth - getWidth()) / 2, 0);

    // Modal now, before a box the program may raise while the sheet slides
    // in: such a box is then modal above the sheet. The keyboard focus waits
    // for the end of the slide.
    if (!isCurrentlyModal(false))
        enterModalState(false, nullptr, false);

    m_state = kOpening;
    m_shadower.reset();
    m_slideIn = std::make_unique<FadeInProxyComponent>(*this, kSlideMs, getHeight(), 1.0f, [this] { slideInEnded(); });
    // The picture is taken: the sheet itself stays visible, and so modal, but
    // shows nothing and takes no click, key or shortcut until it is in place.
    getInterceptsMouseClicks(m_interceptsClicks, m_childrenInterceptClicks);
    m_enabled = isEnabled();
    setInterceptsMouseClicks(false, false);
    setEnabled(false);
    setAlpha(0.0f);
    return true;
}

void CBfcSheet::slideInEnded()
{
    m_slideIn.reset();
    setEnabled(m_enabled);
    setInterceptsMouseClicks(m_interceptsClicks, m_childrenInterceptClicks);
    setAlpha(1.0f);
    m_state = kOpen;
    m_shadower =
        std::make_unique<juce::DropShadower>(juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 10, {1, 5}));
    m_shadower->setOwner(this);
    // The framework ends the modal state of a component that stops showing
    // (its window minimised meanwhile): take it up again.
    if (!isCurrentlyModal(false))
        enterModalState(false, nullptr, false);
    // Under a box raised meanwhile the sheet waits: the framework gives the
    // focus to the foremost modal component when the box goes.
    if (juce::Component::getCurrentlyModalComponent() == this)
        grabKeyboardFocus();
    sheetDidOpen();
    CallListeners([this](CBfcSheetListener& listener) { listener.sheetOpened(this); });
}

bool CBfcSheet::close()
{
    if (m_state != kOpen)
        return false;
    sheetWillClose();
    m_state = kClosed;
    {
        const juce::MessageManagerLock lock;
        auto& animator = juce::Desktop::getInstance().getAnimator();
        animator.animateComponent(this, getBounds().translated(0, -getHeight()), 0.0f, kSlideMs, true, 1.0, 1.0);
        // The sheet stays up until its slide-out has ended.
        animator.addChangeListener(this);
    }
    // The sliding picture lets clicks through: a click meant for the sheet
    // (the second of a double click on its Cancel) would act on what lies
    // under it. The sheet's place takes the clicks until the slide has ended.
    if (juce::Component* parent = getParentComponent())
    {
        m_slideOutCover = std::make_unique<juce::Component>("SlideOutCover");
        m_slideOutCover->setBounds(getBounds());
        parent->addAndMakeVisible(*m_slideOutCover);
    }
    exitModalState(0);
    sheetDidClose();
    CallListeners([this](CBfcSheetListener& listener) { listener.sheetClosed(this); });
    return true;
}

void CBfcSheet::changeListenerCallback(juce::ChangeBroadcaster*)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (m_state != kClosed || !m_up || animator.isAnimating(this))
        return;
    animator.removeChangeListener(this);
    m_slideOutCover.reset();
    setUp(false);
    CallListeners([this](CBfcSheetListener& listener) { listener.sheetGone(this); });
}

void CBfcSheet::setUp(bool up)
{
    if (m_up == up)
        return;
    m_up = up;
    s_openSheetCount += up ? 1 : -1;
    // The commands are kept off by the count: every control that shows a
    // command's state reads it again, whichever way the sheet came and went
    // (a sheet whose end no listener heard left them off).
    if (Tavrel::CommandManager* commands = Tavrel::CommandManager::GetStoredInstance())
        commands->commandStatusChanged();
}

bool CBfcSheet::canModalEventBeSentToComponent(const juce::Component* target)
{
    return dynamic_cast<const juce::TopLevelWindow*>(target) != nullptr;
}
