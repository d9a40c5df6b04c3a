/*
 * Tests CTVAudioDeviceManager against two fake driver kinds, "ALSA" and "JACK", which
 * SetDeviceTypeFactory installs before the singleton is fetched, so every test sees the same eight
 * ALSA devices and one JACK device. The fixture registers a RecordingListener whose text log lets
 * tests compare the exact order of stop, device, kind, start and lost notifications. Tests drive
 * the manager only through its public calls, then inspect the fake world's current device, its
 * creation counter and the preferences singleton. Teardown releases the singleton and clears the
 * factory, so each test starts from a new manager.
 */
#include "app/devices/CTVAudioDeviceManager.h"

#include "app/core/CTVPreferences.h"
#include "tests/app/FakeAudioDeviceType.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
using qm::test::FakeAudioDevice;
using qm::test::FakeDeviceSpec;
using qm::test::FakeDeviceWorld;

// Turns the JUCE array into a std::vector so that EXPECT_EQ can compare it with a braced list and
// print both sides on failure.
std::vector<int> ToVector(const juce::Array<int>& sizes)
{
    return std::vector<int>(sizes.begin(), sizes.end());
}

// Records every listener call as a line of text.
class RecordingListener : public CTVAudioDeviceManagerListener
{
public:
    // The rate is truncated to an int, so a 48000.0 Hz start with 256 frames is logged as "start
    // 48000 256".
    void deviceAboutToStart(CTVAudioDeviceManager*, double rate, int size) override
    {
        events.push_back("start " + std::to_string(static_cast<int>(rate)) + " " + std::to_string(size));
    }
    void deviceStopped(CTVAudioDeviceManager*) override { events.push_back("stopped"); }
    void driverTypeChanged(CTVAudioDeviceManager*, int kind) override
    {
        events.push_back("kind " + std::to_string(kind));
    }
    // The index is logged as given; tests expect "device -1" when the current device is closed
    // before another one opens.
    void deviceChanged(CTVAudioDeviceManager*, int index) override
    {
        events.push_back("device " + std::to_string(index));
    }
    void deviceLost(CTVAudioDeviceManager*) override { events.push_back("lost"); }

    std::vector<std::string> events;
};

// Writes a constant into every channel it is given and remembers what it saw.
class ConstantProcessor : public CTVAudioDeviceManagerProcessor
{
public:
    // Inputs are ignored; silentOnEntry turns false as soon as any output sample is non-zero
    // before being overwritten, which lets tests check that the manager clears the outputs before
    // calling the processor.
    void processAudio(const float* const*, int, float* const* outputs, int outputCount, int sampleCount) override
    {
        ++calls;
        channelsSeen = outputCount;
        // Reset on every call, so the flag describes only the most recent block.
        silentOnEntry = true;
        for (int c = 0; c < outputCount; ++c)
        {
            for (int i = 0; i < sampleCount; ++i)
            {
                silentOnEntry = silentOnEntry && outputs[c][i] == 0.0f;
                outputs[c][i] = 0.5f;
            }
        }
    }

    int calls = 0;
    int channelsSeen = 0;
    bool silentOnEntry = false;
};

class AudioDeviceManager : public ::testing::Test
{
protected:
    // Each spec differs from "Main" in one property: Odd and Unusual offer sizes that are not
    // powers of two, Single offers only 480, Four has four outputs, Mono one, Rateless no sample
    // rates, and Busy fails to open.
    AudioDeviceManager()
    {
        FakeDeviceSpec main{"Main"};
        FakeDeviceSpec odd{"Odd"};
        odd.bufferSizes = {128, 192, 256};
        odd.defaultBufferSize = 192;
        FakeDeviceSpec unusual{"Unusual"};
        unusual.bufferSizes = {192, 384, 768};
        FakeDeviceSpec single{"Single"};
        single.bufferSizes = {480};
        single.defaultBufferSize = 480;
        FakeDeviceSpec four{"Four"};
        four.outputChannels = {"1", "2", "3", "4"};
        FakeDeviceSpec mono{"Mono"};
        mono.outputChannels = {"Mono"};
        FakeDeviceSpec rateless{"Rateless"};
        rateless.rates = {};
        FakeDeviceSpec busy{"Busy"};
        busy.openError = "Device busy";
        // This order fixes the indices the tests use: Odd is 1, Single 3, Four 4, and 8 is one
        // past the end.
        alsa.devices = {main, odd, unusual, single, four, mono, rateless, busy};
        jack.devices = {FakeDeviceSpec{"system"}};

        // The factory has to be installed before GetInstance so the instance finds the fake types;
        // the lambda captures this, which is why the destructor clears it.
        CTVAudioDeviceManager::SetDeviceTypeFactory([this](juce::OwnedArray<juce::AudioIODeviceType>& types) {
            types.add(new qm::test::FakeAudioDeviceType("ALSA", alsa));
            types.add(new qm::test::FakeAudioDeviceType("JACK", jack));
        });
        manager = CTVAudioDeviceManager::GetInstance();
        manager->AddListener(&listener);
    }

