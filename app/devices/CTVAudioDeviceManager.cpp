/*
 * Holds the audio device types the framework offers. The first type named kOutputTypeName becomes
 * kind 0, the first named kJackTypeName becomes kind 1, and at most one output device of the
 * current kind is open at a time. Opening runs OpenDeviceByIndex, OpenDevice, then OpenDeviceOnce,
 * which fits the buffer size, opens one channel pair, records the settings for a later reopen and
 * starts the device. m_managerLock is recursive because these methods call one another while
 * holding it. While the user plays, a timer checks the device and restarts or drops it; the audio
 * callback only try-locks m_callbackLock.
 */
#include "app/devices/CTVAudioDeviceManager.h"

#include "app/core/CTVPreferences.h"

#include <cmath>

namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

bool IsPowerOfTwo(int size)
{
    // A positive value with a single set bit passes: 512 & 511 is 0, while 0 and negative values
    // are refused.
    return size > 0 && (size & (size - 1)) == 0;
}

// The rate as decimal text, without a fraction when it is whole.
juce::String RateText(double rate)
{
    // A whole, finite rate is written without a fraction (44100.0 becomes 44100); the 1e15 bound
    // keeps the cast to a 64-bit integer in range.
    if (std::isfinite(rate) && rate == std::floor(rate) && std::fabs(rate) < 1.0e15)
        return juce::String(static_cast<juce::int64>(rate));
    return juce::String(rate);
}

// Preference access for the duration of one operation.
class ScopedPreferences
{
public:
    ScopedPreferences()
        : m_prefs(CTVPreferences::GetInstance())
    {
    }
    // The instance is released only when one was obtained, so each Release matches a successful
    // GetInstance.
    ~ScopedPreferences()
    {
        if (m_prefs != nullptr)
            CTVPreferences::Release();
    }
    ScopedPreferences(const ScopedPreferences&) = delete;
    ScopedPreferences& operator=(const ScopedPreferences&) = delete;

    CTVPreferences* operator->() const { return m_prefs; }
    explicit operator bool() const { return m_prefs != nullptr; }

private:
    CTVPreferences* m_prefs;
};
} // namespace

void CTVAudioDeviceManager::SetDeviceTypeFactory(DeviceTypeFactory factory)
{
    std::lock_guard<std::mutex> guard(s_factoryLock);
    s_factory = std::move(factory);
}

CTVAudioDeviceManager::CTVAudioDeviceManager()
{
    DeviceTypeFactory factory;
    {
        std::lock_guard<std::mutex> guard(s_factoryLock);
        // The factory is copied under s_factoryLock and called outside it, so a slow factory does
        // not hold up SetDeviceTypeFactory.
        factory = s_factory;
    }
    if (factory)
    {
        factory(m_deviceTypes);
    }
    else
    {
        juce::AudioDeviceManager framework;
        // Without a factory, a temporary framework manager fills m_deviceTypes with its default
        // device types.
        framework.createAudioDeviceTypes(m_deviceTypes);
    }

    for (int i = 0; i < m_deviceTypes.size(); ++i)
    {
        juce::AudioIODeviceType* type = m_deviceTypes[i];
        if (type == nullptr)
            continue;
        const juce::String& typeName = type->getTypeName();
        // Only the first type of each name is taken. Its device names are scanned here and later
        // only by RescanKind.
        if (typeName == kOutputTypeName && m_outputTypeIndex < 0)
        {
            m_outputTypeIndex = i;
            type->scanForDevices();
            m_outputDeviceNames = type->getDeviceNames(false);
        }
        else if (typeName == kJackTypeName && m_jackTypeIndex < 0)
        {
            m_jackTypeIndex = i;
            type->scanForDevices();
            m_jackDeviceNames = type->getDeviceNames(false);
        }
    }
}

CTVAudioDeviceManager::~CTVAudioDeviceManager()
{
    // The timer stops first so that no watchdog check runs against a device that is being closed.
    stopTimer();
    CloseCurrentDevice();
}

juce::AudioIODeviceType* CTVAudioDeviceManager::TypeOfKind(int kind) const
{
    // Kinds 0 and 1 stand for the two types found in the constructor; any other kind, or a type
    // that was not found, gives null.
    const int index = kind == 0 ? m_outputTypeIndex : kind == 1 ? m_jackTypeIndex : -1;
    return index >= 0 ? m_deviceTypes[index] : nullptr;
}

