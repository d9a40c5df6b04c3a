#pragma once

// The tests' own sound configuration (tests/support/alsa-tests.conf): the
// test programs, and the programs they start, see only ALSA's null device,
// whatever sound set-up the machine has (a PipeWire or PulseAudio plug-in as
// the default device, real cards). Called first thing in the test mains,
// before anything opens ALSA.

#include <cstdlib>

namespace qm::test
{
inline constexpr const char* kTestSoundConfiguration = QM_SOURCE_DIR "/tests/support/alsa-tests.conf";

inline void useTestSoundConfiguration()
{
    ::setenv("ALSA_CONFIG_PATH", kTestSoundConfiguration, 1);
}
} // namespace qm::test
