/*
 * Builds the two image buttons that sit in the main window, export on top and burn below, plus the
 * background component. Each button fires its command through the stored command manager when one
 * exists. The constructor registers this component with the host and the export manager, and the
 * destructor removes it from both and from each button. The background paints a top image, fills
 * the rows below it from a strip image, and draws a logo over them.
 */
#include "ui/main/ExportAndBurnCD.h"

#include "app/commands/CommandIds.h"
#include "app/commands/CommandManager.h"
#include "app/host/CTVHost.h"
#include "session/manager/ExportManager.h"
#include "ui/look/ProgramImages.h"

ExportAndBurnCD::ExportAndBurnCD(CTVHost& host)
    : m_host(host),
      m_burn(juce::Image(), 2, 0, 1, 1, kDisabledOpacity),
      m_export(juce::Image(), 2, 0, 1, 1, kDisabledOpacity)
{
    m_burn.setName("WTF");
    m_export.setName("WTF");
    m_burn.setImage(Tavrel::loadProgramImage("ButtonBurnCD"), kDisabledOpacity);
    m_export.setImage(Tavrel::loadProgramImage("ButtonExport"), kDisabledOpacity);
    // With no stored command manager, the buttons are left without a command to trigger.
    if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
    {
        m_burn.setCommandToTrigger(commands, Tavrel::kCommandBurnDisc, false);
        m_export.setCommandToTrigger(commands, Tavrel::kCommandExport, false);
    }
    for (Tavrel::SimpleImageButton* button : {&m_burn, &m_export})
    {
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    setSize(80, 44);
    // The destructor looks up the export manager again to remove this listener, so it needs that
    // manager to still be stored then.
    host.AddListener(this);
    if (auto* exports = Tavrel::ExportManager::GetStoredInstance())
        exports->AddListener(this);
}

ExportAndBurnCD::~ExportAndBurnCD()
{
    m_host.RemoveListener(this);
    if (auto* exports = Tavrel::ExportManager::GetStoredInstance())
        exports->RemoveListener(this);
    m_burn.removeListener(this);
    m_export.removeListener(this);
}

void ExportAndBurnCD::resized()
{
    // The buttons split the 44-pixel height that setSize gives: export takes rows 0 to 21, burn
    // rows 22 to 43.
    m_export.setBounds(0, 0, 80, 22);
    m_burn.setBounds(0, 22, 80, 22);
}

BackGroundComponent::BackGroundComponent()
{
    m_top = Tavrel::loadProgramImage("BackGround_top");
    m_strip = Tavrel::loadProgramImage("BackGround_cont");
    m_logo = Tavrel::loadProgramImage("Player_BrenlowLogo");
    setSize(699, 350);
}

void BackGroundComponent::paint(juce::Graphics& g)
{
    // When the top image is missing, topHeight is 0 and the strip fills from the very top.
    const int topHeight = m_top.isValid() ? m_top.getHeight() : 0;
    if (m_top.isValid())
        g.drawImageAt(m_top, 0, 0);
    if (m_strip.isValid())
        for (int y = topHeight; y < getHeight(); ++y)
            g.drawImage(m_strip, 0, y, m_strip.getWidth(), 1, 0, 0, m_strip.getWidth(), 1);
    if (m_logo.isValid())
        g.drawImageAt(m_logo, 611, 32);
}
