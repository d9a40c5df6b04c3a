/*
 * Hosts the audio page and the other page in a tab component above Cancel and OK. sheetWillOpen
 * saves the device settings as the point Cancel returns to, refreshes the audio page, reloads the
 * other page and adds the key shortcuts, which sheetWillClose removes. OK saves the devices,
 * restarts one if needed and applies the other page; Cancel reloads the saved device settings and
 * leaves the other page's copy unapplied. Both end by stopping playback unless a device runs, then
 * close the sheet.
 */
#include "ui/preferences/PreferencesSheet.h"

#include "app/devices/CTVAudioDeviceManager.h"
#include "app/host/CTVHost.h"
#include "ui/look/UiText.h"
#include "ui/preferences/AudioPreferenceTab.h"
#include "ui/preferences/OthersPreferenceTab.h"
#include "ui/windows/MessageBoxes.h"

namespace Tavrel
{
PreferencesSheet::PreferencesSheet()
    : m_audio(std::make_unique<AudioPreferenceTab>()),
      m_others(std::make_unique<OthersPreferenceTab>()),
      m_tabs(std::make_unique<juce::TabbedComponent>(juce::TabbedButtonBar::TabsAtTop)),
      m_ok(std::make_unique<juce::TextButton>(uiText("Button_Ok"))),
      m_cancel(std::make_unique<juce::TextButton>(uiText("Button_Cancel")))
{
    m_tabs->setTabBarDepth(kTabDepth);
    m_tabs->addTab(uiText("Pref_Tab_AudioDevice"), juce::Colours::white, m_audio.get(), false);
    m_tabs->addTab(uiText("Pref_Tab_Others"), juce::Colours::white, m_others.get(), false);
    m_tabs->setCurrentTabIndex(0);
    addAndMakeVisible(*m_tabs);
    for (juce::TextButton* button : {m_ok.get(), m_cancel.get()})
    {
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    setSize(kWidth, kHeight);
}

PreferencesSheet::~PreferencesSheet()
{
    // The tabs hold the pages without owning them.
    m_tabs->clearTabs();
}

void PreferencesSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackgroundColour));
}

void PreferencesSheet::resized()
{
    m_tabs->setBounds(16, 16, 288, 304);
    m_cancel->setBounds(16, 336, 96, 24);
    m_ok->setBounds(208, 336, 96, 24);
}

void PreferencesSheet::sheetWillOpen()
{
    // Taken before the audio page can change anything, so Cancel's LoadSettings restores the
    // devices as they were when the sheet opened.
    if (CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance())
        devices->SaveSettings();
    m_audio->refresh(false);
    m_others->reload();
    // A description the key parser does not accept gives an invalid key, and then OK gets no
    // shortcut.
    const juce::KeyPress ok = juce::KeyPress::createFromDescription("Ctrl+,");
    if (ok.isValid())
        m_ok->addShortcut(ok);
    m_cancel->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
}

void PreferencesSheet::sheetWillClose()
{
    m_ok->clearShortcuts();
    m_cancel->clearShortcuts();
}

// Playback stops unless there is a current device and it runs: no manager, no device chosen, or a
// chosen device that is stopped all stop it.
void PreferencesSheet::stopPlaybackUnlessRunning()
{
    CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance();
    if (devices != nullptr && devices->GetCurrentDevice() != nullptr && devices->IsRunning())
        return;
    if (CTVHost* host = CTVHost::GetStoredInstance())
        host->StopPlayback();
}

void PreferencesSheet::buttonClicked(juce::Button* button)
{
    CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance();
    if (button == m_ok.get())
    {
        juce::String error;
        if (devices != nullptr)
        {
            devices->SaveSettings();
            // With no device chosen ("--", or a choice that was refused and
            // told on the page) there is nothing to start. A chosen device
            // that does not run is started again.
            if (devices->GetCurrentDevice() != nullptr && !devices->IsRunning())
                error = devices->Restart();
        }
        // Runs after Restart, so playback is not stopped when the restart made the device run.
        stopPlaybackUnlessRunning();
        if (error.isNotEmpty())
            showOkMessageBox(juce::MessageBoxIconType::WarningIcon, uiText("Common_WarningDialogTitle"),
                             uiText("Audio_DeviceUnavailable"), error);
        // The other page is applied even when the device could not be started.
        m_others->apply();
        close();
    }
    else if (button == m_cancel.get())
    {
        if (devices != nullptr)
            devices->LoadSettings();
        stopPlaybackUnlessRunning();
        close();
    }
}
} // namespace Tavrel