const juce::StringArray& CTVAudioDeviceManager::NamesOfKind(int kind) const
{
    // Any kind other than 1 reads the output list.
    return kind == 1 ? m_jackDeviceNames : m_outputDeviceNames;
}

juce::StringArray CTVAudioDeviceManager::GetDeviceNames() const
{
    Lock lock(m_managerLock);
    return NamesOfKind(m_driverKind);
}

int CTVAudioDeviceManager::GetNumDevices() const
{
    Lock lock(m_managerLock);
    return NamesOfKind(m_driverKind).size();
}

juce::String CTVAudioDeviceManager::GetDeviceNameAt(int index) const
{
    Lock lock(m_managerLock);
    return NamesOfKind(m_driverKind)[index];
}

juce::String CTVAudioDeviceManager::GetCurrentDeviceName() const
{
    Lock lock(m_managerLock);
    // With no device open m_deviceIndex is -1, and the array's out-of-range read gives an empty
    // name.
    return NamesOfKind(m_driverKind)[m_deviceIndex];
}

juce::StringArray CTVAudioDeviceManager::GetDriverTypeNames() const
{
    // Entry n stands for kind n, so the list stops at the first kind the
    // framework does not offer.
    juce::StringArray names;
    for (int kind = 0; kind < 2; ++kind)
    {
        juce::AudioIODeviceType* type = TypeOfKind(kind);
        if (type == nullptr)
            break;
        names.add(type->getTypeName());
    }
    return names;
}

juce::Array<int> CTVAudioDeviceManager::BufferSizesOf(juce::AudioIODevice& device)
{
    const juce::Array<int> offered = device.getAvailableBufferSizes();
    // A device that offers a single size gets its default size, power of two or not. Otherwise
    // only powers of two are kept, so {441, 512, 1000, 1024} gives {512, 1024}.
    if (offered.size() == 1)
        return {device.getDefaultBufferSize()};
    juce::Array<int> sizes;
    for (int size : offered)
    {
        if (IsPowerOfTwo(size))
            sizes.add(size);
    }
    return sizes;
}

juce::Array<int> CTVAudioDeviceManager::GetAvailableBufferSizes() const
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return {};
    return BufferSizesOf(*m_device);
}

int CTVAudioDeviceManager::FitBufferSize(int request, const juce::Array<int>& available)
{
    // A device whose sizes are all unusual offers nothing to fit to: the
    // request goes to the device as it is.
    if (available.isEmpty())
        return request;
    // The first offered size not below the request wins, with getFirst and getLast as the bounds.
    // With {256, 512, 1024}, 600 gives 1024; 4096 finds no match and is limited to 1024.
    for (int size : available)
    {
        if (size >= request)
            return size;
    }
    return juce::jlimit(available.getFirst(), available.getLast(), request);
}

void CTVAudioDeviceManager::SetDriverType(int kind)
{
    if (kind != 0 && kind != 1)
        return;
    Lock lock(m_managerLock);
    if (kind == m_driverKind)
        return;
    // The device is stopped and closed before the kind changes, because m_deviceIndex and the pair
    // names refer to the old kind's list, and the saved name that failed to open belonged to that
    // kind too.
    StopCurrentDevice();
    CloseCurrentDevice();
    m_driverKind = kind;
    m_unopenedSavedDevice.clear();
    CallListeners([&](CTVAudioDeviceManagerListener& l) { l.driverTypeChanged(this, kind); });
}

