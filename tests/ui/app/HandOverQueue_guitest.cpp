#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/songlist/SongListFile.h"
#include "app/songlist/TrackInfo.h"
#include "session/export/FileExportSession.h"
#include "session/parameters/CommonExportParameter.h"
#include "session/parameters/FileExportParameter.h"
#include "tests/session/ScriptedExportSession.h"
#include "tests/support/ModalResponder.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/app/HandOverQueue.h"
#include "ui/app/StartUp.h"
#include "ui/windows/CBfcSheet.h"
#include "ui/windows/MessageBoxes.h"

using qm::test::ModalResponder;
using Items = std::vector<std::string>;

namespace
{
class HandOvers : public qm::test::ExportUiFixture
{
protected:
    // What the handler saw: the items, and whether anything held the user
    // interface when it was called.
    struct Handled
    {
        Items items;
        bool modalUp = false;
        bool sheetUp = false;
        bool sessionRuns = false;
    };

    // Notes every hand-over, and what held the user interface then.
    Tavrel::HandOverQueue::Handler Noting()
    {
        return [this](const Items& items) {
            handled.push_back({items, juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0,
                               CBfcSheet::getOpenSheetCount() > 0, exports->getCurrentSessionKind() != 0});
        };
    }
    std::vector<std::string> HandledSongs() const
    {
        std::vector<std::string> songs;
        for (const Handled& h : handled)
            songs.push_back(h.items.size() > 1 ? h.items[1] : std::string());
        return songs;
    }
    bool HeldWhenHandled() const
    {
        for (const Handled& h : handled)
            if (h.modalUp || h.sheetUp || h.sessionRuns)
                return true;
        return false;
    }

    std::vector<Handled> handled;
};

// Later starts' files that come while a box, a sheet or a session holds the
// user interface wait for it to end, and are then handled in their order;
// with nothing open they are handled at once.
TEST_F(HandOvers, WaitWhileABoxASheetOrASessionIsUp)
{
    Tavrel::HandOverQueue queue(Noting());
    queue.add({"/w", "a.wav"});
    queue.deliver();
    ASSERT_EQ(HandledSongs(), std::vector<std::string>{"a.wav"}) << "nothing open: at once";
    handled.clear();

    {
        SCOPED_TRACE("a box");
        size_t underTheBox = 99;
        ModalResponder box([&](juce::Component& modal, ModalResponder& self) {
            queue.add({"/w", "b.wav"});
            queue.add({"/w", "c.wav"});
            queue.deliver();
            underTheBox = handled.size();
            ModalResponder::pressButton("OK")(modal, self);
        });
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, "Title", "A box");
        EXPECT_EQ(underTheBox, 0u);
        ASSERT_TRUE(qm::test::PumpUntil([&] { return handled.size() == 2; }, 10));
        EXPECT_EQ(HandledSongs(), (std::vector<std::string>{"b.wav", "c.wav"}));
        EXPECT_FALSE(HeldWhenHandled());
        handled.clear();
    }
    {
        SCOPED_TRACE("a sheet");
        CBfcSheet sheet;
        sheet.setSize(200, 100);
        main.addChildComponent(sheet);
        ASSERT_TRUE(sheet.open());
        queue.add({"/w", "d.wav"});
        queue.deliver();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }, 5));
        EXPECT_TRUE(handled.empty());
        ASSERT_TRUE(sheet.close());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return handled.size() == 1; }, 10));
        EXPECT_EQ(HandledSongs(), std::vector<std::string>{"d.wav"});
        EXPECT_FALSE(HeldWhenHandled()) << "not before the sheet's slide-out has ended";
        handled.clear();
    }
    {
        SCOPED_TRACE("a session");
        auto owned = std::make_unique<ScriptedExportSession>("Export_Title", [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.step = 1;
            s.waitForStop();
            s.notifyFinished(true);
        });
        ScriptedExportSession* session = owned.get();
        ASSERT_TRUE(exports->startSession(std::move(owned)));
        ASSERT_TRUE(qm::test::PumpUntil([&] { return session->step == 1; }, 5));
        queue.add({"/w", "e.wav"});
        queue.deliver();
        qm::test::PumpPosted();
        EXPECT_TRUE(handled.empty());
        session->stop = true;
        ASSERT_TRUE(qm::test::PumpUntil([&] { return handled.size() == 1; }, 10));
        EXPECT_EQ(HandledSongs(), std::vector<std::string>{"e.wav"});
        EXPECT_FALSE(HeldWhenHandled());
    }
    EXPECT_EQ(queue.getWaitingCount(), 0);
}

