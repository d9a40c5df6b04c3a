#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/SoundSetUp.h"

namespace
{
// The tests and the programs they start see the tests' own sound
// configuration, not the machine's: ALSA offers no device the program would
// open (its null device is one the framework leaves out), as on a machine
// without a sound card. A sound server's plug-in as the machine's default
// device, or a real card, is never opened, heard or leaked from.
TEST(SoundSetUp, OnlyTheTestsOwnAlsaDevice)
{
    const char* path = std::getenv("ALSA_CONFIG_PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, qm::test::kTestSoundConfiguration);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));

    std::unique_ptr<juce::AudioIODeviceType> alsa(juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    ASSERT_NE(alsa, nullptr);
    alsa->scanForDevices();
    EXPECT_EQ(alsa->getDeviceNames(false), juce::StringArray()) << "outputs";
    EXPECT_EQ(alsa->getDeviceNames(true), juce::StringArray()) << "inputs";
}
} // namespace