juce::String CTVAudioDeviceManager::OpenDevice(const juce::String& name, double rate, int channelIndex, int bufferSize,
                                               bool retryPrevious)
{
    Lock lock(m_managerLock);

    // The settings in use now, for the retry.
    juce::String previousName;
    // If nothing is open, the retry falls back to the type's default device at 44100 Hz, pair 0
    // and 2048 samples.
    double previousRate = 44100.0;
    int previousPair = 0;
    int previousSize = 2048;
    if (m_device != nullptr)
    {
        previousName = m_device->getName();
        previousRate = m_device->getCurrentSampleRate();
        // The pair is the highest active output bit halved: bits 2 and 3 give 3 / 2 = 1.
        previousPair = m_device->getActiveOutputChannels().getHighestBit() / 2;
        previousSize = m_device->getCurrentBufferSizeSamples();
    }
    else if (juce::AudioIODeviceType* type = TypeOfKind(m_driverKind))
    {
        previousName = type->getDeviceNames(false)[type->getDefaultDeviceIndex(false)];
    }

    // The old device is closed before the new one is created, so two are never open at once; a
    // failure leaves nothing open until the retry.
    CloseCurrentDevice();
    const juce::String error = OpenDeviceOnce(name, rate, channelIndex, bufferSize);
    if (error.isEmpty())
        return {};

    juce::Logger::outputDebugString(error); // it ends the line itself
    // The retry passes retryPrevious as false, so there is at most one retry, and it runs only
    // when nothing opened. Its own error is not returned.
    if (retryPrevious && m_device == nullptr)
        OpenDevice(previousName, previousRate, previousPair, previousSize, false);
    return error;
}

juce::String CTVAudioDeviceManager::OpenDeviceOnce(const juce::String& name, double rate, int channelIndex,
                                                   int bufferSize)
{
    // The name must be in the stored list for the current kind; a device that is present but not
    // yet scanned is refused.
    const int index = NamesOfKind(m_driverKind).indexOf(name);
    juce::AudioIODeviceType* type = TypeOfKind(m_driverKind);
    if (index < 0 || type == nullptr)
        return "Device not found.";

    std::unique_ptr<juce::AudioIODevice> device(type->createDevice(name, {}));
    if (device == nullptr)
        return "Device not found.";
    juce::String error = device->getLastError();
    if (error.isNotEmpty())
        return error;

    const juce::StringArray channelNames = device->getOutputChannelNames();
    const int pairCount = channelNames.size() / 2;
    // A pair the device lacks falls back to pair 0; pair n uses outputs 2n and 2n+1.
    if (channelIndex < 0 || channelIndex >= pairCount)
        channelIndex = 0;

    juce::BigInteger outputs;
    outputs.setBit(2 * channelIndex);
    outputs.setBit(2 * channelIndex + 1);

    if (bufferSize <= 0)
    {
        // When no size is asked for, kind 0 uses 2048 and kind 1 uses 1024, doubled from 88200 Hz
        // and quadrupled from 176400 Hz. So 96000 Hz on kind 0 asks for 4096 before fitting.
        bufferSize = m_driverKind == 0 ? 2048 : 1024;
        if (rate >= 176400.0)
            bufferSize *= 4;
        else if (rate >= 88200.0)
            bufferSize *= 2;
    }
    bufferSize = FitBufferSize(bufferSize, BufferSizesOf(*device));

    error = device->open({}, outputs, rate, bufferSize);
    if (error.isNotEmpty())
    {
        device->close();
        return error;
    }

    // From here on this is the current device. The settings kept for ReopenDevice are the
    // requested ones, with the buffer size as fitted.
    m_device = std::move(device);
    m_channelIndex = channelIndex;
    m_channelPairNames.clear();
    for (int pair = 0; pair < pairCount; ++pair)
        m_channelPairNames.add(channelNames[2 * pair] + "/" + channelNames[2 * pair + 1]);
    m_deviceIndex = index;
    m_lastName = name;
    m_lastRate = rate;
    m_lastPair = channelIndex;
    m_lastBufferSize = bufferSize;
    // Opening the saved device that failed earlier clears that state, so SaveSettings writes
    // again.
    if (name == m_unopenedSavedDevice)
        m_unopenedSavedDevice.clear();
    CallListeners([&](CTVAudioDeviceManagerListener& l) { l.deviceChanged(this, index); });
    m_sampleRate = m_device->getCurrentSampleRate();

    // A device that lists no sample rates is closed again after deviceChanged, so listeners see
    // its index and then -1.
    if (m_device->getAvailableSampleRates().isEmpty())
    {
        CloseCurrentDevice();
        return "Device cannot be running.";
    }
    StartCurrentDevice();
    return {};
}

