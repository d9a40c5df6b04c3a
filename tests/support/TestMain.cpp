/*
 * Test entry point: uses the test sound configuration and the UTF-8 C locale, then runs every
 * test.
 */
#include <gtest/gtest.h>

#include "tests/support/SoundSetUp.h"

#include <clocale>

int main(int argc, char** argv)
{
    qm::test::useTestSoundConfiguration();
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
