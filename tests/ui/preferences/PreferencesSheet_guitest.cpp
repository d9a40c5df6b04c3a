#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/core/CBJXResource.h"
#include "session/parameters/CommonExportParameter.h"
#include "session/parameters/DiscBurnParameter.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/XInput.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/preferences/AudioPreferenceTab.h"
#include "ui/preferences/OthersPreferenceTab.h"
#include "ui/preferences/PreferencesSheet.h"
#include "ui/widgets/FadeInProxyComponent.h"

using Tavrel::AudioPreferenceTab;
using Tavrel::PreferencesSheet;
namespace xinput = qm::test::xinput;

namespace
{
class Preferences : public qm::test::ExportUiFixture
{
protected:
    explicit Preferences(const char* locale = qm::test::LanguageSwitch::kEnglish)
        : ExportUiFixture(locale)
    {
        // The device types list their devices when the manager is made: the
        // controller and the manager are made again over two devices.
        DestroyHost();
        CTVAudioDeviceManager::Release();
        world.devices = {qm::test::FakeDeviceSpec{"Main"}, qm::test::FakeDeviceSpec{"Second"}};
        for (auto& device : world.devices)
        {
            device.rates = {44100.0, 48000.0};
            device.outputChannels = {"1", "2", "3", "4"};
        }
        manager = CTVAudioDeviceManager::GetInstance();
        CreateHost();
        OpenDevice(44100.0);
        sheet = std::make_unique<PreferencesSheet>();
        sheet->setVisible(false);
        main.addChildComponent(*sheet);
    }
    ~Preferences() override
    {
        if (sheet->getState() == CBfcSheet::kOpen)
            sheet->close();
        qm::test::PumpPosted();
        sheet.reset();
    }
    void Open()
    {
        ASSERT_TRUE(sheet->open());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kOpen; }, 5));
        qm::test::PumpPosted();
    }
    // What a message box showed while the sheet was open; `came` is false
    // when none came.
    struct Box
    {
        bool came = false;
        juce::String title;
        juce::String message;
    };
    // Runs the step with a responder that answers a message box over the
    // sheet: by the action, else with OK. A box that nobody expects fails the
    // test this way instead of hanging it.
    Box Answering(const std::function<void()>& step, qm::test::ModalResponder::Action action = {})
    {
        if (!action)
            action = qm::test::ModalResponder::pressButton(CBJXResource::GetString("Button_Ok"));
        qm::test::ModalResponder responder(std::move(action));
        responder.acceptOnly([this](juce::Component& modal) { return &modal != sheet.get(); });
        step();
        if (responder.answered())
        {
            EXPECT_TRUE(qm::test::PumpUntil([&] { return responder.gone(); }, 10));
        }
        return {responder.answered(), responder.seen().title, responder.seen().message};
    }
    Box PressAnswering(juce::Button& button, qm::test::ModalResponder::Action action = {})
    {
        return Answering(
            [&] {
                button.triggerClick();
                EXPECT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
            },
            std::move(action));
    }
    void Press(juce::Button& button)
    {
        const Box box = PressAnswering(button);
        EXPECT_FALSE(box.came) << box.message;
    }
    Box ChooseAnswering(juce::ComboBox& box, int id, qm::test::ModalResponder::Action action = {})
    {
        return Answering(
            [&] {
                box.setSelectedId(id, juce::sendNotificationSync);
                qm::test::PumpPosted();
            },
            std::move(action));
    }
    void Choose(juce::ComboBox& box, int id)
    {
        const Box shown = ChooseAnswering(box, id);
        EXPECT_FALSE(shown.came) << shown.message;
    }
    AudioPreferenceTab& Audio() { return sheet->getAudioTab(); }
    static juce::StringArray Items(juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add(box.getItemText(i));
        return items;
    }

    static juce::String Text(const char* key) { return CBJXResource::GetString(key); }

    std::unique_ptr<PreferencesSheet> sheet;
};

TEST(PreferencesLatency, Text)
{
    qm::test::LanguageSwitch language(qm::test::LanguageSwitch::kEnglish);
    EXPECT_EQ(AudioPreferenceTab::describeLatency(512, 44100.0), "Latency : 11.6 ms");
    EXPECT_EQ(AudioPreferenceTab::describeLatency(512, 48000.0), "Latency : 10.7 ms");
    EXPECT_EQ(AudioPreferenceTab::describeLatency(256, 96000.0), "Latency : 2.7 ms");
}