juce::String CTVAudioDeviceManager::OpenDeviceByIndex(int deviceIndex, int channelIndex, int bufferSize, double rate)
{
    // A choice of another device (or none) replaces the saved one that could
    // not be opened; reopening the current device does not.
    if (deviceIndex < 0 || GetDeviceNameAt(deviceIndex) != GetCurrentDeviceName())
        m_unopenedSavedDevice.clear();
    // An index below 0 means no device: the current one is closed and no error is returned.
    if (deviceIndex < 0)
    {
        CloseCurrentDevice();
        return {};
    }
    return OpenDevice(GetDeviceNameAt(deviceIndex), rate, channelIndex, bufferSize, true);
}

void CTVAudioDeviceManager::CloseCurrentDevice()
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return;
    // The device is stopped before it is closed. Afterwards the rate, the index and the pair names
    // describe no device.
    StopCurrentDevice();
    m_device->close();
    m_device.reset();
    m_sampleRate = 0.0;
    m_deviceIndex = -1;
    // The pair names describe the open device only.
    m_channelPairNames.clear();
    CallListeners([&](CTVAudioDeviceManagerListener& l) { l.deviceChanged(this, -1); });
}

void CTVAudioDeviceManager::StartCurrentDevice()
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return;
    // The device tells its listeners that it is about to start before it
    // reports that it plays; one that asks for a reopen meanwhile must not
    // close the device inside its own start.
    const juce::ScopedValueSetter<bool> starting(m_starting, true);
    m_device->start(this);
}

void CTVAudioDeviceManager::StopCurrentDevice()
{
    Lock lock(m_managerLock);
    // Stopping the timer and clearing m_running first keeps the watchdog from taking this stop for
    // a stall.
    stopTimer();
    m_running = false;
    if (m_device != nullptr)
        m_device->stop();
}

juce::String CTVAudioDeviceManager::Restart()
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return "Cannot Restart";
    // A device that still plays needs nothing.
    if (m_device->isPlaying())
        return {};
    // Reopens the same index with the device's current buffer size and rate, then starts it.
    juce::String error = OpenDeviceByIndex(m_deviceIndex, m_channelIndex, m_device->getCurrentBufferSizeSamples(),
                                           m_device->getCurrentSampleRate());
    if (error.isEmpty())
        StartCurrentDevice();
    return error;
}

void CTVAudioDeviceManager::RescanKind(int kind)
{
    juce::AudioIODeviceType* type = TypeOfKind(kind);
    if (type == nullptr)
        return;
    // Only the list for the given kind is refreshed; the other kind keeps its names.
    type->scanForDevices();
    (kind == 1 ? m_jackDeviceNames : m_outputDeviceNames) = type->getDeviceNames(false);
}

juce::String CTVAudioDeviceManager::ReopenDevice()
{
    Lock lock(m_managerLock);
    // A device starting (inside the reopen or not) tells its listeners, which
    // may ask again: that device is the answer.
    if (m_reopening || m_starting || (m_device != nullptr && m_running && m_device->isPlaying()))
        return {};
    const juce::ScopedValueSetter<bool> reopening(m_reopening, true);
    // A sound server that was away when the names were read (at start or
    // when the device was lost) may offer its devices now.
    CloseCurrentDevice();
    RescanKind(m_driverKind);
    juce::String error;
    // If a saved device is still unopened, or nothing has been opened yet, the stored settings are
    // tried again; otherwise the last opened settings are tried once, with no retry.
    if (m_unopenedSavedDevice.isNotEmpty() || m_lastName.isEmpty())
    {
        LoadSettings();
        error = m_unopenedSavedDevice.isNotEmpty() ? juce::String("Device not found.") : juce::String();
    }
    else
    {
        error = OpenDevice(m_lastName, m_lastRate, m_lastPair, m_lastBufferSize, false);
    }
    // Success needs a device that is open and that audioDeviceAboutToStart has marked running; an
    // open device that never started gets the generic error.
    if (m_device != nullptr && m_running)
        return {};
    return error.isNotEmpty() ? error : juce::String("Device cannot be running.");
}

void CTVAudioDeviceManager::SetPlaybackActive(bool active)
{
    Lock lock(m_managerLock);
    m_playbackActive = active;
    // Starting or stopping playback resets the stall count.
    m_stallCount = 0;
    UpdateWatchdog();
}