// A hand-over whose handling raises a box of its own is handled to its end
// before the next one, which came meanwhile (the box's loop delivers the
// wake-ups).
TEST_F(HandOvers, OneAtATime)
{
    std::vector<std::string> steps;
    Tavrel::HandOverQueue* queue = nullptr;
    Tavrel::HandOverQueue owned([&](const Items& items) {
        steps.push_back(items[1] + " begins");
        if (items[1] == "first")
        {
            ModalResponder box([&](juce::Component& modal, ModalResponder& self) {
                queue->add({"/w", "second"});
                queue->deliver();
                ModalResponder::pressButton("OK")(modal, self);
            });
            showOkMessageBox(juce::MessageBoxIconType::WarningIcon, "Title", "Refused names");
        }
        steps.push_back(items[1] + " ends");
    });
    queue = &owned;
    owned.add({"/w", "first"});
    owned.deliver();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return steps.size() == 4; }, 10));
    EXPECT_EQ(steps, (std::vector<std::string>{"first begins", "first ends", "second begins", "second ends"}));
}

// Shows each of the start's questions as the program's box.
class AskingListener final : public Tavrel::ExportSessionListener
{
public:
    bool exportSessionWarning(Tavrel::ExportSession*, const char* key, const juce::SparseSet<int>&,
                              const juce::StringArray&) override
    {
        return showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Warning", key, "Continue", "Stop");
    }
};

// A song list handed over while an export's start asks about a missing song
// opened at once would replace the list under the start, which names the
// output files from the rows it checked (a row past the new list's end was
// read through a null record). It opens once the export has ended, and the
// export writes the songs it was started with.
TEST_F(HandOvers, ASongListHandedOverDuringAnExportsStartOpensAfterTheExport)
{
    Named({"one", "two", "three", "other"});
    const juce::File list(juce::String(folder.file("other.qmpl").string()));
    ASSERT_TRUE(Tavrel::writeSongListFile({host->tracks[3]}, list));
    ASSERT_TRUE(host->RemoveTracks(3, true, false, true));
    // The second song's file has gone: the start asks whether to go on.
    const juce::File two(juce::String(folder.file("n1.wav").string()));
    ASSERT_TRUE(two.moveFileTo(two.withFileExtension("aside")));

    const juce::File out(juce::String(folder.file("out").string()));
    ASSERT_TRUE(out.createDirectory());
    Tavrel::FileExportParameter file;
    ASSERT_TRUE(file.setItemText(out.getFullPathName(), Tavrel::FileExportParameter::kDestination));
    Tavrel::CommonExportParameter common;

    Tavrel::HandOverQueue queue([this](const Items& items) {
        std::vector<std::string> arguments(items.begin() + 1, items.end());
        juce::StringArray refused;
        Tavrel::handleCommandLineFiles(Tavrel::commandLineFiles(arguments, items[0], refused), *host, nullptr);
    });
    AskingListener asking;
    exports->AddListener(&asking);
    ModalResponder answer([&](juce::Component& modal, ModalResponder& self) {
        queue.add({folder.path().string(), list.getFullPathName().toStdString()});
        queue.deliver();
        ModalResponder::pressButton("Continue")(modal, self);
    });
    const bool started = exports->startSession(std::make_unique<Tavrel::FileExportSession>(file, common));
    exports->RemoveListener(&asking);
    ASSERT_TRUE(started);
    EXPECT_EQ(answer.seen().message, "Export_FileNotFound");
    ASSERT_TRUE(qm::test::PumpUntil([&] { return exports->getCurrentSessionKind() == 0; }, 60));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return queue.getWaitingCount() == 0; }, 10));
    qm::test::PumpPosted();

    juce::StringArray written;
    for (const juce::File& f : out.findChildFiles(juce::File::findFiles, false, "*"))
        written.add(f.getFileName());
    written.sort(false);
    EXPECT_EQ(written, (juce::StringArray{"one.wav", "three.wav"}));
    ASSERT_EQ(host->GetTrackCount(), 1);
    EXPECT_EQ(host->GetTrack(0)->getTextField(Tavrel::TrackInfo::kSongName), "other");
    EXPECT_EQ(host->GetSonglistPath(), list.getFullPathName());
}
} // namespace
