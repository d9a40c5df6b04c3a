/*
 * Shows two meter bars (channels 0 and 1), a clip button and a scale image, and is fed level and
 * clip reports by the host it listens to. Each level report goes to its bar together with the
 * host's current peak-hold time. Clip reports raise the shown clip state at once and let it fall
 * only after the clip-hold time. A left press on the panel, a bar or the clip button resets peaks
 * and clip state, while a right press opens a menu of hold-time commands. While a bar or the clip
 * state still has to change without a new report, the meter asks the host for another tick.
 */
#include "ui/meter/LevelMeter.h"

#include "app/commands/ActionManagerCommand.h"
#include "app/commands/CommandManager.h"
#include "app/core/CBJXResource.h"
#include "app/core/CTVResourceManager.h"
#include "app/host/CTVHost.h"
#include "ui/look/ProgramImages.h"

namespace
{
juce::Image Preloaded(const char* name)
{
    const CTVResourceManager* resources = CTVResourceManager::GetStoredInstance();
    // Uses the stored resource manager's images when there is one, and otherwise loads them
    // directly.
    return resources != nullptr ? resources->GetImage(name) : Tavrel::loadProgramImage(name);
}
constexpr int kCancelItem = 1;
} // namespace

LevelMeter::LevelMeter(CTVHost& host)
    : m_host(host),
      m_clip("WTF")
{
    // Both bars share the same two images.
    const juce::Image unlit = Preloaded("LevelMeterAllOff");
    const juce::Image lit = Preloaded("LevelMeterAllOn");
    for (int channel = 0; channel < 2; ++channel)
    {
        auto bar = std::make_unique<CTVCtrlLevelMeter>(unlit, lit, channel);
        bar->setListener(this);
        // The bars sit at x 21 and x 65, and paint draws the scale between them at x 47.
        bar->setTopLeftPosition(channel == 0 ? 21 : 65, 30);
        addAndMakeVisible(*bar);
        m_bars[static_cast<size_t>(channel)] = std::move(bar);
    }
    m_clip.setImage(Tavrel::loadProgramImage("ButtonClip"), 4, 0, 0.1f);
    m_clip.setBounds(31, 0, 47, 19);
    // Clicking does not change the state; the button only shows the clip state, which is set from
    // reports and by reset.
    m_clip.setClickingTogglesState(false);
    m_clip.setToggleState(false, juce::dontSendNotification);
    m_clip.setListener(this);
    m_clip.addListener(this);
    addAndMakeVisible(m_clip);
    m_scale = Tavrel::loadProgramImage("LevelMeter_Level");
    setSize(110, 220);
    // Registration comes after the children exist, because reports go straight to the bars and the
    // button.
    host.AddListener(this);
}

LevelMeter::~LevelMeter()
{
    // The meter unregisters before its members are destroyed, so no report reaches a bar that is
    // being torn down.
    m_host.RemoveListener(this);
    m_clip.removeListener(this);
}

void LevelMeter::paint(juce::Graphics& g)
{
    if (m_scale.isValid())
        g.drawImageAt(m_scale, 47, 30);
}

juce::PopupMenu LevelMeter::createMenu() const
{
    juce::PopupMenu peak;
    juce::PopupMenu clip;
    if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
    {
        for (int id = Tavrel::kCommandPeakHoldFirst; id <= Tavrel::kCommandPeakHoldLast; ++id)
            peak.addCommandItem(commands, id);
        for (int id = Tavrel::kCommandClipHoldFirst; id <= Tavrel::kCommandClipHoldLast; ++id)
            clip.addCommandItem(commands, id);
    }
    juce::PopupMenu menu;
    menu.addSubMenu(CBJXResource::GetString("Menu_Item_PeakHold"), peak);
    menu.addSubMenu(CBJXResource::GetString("Menu_Item_ClipHold"), clip);
    menu.addSeparator();
    menu.addItem(kCancelItem, CBJXResource::GetString("Button_Cancel"));
    return menu;
}

void LevelMeter::reset()
{
    m_clipState = 0;
    // Changing the state without notification keeps buttonClicked from running again; displayed
    // levels are left alone, and only the held peaks are cleared.
    m_clip.setToggleState(false, juce::dontSendNotification);
    for (auto& bar : m_bars)
        bar->resetPeak();
}

void LevelMeter::pressed(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // Choosing a hold time runs its command through the menu; "Cancel"
        // does nothing.
        createMenu().showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
            juce::Rectangle<int>(e.getScreenX(), e.getScreenY(), 1, 1)));
        return;
    }
    // Any press other than a right-button one resets.
    reset();
}

void LevelMeter::mouseDown(const juce::MouseEvent& e)
{
    pressed(e);
}

bool LevelMeter::mouseDownHook(CBfcComponent*, const juce::MouseEvent& e)
{
    // A press on a bar is handled the same way as a press on the panel.
    pressed(e);
    return false;
}

void LevelMeter::buttonClicked(juce::Button* button)
{
    if (button != &m_clip)
        return;
    // Turning the button off with notification clicks it again; that second
    // pass finds it off and only resets.
    if (m_clip.getToggleState())
        m_clip.setToggleState(false, juce::sendNotificationSync);
    reset();
}

void LevelMeter::levelChanged(CTVHost*, int channel, double levelDb)
{
    // Reports for any channel other than 0 and 1 are ignored.
    if (channel != 0 && channel != 1)
        return;
    CTVCtrlLevelMeter& bar = *m_bars[static_cast<size_t>(channel)];
    const int hold = m_host.GetPeakHoldTime();
    bar.setLevel(levelDb, hold);
    // The controller's timer stops at rest; a bar still falling back asks
    // for the ticks it needs.
    if (bar.isMoving(hold))
        m_host.RequestNextTick();
}

void LevelMeter::clipStateChanged(CTVHost*, int clip)
{
    const int64_t now = Tavrel::uiClockMs();
    // Example with a hold of 1000 ms: a state of 2 is raised at t 0, a report of 0 at t 500 keeps
    // it at 2, and a report of 0 at t 1000 drops it to 0.
    if (clip >= m_clipState)
        m_clipRaised = now;
    if (clip > m_clipState)
        m_clipState = clip;
    else if (clip < m_clipState)
    {
        const int hold = m_host.GetClipHoldTime();
        if (hold >= 0 && now - m_clipRaised >= hold)
            m_clipState = clip;
    }
    // Any non-zero clip state lights the button.
    m_clip.setToggleState(m_clipState != 0, juce::dontSendNotification);
    // A raised clip state waits for its hold time to fall.
    if (m_clipState != clip && m_host.GetClipHoldTime() >= 0)
        m_host.RequestNextTick();
}
