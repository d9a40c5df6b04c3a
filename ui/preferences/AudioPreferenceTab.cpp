/*
 * Shows the audio device manager's driver types, devices, sample rates, buffer sizes and channel
 * pairs in combo boxes, and sends the user's choices back to it. refresh rebuilds the lists from
 * the manager's current state without notifications, so rebuilding never re-enters
 * comboBoxChanged. comboBoxChanged applies one choice, refreshes, then reports any refusal. The
 * tab listens to the manager from construction until destruction. Item ids map to manager indices
 * by fixed offsets: +1 for driver types, rates, sizes and channels, and +2 for devices, with id 1
 * for "--".
 */
#include "ui/preferences/AudioPreferenceTab.h"

#include "app/core/TextFormatting.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/windows/MessageBoxes.h"

namespace Tavrel
{
namespace
{
constexpr const char* kNoChoices = "(no choices)";

// Captions are read-only black text on a transparent editor background.
std::unique_ptr<juce::Label> makeTabLabel(const char* key)
{
    auto label = makeCaption(key, 2);
    label->setEditable(false);
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    return label;
}
} // namespace

juce::String AudioPreferenceTab::describeLatency(int bufferSize, double sampleRate)
{
    const double ms = sampleRate > 0.0 ? bufferSize / sampleRate * 1000.0 : 0.0;
    return uiText("Pref_Latency") + juce::String::formatted(" : %.1f ms", ms);
}

AudioPreferenceTab::AudioPreferenceTab()
{
    m_driverTypeCaption = makeTabLabel("Pref_DriverType");
    m_driverType = std::make_unique<juce::ComboBox>("DriverType");
    m_deviceCaption = makeTabLabel("Pref_DriverName");
    m_device = std::make_unique<juce::ComboBox>("Device");
    m_sampleRateCaption = makeTabLabel("Pref_SampleRate");
    m_sampleRate = std::make_unique<juce::ComboBox>("SampleRate");
    m_bufferSizeCaption = makeTabLabel("Pref_BufferSize");
    m_bufferSize = std::make_unique<juce::ComboBox>("BufferSize");
    m_channelsCaption = makeTabLabel("Pref_Channels");
    m_channels = std::make_unique<juce::ComboBox>("Channels");
    m_controlPanel = std::make_unique<juce::TextButton>(uiText("Pref_ControlPanel"));
    m_latency = makeTabLabel("Pref_Latency");

    // One look-and-feel object serves all five boxes.
    m_comboLook = std::make_unique<ComboBoxLookAndFeel>(m_driverType.get(), 2);
    for (juce::ComboBox* box :
         {m_driverType.get(), m_device.get(), m_sampleRate.get(), m_bufferSize.get(), m_channels.get()})
    {
        box->setEditableText(false);
        box->setTextWhenNoChoicesAvailable(kNoChoices);
        box->setLookAndFeel(m_comboLook.get());
        box->addListener(this);
    }
    for (juce::Component* child :
         {static_cast<juce::Component*>(m_driverTypeCaption.get()), static_cast<juce::Component*>(m_driverType.get()),
          static_cast<juce::Component*>(m_deviceCaption.get()), static_cast<juce::Component*>(m_device.get()),
          static_cast<juce::Component*>(m_sampleRateCaption.get()), static_cast<juce::Component*>(m_sampleRate.get()),
          static_cast<juce::Component*>(m_bufferSizeCaption.get()), static_cast<juce::Component*>(m_bufferSize.get()),
          static_cast<juce::Component*>(m_channelsCaption.get()), static_cast<juce::Component*>(m_channels.get()),
          static_cast<juce::Component*>(m_controlPanel.get()), static_cast<juce::Component*>(m_latency.get())})
        addAndMakeVisible(child);
    m_controlPanel->addListener(this);
    setSize(kWidth, kHeight);

    if (CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance())
    {
        const juce::StringArray types = devices->GetDriverTypeNames();
        // Ids start at 1 because a juce::ComboBox id of 0 means "nothing selected"; refresh and
        // comboBoxChanged apply the same offset.
        for (int i = 0; i < types.size(); ++i)
            m_driverType->addItem(types[i], i + 1);
        devices->AddListener(this);
    }
    // Forcing fills the device list on first show, whatever the driver type box holds.
    refresh(true);
}

AudioPreferenceTab::~AudioPreferenceTab()
{
    if (CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance())
        devices->RemoveListener(this);
    // Each box lets go of the shared look-and-feel before the members are destroyed, so no box
    // refers to it once it goes.
    for (juce::ComboBox* box :
         {m_driverType.get(), m_device.get(), m_sampleRate.get(), m_bufferSize.get(), m_channels.get()})
        box->setLookAndFeel(nullptr);
}

void AudioPreferenceTab::refresh(bool forceDeviceList)
{
    CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance();
    if (devices == nullptr)
        return;
    const int typeId = devices->GetDriverType() + 1;
    const bool typeChanged = m_driverType->getSelectedId() != typeId;
    m_driverType->setSelectedId(typeId, juce::dontSendNotification);
    // Otherwise the device items stay as they are, and only the selection below moves.
    if (typeChanged || forceDeviceList)
    {
        m_device->clear(juce::dontSendNotification);
        // "--" takes id 1, so a current device index of -1 selects it through deviceIndex + 2; the
        // n-th device has id n + 2.
        m_device->addItem("--", 1);
        const juce::StringArray names = devices->GetDeviceNames();
        for (int i = 0; i < names.size(); ++i)
            m_device->addItem(names[i], i + 2);
    }
    const int deviceIndex = devices->GetCurrentDeviceIndex();
    m_device->setSelectedId(deviceIndex + 2, juce::dontSendNotification);

    juce::AudioIODevice* device = devices->GetCurrentDevice();
    m_controlPanel->setEnabled(device != nullptr && device->hasControlPanel());

    // Rates, buffer sizes and channel pairs are rebuilt on every refresh, since they follow the
    // device now open.
    m_sampleRate->clear(juce::dontSendNotification);
    if (device != nullptr)
    {
        const juce::Array<double> rates = device->getAvailableSampleRates();
        for (int i = 0; i < rates.size(); ++i)
            m_sampleRate->addItem(formatSampleRate(rates[i], true), i + 1);
    }
    m_bufferSize->clear(juce::dontSendNotification);
    const juce::String samples = " " + uiText("Pref_Samples");
    const juce::Array<int> sizes = devices->GetAvailableBufferSizes();
    for (int i = 0; i < sizes.size(); ++i)
        m_bufferSize->addItem(juce::String(sizes[i]) + samples, i + 1);
    m_channels->clear(juce::dontSendNotification);
    const juce::StringArray pairs = devices->GetChannelPairNames();
    for (int i = 0; i < pairs.size(); ++i)
        m_channels->addItem(pairs[i], i + 1);

    const bool selected = deviceIndex >= 0;
    for (juce::ComboBox* box : {m_sampleRate.get(), m_bufferSize.get(), m_channels.get()})
        box->setEnabled(selected);
    m_latency->setVisible(selected);
    // With no device, the three boxes are disabled and blanked and the latency is hidden; the
    // return skips reading a current rate and size.
    if (!selected)
    {
        for (juce::ComboBox* box : {m_sampleRate.get(), m_bufferSize.get(), m_channels.get()})
            box->setText({}, juce::dontSendNotification);
        return;
    }
    // A selected index without an open device falls back to 44100 Hz and size 0, which shows a
    // latency of 0.0 ms.
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 44100.0;
    const int size = device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
    // setText selects the item whose text matches, or else shows the text with no item selected.
    m_sampleRate->setText(formatSampleRate(rate, true), juce::dontSendNotification);
    m_bufferSize->setText(juce::String(size) + samples, juce::dontSendNotification);
    m_latency->setText(describeLatency(size, rate), juce::dontSendNotification);
    m_channels->setSelectedId(devices->GetChannelIndex() + 1, juce::dontSendNotification);
}

void AudioPreferenceTab::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void AudioPreferenceTab::resized()
{
    m_driverTypeCaption->setBounds(8, 8, 150, 24);
    m_driverType->setBounds(8, 32, 272, 24);
    m_deviceCaption->setBounds(8, 64, 150, 24);
    m_device->setBounds(8, 88, 272, 24);
    m_sampleRateCaption->setBounds(8, 184, 128, 24);
    m_sampleRate->setBounds(144, 184, 136, 24);
    m_bufferSizeCaption->setBounds(8, 216, 128, 24);
    m_bufferSize->setBounds(144, 216, 136, 24);
    m_channelsCaption->setBounds(8, 120, 104, 24);
    m_channels->setBounds(8, 144, 272, 24);
    m_controlPanel->setBounds(144, 64, 136, 24);
    m_latency->setBounds(144, 248, 134, 16);
}

void AudioPreferenceTab::comboBoxChanged(juce::ComboBox* box)
{
    CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance();
    if (devices == nullptr)
        return;
    const int id = box->getSelectedId();
    juce::String error;
    if (box == m_driverType.get())
    {
        // The result is not checked; the refresh below rebuilds the device list if the driver type
        // id changed.
        devices->SetDriverType(id - 1);
    }
    else if (box == m_device.get())
    {
        // id - 2 turns "--" (id 1) into -1 and the device with id n + 2 into index n.
        error = devices->OpenDeviceByIndex(id - 2, 0, 0, 44100.0);
    }
    else if (box == m_sampleRate.get())
    {
        juce::AudioIODevice* device = devices->GetCurrentDevice();
        const juce::Array<double> rates = device != nullptr ? device->getAvailableSampleRates() : juce::Array<double>();
        // The rate is looked up by the item's position in the current device's list; no device, or
        // an id outside that list, sends 0.0.
        error = devices->SetSampleRate(juce::isPositiveAndBelow(id - 1, rates.size()) ? rates[id - 1] : 0.0);
    }
    else if (box == m_bufferSize.get())
    {
        const juce::Array<int> sizes = devices->GetAvailableBufferSizes();
        // The size is looked up by the item's position, as for rates; an id outside the list sends
        // 0.
        error = devices->SetBufferSize(juce::isPositiveAndBelow(id - 1, sizes.size()) ? sizes[id - 1] : 0);
    }
    else if (box == m_channels.get())
    {
        error = devices->SetChannelIndex(id - 1);
    }
    // The lists show what the manager has open now (the earlier settings
    // again, or no device) before the user is told of the refusal.
    refresh(false);
    if (error.isNotEmpty())
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, uiText("Common_WarningDialogTitle"),
                         uiText("Pref_DeviceChoiceRefused"), error);
}

void AudioPreferenceTab::buttonClicked(juce::Button* button)
{
    if (button != m_controlPanel.get())
        return;
    CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance();
    juce::AudioIODevice* device = devices != nullptr ? devices->GetCurrentDevice() : nullptr;
    // The answer only says whether the panel changed settings; nothing is refused here.
    if (device != nullptr && device->hasControlPanel())
        (void)device->showControlPanel();
}
} // namespace Tavrel
