#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/MinimalApplication.h"
#include "tests/support/SoundSetUp.h"
#include "tests/support/TestWatchdog.h"

#include <clocale>
#include <memory>

int main(int argc, char** argv)
{
    qm::test::useTestSoundConfiguration();
    std::setlocale(LC_ALL, "C.UTF-8");
    qm::test::InstallMinimalApplication();
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest(&argc, argv);
    // A test that hangs ends with a message instead of at the runner's
    // time-out; the watchdog is gone before the framework shuts down.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* watchdog = new qm::test::TestWatchdog(qm::test::TestWatchdog::limitFromEnvironment());
    listeners.Append(watchdog);
    const int result = RUN_ALL_TESTS();
    delete listeners.Release(watchdog);
    return result;
}
