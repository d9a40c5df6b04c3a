/*
 * Tests that a CdMediaWatcher reports CD image drives whose medium arrives or leaves. The watcher
 * calls back on its own thread into Notices, which records each report under a mutex, while the
 * test thread polls a copy of that list until enough reports have come. The changes come from
 * registering or unregistering images in the process-wide CdDriveRegistry and from removing or
 * rewriting an image's .bin file. Media already present when Start is called are not reported.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/cd/CdDriveRegistry.h"
#include "platform/devices/CdMediaWatcher.h"
#include "tests/support/CdImageBuilder.h"
#include "tests/support/TempFolder.h"

using qm::platform::CdDriveRegistry;
using qm::platform::CdMediaWatcher;
using qm::platform::MediaEvent;

namespace
{
// One report: the event and the drive names passed with it; the defaulted equality lets whole
// lists of reports be compared at once.
struct Notice
{
    MediaEvent event;
    std::vector<std::string> drives;
    bool operator==(const Notice&) const = default;
};

// Collects what a watcher reports, on the watcher's thread.
class Notices
{
public:
    // The lambda captures this, so the Notices object must outlive every call the watcher makes;
    // each test declares it before the watcher for that reason.
    qm::platform::DeviceWatcher::Callback Callback()
    {
        return [this](MediaEvent event, const std::vector<std::string>& drives) {
            std::lock_guard lock(m_lock);
            m_notices.push_back({event, drives});
        };
    }

    // Returns a copy taken under the lock, so the caller can inspect it while the watcher keeps
    // appending.
    std::vector<Notice> Get()
    {
        std::lock_guard lock(m_lock);
        return m_notices;
    }

    // Waits (generously) until `count` notices have come.
    bool WaitForCount(size_t count)
    {
        // The 20-second deadline only bounds a failing test; a passing one returns on the first
        // poll that sees enough notices, checked every 5 ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Get().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<Notice> m_notices;
};

std::string WriteImage(const qm::test::TempFolder& folder, const std::string& name)
{
    return qm::test::WriteCdImage(folder.path(), name, {{true, 75}});
}
} // namespace

TEST(CdMediaWatcher, SeesAnImageMediumComeAndGo)
{
    qm::test::TempFolder folder;
    const std::string name = WriteImage(folder, "disc");
    auto& registry = CdDriveRegistry::Instance();

    Notices notices;
    // Built with a 20 ms interval; Start succeeds once, and a second Start on the running watcher
    // is refused.
    CdMediaWatcher watcher(std::chrono::milliseconds(20));
    ASSERT_TRUE(watcher.Start(notices.Callback()));
    EXPECT_FALSE(watcher.Start(notices.Callback()));

    // A drive that appears with its medium, the medium taken out and put
    // back, and the drive going away with its medium.
    std::vector<Notice> expected;
    // Each step makes one change and names the single event it must cause; the drive is reported
    // under the name WriteImage returned, without the ".cue" suffix.
    const std::vector<std::pair<std::function<void()>, MediaEvent>> steps = {
        {[&] { registry.RegisterImage(name + ".cue"); }, MediaEvent::Arrived},
        {[&] { std::filesystem::remove(name + ".bin"); }, MediaEvent::Removed},
        {[&] { WriteImage(folder, "disc"); }, MediaEvent::Arrived},
        {[&] { registry.UnregisterImage(name); }, MediaEvent::Removed},
    };
    for (const auto& [change, event] : steps)
    {
        change();
        expected.push_back({event, {name}});
        // ASSERT stops the test if a notice never comes; the comparison that follows checks the
        // whole list, so an extra, duplicated or reordered notice fails too.
        ASSERT_TRUE(notices.WaitForCount(expected.size()));
        EXPECT_EQ(notices.Get(), expected);
    }
    watcher.Stop();
    // A second Stop on a stopped watcher must be harmless.
    watcher.Stop();
}

TEST(CdMediaWatcher, MediaPresentAtStartAreNotReported)
{
    qm::test::TempFolder folder;
    auto& registry = CdDriveRegistry::Instance();
    std::string before, after;
    // RegisterImage writes the drive name it chose into before, which is later needed to
    // unregister it.
    registry.RegisterImage(WriteImage(folder, "before") + ".cue", &before);

    Notices notices;
    {
        // The watcher lives only in this block, so it is gone before the final list is read.
        CdMediaWatcher watcher(std::chrono::milliseconds(20));
        ASSERT_TRUE(watcher.Start(notices.Callback()));
        registry.RegisterImage(WriteImage(folder, "after") + ".cue", &after);
        ASSERT_TRUE(notices.WaitForCount(1));
        // Any report of the first image would have come no later than this
        // one, in the same look at the drives or an earlier one.
    }
    // Only the image registered after Start appears; the one present at Start is never reported.
    EXPECT_EQ(notices.Get(), (std::vector<Notice>{{MediaEvent::Arrived, {after}}}));
    registry.UnregisterImage(before);
    registry.UnregisterImage(after);
}