    // The listener is removed before the instance is released, and the factory, which points into
    // this fixture, is cleared last.
    ~AudioDeviceManager() override
    {
        manager->RemoveListener(&listener);
        CTVAudioDeviceManager::Release();
        CTVAudioDeviceManager::SetDeviceTypeFactory(nullptr);
    }

    // Replaces the instance by a new one, as a new start of the program would.
    void RecreateManager()
    {
        // The factory stays installed, so the new instance sees the same fake worlds and their
        // creation counters.
        manager->RemoveListener(&listener);
        CTVAudioDeviceManager::Release();
        manager = CTVAudioDeviceManager::GetInstance();
        manager->AddListener(&listener);
    }

    // Only the ALSA world's open device; tests of the JACK kind read jack.current directly.
    FakeAudioDevice* Device() const { return alsa.current; }

    juce::ScopedJuceInitialiser_GUI m_juce;
    qm::test::TempFolder m_folder;
    // Has to be declared after m_folder because it reads that folder's path; anything located
    // through XDG_CONFIG_HOME, such as saved preferences, ends up in the temporary folder.
    qm::test::ScopedEnv m_config{"XDG_CONFIG_HOME", m_folder.path().string()};
    FakeDeviceWorld alsa;
    FakeDeviceWorld jack;
    CTVAudioDeviceManager* manager = nullptr;
    RecordingListener listener;
};
} // namespace

TEST_F(AudioDeviceManager, ListsBothDriverKindsAndTheirDevices)
{
    // With nothing open, the current name is empty and no buffer sizes are listed; the
    // out-of-range indices 8 and -1 give an empty name instead of failing.
    EXPECT_EQ(manager->GetDriverTypeNames(), juce::StringArray({"ALSA", "JACK"}));
    EXPECT_EQ(manager->GetNumDevices(), 8);
    EXPECT_EQ(manager->GetDeviceNameAt(1), "Odd");
    EXPECT_EQ(manager->GetDeviceNameAt(8), "");
    EXPECT_EQ(manager->GetDeviceNameAt(-1), "");
    EXPECT_EQ(manager->GetCurrentDeviceName(), "");
    EXPECT_TRUE(manager->GetAvailableBufferSizes().isEmpty());
}

TEST_F(AudioDeviceManager, FitsTheRequestedBufferSizeToTheOfferedSizes)
{
    // opened is the size the fake device runs with; available is what GetAvailableBufferSizes
    // lists afterwards.
    struct Case
    {
        const char* device;
        int request;
        double rate;
        int opened;
        std::vector<int> available;
    };
    // The table shows the fitting rule: only power-of-two offered sizes are listed, and a request
    // is raised to the next listed size (300 opens 512, 129 opens 256) or capped at the largest
    // (4096 opens 1024). A zero request takes a rate-dependent default, which is 2048 at 44.1 kHz,
    // 4096 at 96 kHz and 8192 at 192 kHz, and is then fitted the same way.
    const Case cases[] = {
        {"Main", 300, 44100.0, 512, {256, 512, 1024}},
        {"Main", 4096, 44100.0, 1024, {256, 512, 1024}},
        {"Main", 100, 44100.0, 256, {256, 512, 1024}},
        {"Main", 512, 44100.0, 512, {256, 512, 1024}},
        {"Main", 0, 44100.0, 1024, {256, 512, 1024}}, // 2048 by default, clamped
        {"Odd", 0, 44100.0, 256, {128, 256}},
        {"Odd", 129, 44100.0, 256, {128, 256}},
        // No offered size is a power of two: nothing to fit to, the request stays.
        {"Unusual", 300, 44100.0, 300, {}},
        {"Unusual", 0, 96000.0, 4096, {}},
        {"Unusual", 0, 192000.0, 8192, {}},
        // One offered size: that is the size.
        {"Single", 256, 44100.0, 480, {480}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.request));
        // The last argument false turns off reopening the previous device when an open fails, so a
        // bad case would show up as a null device.
        EXPECT_EQ(manager->OpenDevice(c.device, c.rate, 0, c.request, false), "");
        ASSERT_NE(Device(), nullptr);
        EXPECT_EQ(Device()->getCurrentBufferSizeSamples(), c.opened);
        EXPECT_EQ(ToVector(manager->GetAvailableBufferSizes()), c.available);
    }
}