// The page shows the manager's state; "--" leaves the device lists empty
// and disabled and hides the latency.
TEST_F(Preferences, AudioPageShowsTheDevice)
{
    Open();
    EXPECT_EQ(sheet->getX(), 189);
    EXPECT_EQ(Items(Audio().getDeviceList()), juce::StringArray({"--", "Main", "Second"}));
    EXPECT_EQ(Audio().getDeviceList().getText(), "Main");
    EXPECT_EQ(Audio().getDriverTypeList().getText(), "ALSA");
    EXPECT_EQ(Items(Audio().getSampleRateList()).joinIntoString("|"), "44.1 kHz|48.0 kHz");
    EXPECT_EQ(Audio().getSampleRateList().getText(), "44.1 kHz");
    EXPECT_EQ(Items(Audio().getBufferSizeList()), juce::StringArray({"256 samples", "512 samples", "1024 samples"}));
    EXPECT_EQ(Audio().getBufferSizeList().getText(), "512 samples");
    EXPECT_EQ(Audio().getChannelList().getNumItems(), 2);
    EXPECT_EQ(Audio().getLatencyDisplay().getText(), "Latency : 11.6 ms");
    EXPECT_TRUE(Audio().getLatencyDisplay().isVisible());
    EXPECT_FALSE(Audio().getControlPanelButton().isEnabled()) << "no device here has a control panel";

    Choose(Audio().getSampleRateList(), 2);
    EXPECT_EQ(manager->GetSampleRate(), 48000.0);
    EXPECT_EQ(Audio().getLatencyDisplay().getText(), "Latency : 10.7 ms");

    Choose(Audio().getDeviceList(), 1);
    EXPECT_EQ(manager->GetCurrentDevice(), nullptr);
    for (juce::ComboBox* box : {&Audio().getSampleRateList(), &Audio().getBufferSizeList(), &Audio().getChannelList()})
    {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->getNumItems(), 0);
        EXPECT_EQ(box->getText(), "");
    }
    EXPECT_FALSE(Audio().getLatencyDisplay().isVisible());
}