void CTVAudioDeviceManager::UpdateWatchdog()
{
    // An idle program wakes up for nothing: the checks run only while the
    // user plays.
    if (m_running && m_playbackActive)
    {
        // startTimer is called only when the timer is off, so repeated updates do not push the
        // next check back.
        if (!isTimerRunning())
            startTimer(kWatchdogIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

juce::String CTVAudioDeviceManager::SetBufferSize(int size)
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return "No Device";
    // The current size does nothing; any other size reopens the device, which fits it to the
    // offered sizes.
    if (size == m_device->getCurrentBufferSizeSamples())
        return {};
    return OpenDeviceByIndex(m_deviceIndex, m_channelIndex, size, m_device->getCurrentSampleRate());
}

juce::String CTVAudioDeviceManager::SetChannelIndex(int pair)
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return "No Device";
    // The same pair does nothing; another pair reopens the device on that pair.
    if (pair == m_channelIndex)
        return {};
    return OpenDeviceByIndex(m_deviceIndex, pair, m_device->getCurrentBufferSizeSamples(),
                             m_device->getCurrentSampleRate());
}

juce::String CTVAudioDeviceManager::SetSampleRateAndBufferSize(int bufferSize, double rate)
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return "No Device";
    if (bufferSize == m_device->getCurrentBufferSizeSamples() && rate == m_device->getCurrentSampleRate())
        return {};
    return OpenDeviceByIndex(m_deviceIndex, m_channelIndex, bufferSize, rate);
}

juce::String CTVAudioDeviceManager::SetSampleRate(double rate)
{
    Lock lock(m_managerLock);
    if (m_device == nullptr)
        return "No Device";
    // A rate change keeps the current buffer size.
    if (rate == m_device->getCurrentSampleRate())
        return {};
    return SetSampleRateAndBufferSize(m_device->getCurrentBufferSizeSamples(), rate);
}

void CTVAudioDeviceManager::SaveSettings()
{
    Lock lock(m_managerLock);
    // A start without the saved device must not replace the user's choice
    // with whatever stood in for it.
    if (m_unopenedSavedDevice.isNotEmpty())
        return;
    ScopedPreferences prefs;
    if (!prefs)
        return;
    // With no device open this stores an empty name, rate 44100 and size 0, which LoadSettings
    // reads back as the default device with the default size.
    prefs->SetInt("AudioDriverType", m_driverKind);
    prefs->SetString("AudioDevice", GetCurrentDeviceName());
    prefs->SetString("AudioSampleRate", m_device != nullptr ? RateText(m_device->getCurrentSampleRate()) : "44100");
    prefs->SetInt("AudioBufferSize", m_device != nullptr ? m_device->getCurrentBufferSizeSamples() : 0);
    prefs->SetInt("AudioChannelIndex", m_channelIndex);
}

void CTVAudioDeviceManager::LoadSettings()
{
    int kind = 0;
    int bufferSize = 0;
    double rate = 44100.0;
    int pair = 0;
    juce::String name;
    {
        // The preferences are read and released before the manager lock is taken.
        ScopedPreferences prefs;
        if (prefs)
        {
            kind = prefs->GetInt("AudioDriverType", 0);
            bufferSize = prefs->GetInt("AudioBufferSize", 0);
            // The rate is stored as text; text that does not parse gives 0.0.
            rate = prefs->GetString("AudioSampleRate", "44100").getDoubleValue();
            pair = prefs->GetInt("AudioChannelIndex", 0);
            name = prefs->GetString("AudioDevice", {});
        }
    }

    Lock lock(m_managerLock);
    // A stored kind other than 0 or 1 is ignored, and the current kind stays.
    SetDriverType(kind);

    juce::String error;
    if (name.isEmpty())
    {
        // No saved device: the driver's default output device.
        if (juce::AudioIODeviceType* type = TypeOfKind(m_driverKind))
            name = type->getDeviceNames(false)[type->getDefaultDeviceIndex(false)];
        // A default device that fails to open is not remembered as the saved one.
        error = OpenDevice(name, rate, pair, bufferSize, true);
    }
    else if (m_device != nullptr && m_device->getCurrentBufferSizeSamples() == bufferSize &&
             m_device->getCurrentSampleRate() == rate && m_channelIndex == pair && GetCurrentDeviceName() == name)
    {
        // That device is open with those settings already.
    }
    else
    {
        // A saved device that fails to open is remembered, so SaveSettings leaves the stored
        // choice alone and ReopenDevice tries the stored settings again.
        error = OpenDevice(name, rate, pair, bufferSize, true);
        if (error.isNotEmpty())
            m_unopenedSavedDevice = name;
    }

    if (error.isEmpty())
        StartCurrentDevice();
}