TEST_F(AudioDeviceManager, AnUnknownNameReopensThePreviousDevice)
{
    ASSERT_EQ(manager->OpenDevice("Four", 48000.0, 1, 256, true), "");
    // Cleared so that the log holds only the events of the failing open.
    listener.events.clear();

    EXPECT_EQ(manager->OpenDevice("Nowhere", 44100.0, 0, 512, true), "Device not found.");
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Four");
    EXPECT_EQ(manager->GetCurrentDeviceIndex(), 4);
    EXPECT_EQ(manager->GetChannelIndex(), 1);
    EXPECT_EQ(Device()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(Device()->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(Device()->HasCallback());
    // The old device is stopped and closed (-1) before the name lookup fails. It is then reopened
    // at index 4 with its old rate, buffer and channel pair, not the requested 44100 Hz and 512
    // frames.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"stopped", "device -1", "device 4", "start 48000 256"}));

    // The device's own error is returned, and the retry happens the same way.
    EXPECT_EQ(manager->OpenDevice("Busy", 44100.0, 0, 512, true), "Device busy");
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Four");

    // Without the retry nothing is left open.
    EXPECT_EQ(manager->OpenDevice("Nowhere", 44100.0, 0, 512, false), "Device not found.");
    // With the retry off, the failure leaves no device, an index of -1 and a rate of 0.
    EXPECT_EQ(Device(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceIndex(), -1);
    EXPECT_EQ(manager->GetSampleRate(), 0.0);

    // With nothing open before, the retry takes the driver's default device.
    EXPECT_EQ(manager->OpenDevice("Nowhere", 44100.0, 0, 512, true), "Device not found.");
    // There was no previous device after the last failure, so the retry falls back to the driver's
    // default device, which is Main here.
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Main");
}

TEST_F(AudioDeviceManager, ADeviceWithoutRatesCannotRun)
{
    // An empty rate list makes the open fail with this message and leaves no device.
    EXPECT_EQ(manager->OpenDevice("Rateless", 44100.0, 0, 512, false), "Device cannot be running.");
    EXPECT_EQ(manager->GetCurrentDevice(), nullptr);
}

TEST_F(AudioDeviceManager, OperationsThatNeedADeviceSaySoWithoutOne)
{
    EXPECT_EQ(manager->SetBufferSize(512), "No Device");
    EXPECT_EQ(manager->SetChannelIndex(1), "No Device");
    EXPECT_EQ(manager->SetSampleRate(48000.0), "No Device");
    EXPECT_EQ(manager->SetSampleRateAndBufferSize(512, 48000.0), "No Device");
    EXPECT_EQ(manager->Restart(), "Cannot Restart");
    // Index -1 reports success because there is nothing to open; like the failing calls above, it
    // sends no listener event.
    EXPECT_EQ(manager->OpenDeviceByIndex(-1, 0, 0, 44100.0), "");
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(AudioDeviceManager, SettersReopenOnlyOnAChange)
{
    ASSERT_EQ(manager->OpenDeviceByIndex(4, 0, 512, 44100.0), "");
    // The ALSA world's creation counter shows whether a setter reopened the device: values that
    // are already current must leave it unchanged.
    const int created = alsa.created;

    EXPECT_EQ(manager->SetSampleRate(44100.0), "");
    EXPECT_EQ(manager->SetBufferSize(512), "");
    EXPECT_EQ(manager->SetChannelIndex(0), "");
    EXPECT_EQ(manager->SetSampleRateAndBufferSize(512, 44100.0), "");
    // Restarting a device that is playing reopens nothing and reports success.
    EXPECT_EQ(manager->Restart(), ""); // it plays
    EXPECT_EQ(alsa.created, created);

    EXPECT_EQ(manager->SetSampleRate(96000.0), "");
    EXPECT_EQ(Device()->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ(manager->SetBufferSize(1024), "");
    EXPECT_EQ(Device()->getCurrentBufferSizeSamples(), 1024);
    EXPECT_EQ(manager->SetChannelIndex(1), "");
    // Channel index 1 selects the second stereo pair, outputs 3 and 4, so the mask is 0b1100; the
    // 96 kHz rate set earlier survives this reopen.
    EXPECT_EQ(Device()->getActiveOutputChannels().toInteger(), 0b1100);
    EXPECT_EQ(Device()->getCurrentSampleRate(), 96000.0);
    // One reopen for each of the three setters that changed a value.
    EXPECT_EQ(alsa.created, created + 3);
}

TEST_F(AudioDeviceManager, NamesEveryOutputPairOfTheOpenDevice)
{
    ASSERT_EQ(manager->OpenDevice("Four", 44100.0, 1, 512, false), "");
    // Each pair is named by its two channel names joined with a slash; Mono's single channel forms
    // no pair.
    EXPECT_EQ(manager->GetChannelPairNames(), juce::StringArray({"1/2", "3/4"}));
    EXPECT_EQ(Device()->getActiveOutputChannels().toInteger(), 0b1100);

    // Reopening lists the pairs once, not once more per open.
    ASSERT_EQ(manager->OpenDevice("Four", 44100.0, 5, 512, false), "");
    EXPECT_EQ(manager->GetChannelPairNames(), juce::StringArray({"1/2", "3/4"}));
    // With only two pairs, index 5 is out of range, so the manager falls back to 0, which selects
    // channels 1 and 2 (0b0011).
    EXPECT_EQ(manager->GetChannelIndex(), 0); // out of range
    EXPECT_EQ(Device()->getActiveOutputChannels().toInteger(), 0b0011);

    ASSERT_EQ(manager->OpenDevice("Mono", 44100.0, 0, 512, false), "");
    EXPECT_TRUE(manager->GetChannelPairNames().isEmpty());

    manager->CloseCurrentDevice();
    EXPECT_TRUE(manager->GetChannelPairNames().isEmpty());
}

TEST_F(AudioDeviceManager, TheCallbackClearsEveryOutputAndCallsTheProcessor)
{
    ASSERT_EQ(manager->OpenDevice("Mono", 44100.0, 0, 512, false), "");

    // No processor: silence, never the stale buffer contents.
    for (const auto& channel : Device()->RunBlock(1, 64))
        EXPECT_EQ(channel, std::vector<float>(64, 0.0f));

    // A processor finds its outputs silent, whatever their count.
    ConstantProcessor processor;
    manager->SetProcessor(&processor);
    // RunBlock asks for 1, 2 and 4 outputs on the Mono device, and the processor sees each count
    // as requested, so the callback passes its own channel count through.
    for (int channels : {1, 2, 4})
    {
        auto out = Device()->RunBlock(channels, 32);
        EXPECT_TRUE(processor.silentOnEntry);
        EXPECT_EQ(processor.channelsSeen, channels);
        EXPECT_EQ(out.back(), std::vector<float>(32, 0.5f));
    }
    EXPECT_EQ(processor.calls, 3);

    // Without a processor the callback goes back to silence and the call count stays at 3.
    manager->SetProcessor(nullptr);
    EXPECT_EQ(Device()->RunBlock(2, 16)[0], std::vector<float>(16, 0.0f));
    EXPECT_EQ(processor.calls, 3);
}

TEST_F(AudioDeviceManager, DriverKindChangesCloseTheDeviceAndTellListeners)
{
    ASSERT_EQ(manager->OpenDevice("Main", 44100.0, 0, 512, false), "");
    listener.events.clear();

    // Index 2 is past the two kinds, 0 is already the current kind and -1 is invalid, so none of
    // these closes the device or notifies anyone.
    manager->SetDriverType(2);
    manager->SetDriverType(0);
    manager->SetDriverType(-1);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_NE(Device(), nullptr);

    manager->SetDriverType(1);
    // The device is stopped and closed before listeners hear about the new kind.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"stopped", "device -1", "kind 1"}));
    EXPECT_EQ(Device(), nullptr);
    EXPECT_EQ(manager->GetDriverType(), 1);
    EXPECT_EQ(manager->GetDeviceNames(), juce::StringArray({"system"}));

    // Kind 1 defaults to 1024 frames.
    EXPECT_EQ(manager->OpenDevice("system", 44100.0, 0, 0, false), "");
    ASSERT_NE(jack.current, nullptr);
    // A zero request on the JACK kind opens with 1024 frames.
    EXPECT_EQ(jack.current->getCurrentBufferSizeSamples(), 1024);
    // Once JACK is the current kind, ALSA device names are no longer found.
    EXPECT_EQ(manager->OpenDevice("Main", 44100.0, 0, 512, false), "Device not found.");
}

TEST_F(AudioDeviceManager, TheWatchdogRestartsADeviceThatStopsPlaying)
{
    ASSERT_EQ(manager->OpenDevice("Main", 48000.0, 0, 256, false), "");
    EXPECT_TRUE(manager->IsRunning());
    // An idle program is not woken: the checks run only during playback.
    EXPECT_FALSE(manager->isTimerRunning());
    // The watchdog timer runs only while playback is marked active, and it stops again when
    // playback ends.
    manager->SetPlaybackActive(true);
    EXPECT_TRUE(manager->isTimerRunning());
    manager->SetPlaybackActive(false);
    EXPECT_FALSE(manager->isTimerRunning());
    manager->SetPlaybackActive(true);
    const int created = alsa.created;

    // Playing: checks change nothing.
    for (int i = 0; i < 5; ++i)
        manager->timerCallback();
    EXPECT_EQ(alsa.created, created);

    // Two stalled checks in a row change nothing; the restart comes on the third.
    Device()->stalled = true;
    manager->timerCallback();
    manager->timerCallback();
    EXPECT_EQ(alsa.created, created);
    EXPECT_TRUE(manager->isTimerRunning());
    manager->timerCallback(); // the third check restarts
    // The restart creates exactly one new device, which keeps the 48000 Hz rate and the 256-frame
    // buffer, is not stalled and plays.
    EXPECT_EQ(alsa.created, created + 1);
    ASSERT_NE(Device(), nullptr);
    EXPECT_FALSE(Device()->stalled);
    EXPECT_TRUE(Device()->isPlaying());
    EXPECT_EQ(Device()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(Device()->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_TRUE(manager->isTimerRunning());

    // The count starts again after a restart.
    Device()->stalled = true;
    manager->timerCallback();
    manager->timerCallback();
    // Only two stalled checks after the restart, so no new device is created: the count begins
    // again from zero.
    EXPECT_EQ(alsa.created, created + 1);

    // A restart that fails ends the watching, and the device is lost.
    alsa.devices[0].openError = "Gone";
    listener.events.clear();
    // This third stalled check attempts a restart that fails on the open error; the device is
    // gone, the timer stops, and "lost" is the last event.
    manager->timerCallback();
    EXPECT_EQ(Device(), nullptr);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_FALSE(manager->isTimerRunning());
    EXPECT_EQ(manager->Restart(), "Cannot Restart");
    EXPECT_EQ(listener.events.back(), "lost");

    // The next reopen finds it again once it is back, with its settings.
    EXPECT_NE(manager->ReopenDevice(), "");
    // The open error is still set, so the reopen fails and leaves no device.
    EXPECT_EQ(Device(), nullptr);
    alsa.devices[0].openError = {};
    // Once the error is cleared, ReopenDevice finds "Main" again with its kept 256 frames;
    // playback was never turned off, so the timer starts again.
    EXPECT_EQ(manager->ReopenDevice(), "");
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Main");
    EXPECT_EQ(Device()->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(Device()->isPlaying());
    EXPECT_TRUE(manager->isTimerRunning()) << "playback is still on";
}

TEST_F(AudioDeviceManager, SettingsRoundTripThroughThePreferences)
{
    ASSERT_EQ(manager->OpenDevice("Four", 48000.0, 1, 256, false), "");
    // The rate is saved as text without decimals, "48000", while the buffer size and channel index
    // are saved as integers.
    manager->SaveSettings();
    {
        CTVPreferences* prefs = CTVPreferences::GetInstance();
        EXPECT_EQ(prefs->GetInt("AudioDriverType", -1), 0);
        EXPECT_EQ(prefs->GetString("AudioDevice", {}), "Four");
        EXPECT_EQ(prefs->GetString("AudioSampleRate", {}), "48000");
        EXPECT_EQ(prefs->GetInt("AudioBufferSize", -1), 256);
        EXPECT_EQ(prefs->GetInt("AudioChannelIndex", -1), 1);
        // Each block fetches the preferences singleton and releases it again around its own reads
        // and writes.
        CTVPreferences::Release();
    }

    // A new instance has no device open, so LoadSettings runs the way it does at program start.
    RecreateManager();
    listener.events.clear();
    manager->LoadSettings();
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Four");
    EXPECT_EQ(manager->GetChannelIndex(), 1);
    EXPECT_EQ(Device()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(Device()->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(Device()->isPlaying());

    // Loading the same settings again keeps the open device.
    const int created = alsa.created;
    manager->LoadSettings();
    // Loading settings that match the open device creates no new device.
    EXPECT_EQ(alsa.created, created);

    // Without a device: the defaults of the settings.
    manager->CloseCurrentDevice();
    manager->SaveSettings();
    {
        CTVPreferences* prefs = CTVPreferences::GetInstance();
        EXPECT_EQ(prefs->GetString("AudioDevice", "x"), "");
        EXPECT_EQ(prefs->GetString("AudioSampleRate", {}), "44100");
        // With no device open, the saved values are an empty name, "44100" and a buffer size of 0.
        EXPECT_EQ(prefs->GetInt("AudioBufferSize", -1), 0);
        CTVPreferences::Release();
    }
}

TEST_F(AudioDeviceManager, LoadingWithoutSettingsOpensTheDefaultDevice)
{
    // Index 3 makes Single the driver's default; with no saved settings, LoadSettings opens it at
    // 44100 Hz and starts it.
    alsa.defaultIndex = 3;
    RecreateManager();
    manager->LoadSettings();
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Single");
    ASSERT_NE(Device(), nullptr);
    EXPECT_TRUE(Device()->isPlaying());
    EXPECT_EQ(Device()->getCurrentSampleRate(), 44100.0);
}

TEST_F(AudioDeviceManager, LoadingTheJackKindWithAnUnknownDeviceFallsBackToItsDefault)
{
    {
        CTVPreferences* prefs = CTVPreferences::GetInstance();
        // Written before LoadSettings, so the JACK kind is chosen with a device name that JACK
        // does not offer.
        prefs->SetInt("AudioDriverType", 1);
        prefs->SetString("AudioDevice", "unplugged");
        CTVPreferences::Release();
    }
    manager->LoadSettings();
    EXPECT_EQ(manager->GetDriverType(), 1);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "system");
    ASSERT_NE(jack.current, nullptr);
    EXPECT_TRUE(jack.current->isPlaying());

    // The stand-in is not saved over the user's choice, even after a reopen
    // of it with other settings; a device the user picks is.
    const auto savedDevice = [] {
        CTVPreferences* prefs = CTVPreferences::GetInstance();
        const juce::String name = prefs->GetString("AudioDevice", {});
        CTVPreferences::Release();
        return name;
    };
    // Changing the buffer reopens "system", yet the next save still keeps "unplugged" as the
    // device.
    ASSERT_EQ(manager->SetBufferSize(512), "");
    manager->SaveSettings();
    EXPECT_EQ(savedDevice(), "unplugged");
    // Opening index -1 counts as an explicit choice of no device, so the next save replaces the
    // stored name with an empty one.
    ASSERT_EQ(manager->OpenDeviceByIndex(-1, 0, 0, 44100.0), "");
    manager->SaveSettings();
    EXPECT_EQ(savedDevice(), "");
}