// A device reopened for a new setting while a song plays starts at once and
// the song goes on; nothing is said.
TEST_F(Preferences, ASettingChangedWhilePlayingKeepsPlaying)
{
    AddSong("a.wav", 1.0);
    ASSERT_TRUE(host->SetCurrentTrack(0, true, false));
    host->SetTransportState(CTVHost::kPlaying);
    ASSERT_EQ(host->GetTransportState(), CTVHost::kPlaying);
    Open();
    Choose(Audio().getSampleRateList(), 2);
    ASSERT_NE(manager->GetCurrentDevice(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Main");
    EXPECT_EQ(manager->GetSampleRate(), 48000.0);
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(host->GetTransportState(), CTVHost::kPlaying);
    Press(sheet->getOkButton());
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(host->GetTransportState(), CTVHost::kPlaying);
}

// Cancel goes back to the device of the opening; OK with "--" keeps no
// device and stops playback, without a message: no device was chosen.
TEST_F(Preferences, CancelRestoresAndOkKeeps)
{
    Choose(Audio().getBufferSizeList(), 3);
    Choose(Audio().getChannelList(), 2);
    Open();
    Choose(Audio().getDeviceList(), 3);
    ASSERT_NE(manager->GetCurrentDevice(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Second");
    Press(sheet->getCancelButton());
    ASSERT_NE(manager->GetCurrentDevice(), nullptr);
    EXPECT_EQ(manager->GetCurrentDeviceName(), "Main");
    EXPECT_EQ(manager->GetSampleRate(), 44100.0);
    EXPECT_EQ(manager->GetCurrentDevice()->getCurrentBufferSizeSamples(), 1024);
    EXPECT_EQ(manager->GetChannelIndex(), 1);

    AddSong("a.wav", 1.0);
    ASSERT_TRUE(host->SetCurrentTrack(0, true, false));
    host->SetTransportState(CTVHost::kPlaying);
    Open();
    Choose(Audio().getDeviceList(), 1);
    Press(sheet->getOkButton());
    EXPECT_EQ(manager->GetCurrentDevice(), nullptr);
    EXPECT_NE(host->GetTransportState(), CTVHost::kPlaying);
    auto* preferences = CTVPreferences::GetInstance();
    EXPECT_EQ(preferences->GetString("AudioDevice", "absent"), "") << "the settings were saved without a device";
    CTVPreferences::Release();
}

// The other page: the temporary folder is stored on OK and heads the recent
// folders; no other common setting is written; Reset shows hidden warnings.
TEST_F(Preferences, OthersPage)
{
    auto* preferences = CTVPreferences::GetInstance();
    preferences->SetInt("Export_Common_Source", 1);
    preferences->SetInt("Export_Num_Drives_Hides_Warnings", 1);
    preferences->SetString("Export_Drive_Hides_Warnings_0", "Drive A");
    const juce::File temp(juce::String(folder.file("scratch").string()));
    ASSERT_TRUE(temp.createDirectory().wasOk());

    Open();
    sheet->getTabs().setCurrentTabIndex(1);
    sheet->getOthersTab().getFolderChooser().setCurrentFile(temp, true, juce::sendNotificationSync);
    qm::test::PumpPosted();
    Press(sheet->getOkButton());
    EXPECT_EQ(preferences->GetString("Export_Disc_TempDirectory", ""), temp.getFullPathName());
    EXPECT_EQ(preferences->GetString("Export_Disc_TempDirectory_0", ""), temp.getFullPathName());
    EXPECT_EQ(preferences->GetInt("Export_Common_Source", -1), 1) << "no song is selected, yet the choice stays";

    Open();
    sheet->getOthersTab().getResetButton().triggerClick();
    qm::test::PumpPosted();
    EXPECT_EQ(preferences->GetInt("Export_Num_Drives_Hides_Warnings", -1), 0);
    Tavrel::DiscBurnParameter burn(nullptr);
    burn.loadFromRegistry();
    EXPECT_TRUE(burn.getHiddenWarningDrives().isEmpty());
    CTVPreferences::Release();
}

// Ctrl+, and Escape are the sheet's keys only while it is open.
TEST_F(Preferences, KeysOnlyWhileOpen)
{
    ASSERT_TRUE(xinput::focusWindow(*window));
    ASSERT_TRUE(xinput::key(*window, "Escape"));
    ASSERT_TRUE(xinput::key(*window, "ctrl+comma"));
    qm::test::PumpPosted();
    EXPECT_EQ(sheet->getState(), CBfcSheet::kClosed);
    Open();
    ASSERT_TRUE(xinput::key(*window, "ctrl+comma"));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
    Open();
    ASSERT_TRUE(xinput::key(*window, "Escape"));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
    EXPECT_FALSE(sheet->getOkButton().isRegisteredForShortcut(juce::KeyPress::createFromDescription("Ctrl+,")));
}

// A choice the device refuses is told in a box with the device's error; the
// lists show what is open afterwards (the earlier device again when the
// chosen one failed, none when the open device refused its new setting), and
// Cancel returns to the device of the opening.
TEST_F(Preferences, ARefusedChoiceIsTold)
{
    struct Case
    {
        const char* what;
        juce::ComboBox& (AudioPreferenceTab::*list)();
        int id;
        size_t refusingDevice;
        const char* openAfterwards;
    };
    const Case cases[] = {
        {"device", &AudioPreferenceTab::getDeviceList, 3, 1, "Main"},
        {"sample rate", &AudioPreferenceTab::getSampleRateList, 2, 0, "--"},
        {"buffer size", &AudioPreferenceTab::getBufferSizeList, 3, 0, "--"},
        {"channels", &AudioPreferenceTab::getChannelList, 2, 0, "--"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Open();
        world.devices[c.refusingDevice].openError = "device is busy";
        const Box box = ChooseAnswering((Audio().*c.list)(), c.id);
        ASSERT_TRUE(box.came);
        EXPECT_EQ(box.title, Text("Common_WarningDialogTitle"));
        EXPECT_EQ(box.message, Text("Pref_DeviceChoiceRefused") + "\n\ndevice is busy");
        EXPECT_EQ(Audio().getDeviceList().getText(), c.openAfterwards);
        EXPECT_EQ(manager->GetCurrentDeviceName(), juce::String(c.openAfterwards) == "--" ? "" : c.openAfterwards);
        EXPECT_EQ(Audio().getSampleRateList().getNumItems(), manager->GetCurrentDevice() != nullptr ? 2 : 0);

        world.devices[c.refusingDevice].openError.clear();
        Press(sheet->getCancelButton());
        EXPECT_EQ(manager->GetCurrentDeviceName(), "Main");
        EXPECT_TRUE(manager->IsRunning());
    }
}

// OK starts a chosen device that stopped. When it cannot start, a box says
// so with the device's error and playback stops; when it starts, nothing is
// said and playback goes on.
TEST_F(Preferences, OkStartsAStoppedDeviceOrTellsWhyNot)
{
    AddSong("a.wav", 1.0);
    ASSERT_TRUE(host->SetCurrentTrack(0, true, false));
    for (const char* error : {"", "device is busy"})
    {
        SCOPED_TRACE(error);
        host->SetTransportState(CTVHost::kPlaying);
        ASSERT_EQ(host->GetTransportState(), CTVHost::kPlaying);
        Open();
        manager->StopCurrentDevice();
        world.devices[0].openError = error;
        const Box box = PressAnswering(sheet->getOkButton());
        const bool refused = juce::String(error).isNotEmpty();
        EXPECT_EQ(box.came, refused);
        EXPECT_EQ(manager->IsRunning(), !refused);
        EXPECT_EQ(host->GetTransportState() == CTVHost::kPlaying, !refused);
        if (refused)
        {
            EXPECT_EQ(box.title, Text("Common_WarningDialogTitle"));
            EXPECT_EQ(box.message, Text("Audio_DeviceUnavailable") + "\n\ndevice is busy");
        }
    }
}

// The two pages, and the boxes of a refused device choice and of a device
// that OK cannot start.
TEST(PreferencesLooks, BothTabs)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        struct Scene final : public Preferences
        {
            explicit Scene(const char* l)
                : Preferences(l)
            {
            }
            void TestBody() override {}
            std::string Named(const std::string& name) const { return name + (language.isJapanese() ? "-ja" : "-en"); }
            void Keep(const std::string& name)
            {
                // The slide-in has ended: its moving image has left the
                // window and the sheet stands in place, opaque.
                auto settled = [&] {
                    for (juce::Component* child : main.getChildren())
                        if (dynamic_cast<FadeInProxyComponent*>(child) != nullptr)
                            return false;
                    return sheet->getState() == CBfcSheet::kOpen && sheet->isVisible() && sheet->getY() == 0 &&
                           sheet->getAlpha() == 1.0f;
                };
                ASSERT_TRUE(qm::test::PumpUntil(settled, 10));
                ASSERT_TRUE(qm::test::PumpPosted());
                const std::string full = Named(name);
                qm::test::KeepRender(qm::test::screenshots::snapshot(main, "PreferencesLooks", full), full);
            }
            // Pictures the box from inside its modal loop, then answers it.
            qm::test::ModalResponder::Action KeepBox(const std::string& name)
            {
                return [this, name](juce::Component& modal, qm::test::ModalResponder& responder) {
                    const std::string full = Named(name);
                    qm::test::KeepRender(qm::test::screenshots::snapshot(modal, "PreferencesLooks", full), full);
                    qm::test::ModalResponder::pressButton(Text("Button_Ok"))(modal, responder);
                };
            }
            using Preferences::Audio;
            using Preferences::ChooseAnswering;
            using Preferences::manager;
            using Preferences::Open;
            using Preferences::PressAnswering;
            using Preferences::sheet;
            using Preferences::world;
        } scene(locale);
        scene.Open();
        scene.Keep("audio-tab");
        scene.sheet->getTabs().setCurrentTabIndex(1);
        scene.Keep("others-tab");
        scene.sheet->getTabs().setCurrentTabIndex(0);

        scene.world.devices[1].openError = "Device or resource busy";
        EXPECT_TRUE(scene.ChooseAnswering(scene.Audio().getDeviceList(), 3, scene.KeepBox("choice-refused")).came);
        scene.world.devices[0].openError = "Device or resource busy";
        scene.manager->StopCurrentDevice();
        EXPECT_TRUE(scene.PressAnswering(scene.sheet->getOkButton(), scene.KeepBox("device-not-started")).came);
    }
}
} // namespace