void CTVAudioDeviceManager::SetProcessor(CTVAudioDeviceManagerProcessor* processor)
{
    // The audio callback holds this lock for a whole block, so this waits for a block in progress;
    // after the swap the old processor is no longer called.
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_processor = processor;
}

juce::AudioIODevice* CTVAudioDeviceManager::GetCurrentDevice() const
{
    Lock lock(m_managerLock);
    return m_device.get();
}

bool CTVAudioDeviceManager::IsRunning() const
{
    Lock lock(m_managerLock);
    return m_running;
}

int CTVAudioDeviceManager::GetDriverType() const
{
    Lock lock(m_managerLock);
    return m_driverKind;
}

int CTVAudioDeviceManager::GetCurrentDeviceIndex() const
{
    Lock lock(m_managerLock);
    return m_deviceIndex;
}

int CTVAudioDeviceManager::GetChannelIndex() const
{
    Lock lock(m_managerLock);
    return m_channelIndex;
}

double CTVAudioDeviceManager::GetSampleRate() const
{
    Lock lock(m_managerLock);
    return m_sampleRate;
}

juce::StringArray CTVAudioDeviceManager::GetChannelPairNames() const
{
    Lock lock(m_managerLock);
    return m_channelPairNames;
}

void CTVAudioDeviceManager::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                                             float* const* outputChannelData, int numOutputChannels,
                                                             int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Every output starts silent, so channels the processor leaves alone (a
    // mono device, pairs it does not fill) never replay old buffer contents.
    if (outputChannelData != nullptr && numSamples > 0)
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
        {
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::clear(outputChannelData[channel], numSamples);
        }
    }

    // The message thread holds this lock only to swap the processor pointer.
    // Rather than wait even for that, a block that meets the swap stays silent.
    std::unique_lock<std::mutex> guard(m_callbackLock, std::try_to_lock);
    // A block that misses the lock stays silent, because of the clearing above.
    if (guard.owns_lock() && m_processor != nullptr)
        m_processor->processAudio(inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
}

void CTVAudioDeviceManager::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    Lock lock(m_managerLock);
    m_stallCount = 0;
    // m_running becomes true only once the device reports its start, and the watchdog is started
    // from here.
    m_running = true;
    // A null device reports a rate and size of 0 to listeners.
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const int size = device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
    CallListeners([&](CTVAudioDeviceManagerListener& l) { l.deviceAboutToStart(this, rate, size); });
    UpdateWatchdog();
}

void CTVAudioDeviceManager::audioDeviceStopped()
{
    Lock lock(m_managerLock);
    // m_running is left as it is; StopCurrentDevice and the watchdog clear it.
    CallListeners([&](CTVAudioDeviceManagerListener& l) { l.deviceStopped(this); });
}

void CTVAudioDeviceManager::timerCallback()
{
    Lock lock(m_managerLock);
    bool lost = false;
    // A stall is a device that started but no longer plays. The count is reset only on a start, a
    // playback change or a restart, so it counts stalled checks, which need not be consecutive.
    if (m_device != nullptr && m_running && !m_device->isPlaying())
    {
        if (++m_stallCount > 2)
        {
            // No check while the device restarts. The timer runs on otherwise:
            // stopping and starting it at every check would wake the
            // framework's timer thread once more each time.
            stopTimer();
            m_stallCount = 0;
            if (Restart().isNotEmpty())
            {
                // Nothing plays any more: the device goes, and the listeners
                // stop what waits for its audio.
                CloseCurrentDevice();
                m_running = false;
                lost = true;
            }
        }
    }
    // After a successful restart this starts the timer again if playback is active; after a loss
    // m_running is false and the timer stays off.
    UpdateWatchdog();
    if (lost)
        CallListeners([&](CTVAudioDeviceManagerListener& l) { l.deviceLost(this); });
}
