#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/songlist/SongListFile.h"
#include "tests/support/LanguageSwitch.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowManager.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/app/CTVApp.h"
#include "ui/app/CommandLineRequest.h"
#include "ui/app/StartUp.h"
#include "ui/main/CTVMainWindow.h"

namespace
{
// Command lines come as argument arrays: every argument is one name.
TEST(CommandLine, ArgumentsAreNames)
{
    const juce::File here("/work/here");
    const struct
    {
        juce::StringArray arguments;
        juce::StringArray files;
    } cases[] = {
        {{}, {}},
        {{"/x/My List.QMPL"}, {"/x/My List.QMPL"}},
        {{"a.wav", "b.qmpl"}, {"/work/here/a.wav", "/work/here/b.qmpl"}},
        {{"", "x.qmpl"}, {"", "/work/here/x.qmpl"}},
        {{"tab\there.wav"}, {"/work/here/tab\there.wav"}},
        {{"\"quoted\".wav"}, {"/work/here/\"quoted\".wav"}},
        {{"../take.wav"}, {"/work/take.wav"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tavrel::commandLineFiles(c.arguments, here), c.files) << c.arguments.joinIntoString("|");
}

// Only the first argument can ask for the usage or the version; every other
// argument, and any other spelling, is a file name.
TEST(CommandLine, UsageAndVersionRequests)
{
    using Tavrel::StartRequest;
    const struct
    {
        std::vector<std::string> arguments;
        StartRequest request;
    } cases[] = {
        {{}, StartRequest::Run},
        {{"--help"}, StartRequest::Help},
        {{"-h", "a.wav"}, StartRequest::Help},
        {{"--version"}, StartRequest::Version},
        {{"a.wav", "--help"}, StartRequest::Run},
        {{"./-h"}, StartRequest::Run},
        {{"--HELP"}, StartRequest::Run},
        {{"--versions"}, StartRequest::Run},
        {{"-help"}, StartRequest::Run},
        {{""}, StartRequest::Run},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tavrel::startRequest(c.arguments), c.request) << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(Tavrel::versionText(), "Quillmark 1.0.0\n");
}

// A refused start says that a program runs only where its lock is held; a
// lock that is not ours (a planted link, another user's file) tells nothing of
// the kind. Every refusal names the file and says that the start ends.
TEST(StartRefusal, AlreadyRunningOnlyWhenTheLockIsHeld)
{
    using namespace qm::platform;
    const std::string lock = "/r/quillmark/instance.lock";
    const std::string socket = "/r/quillmark/instance.sock";
    const struct
    {
        InstanceClaim claim;
        bool saysRunning;
    } cases[] = {
        {{InstanceRole::Failed, InstanceProblem::FileNotOurs, lock, "m", false}, false},
        {{InstanceRole::Failed, InstanceProblem::FileNotOurs, socket, "m", true}, true},
        {{InstanceRole::Failed, InstanceProblem::FolderNotPrivate, "/r/quillmark", "m", false}, false},
        {{InstanceRole::Failed, InstanceProblem::FolderNotPrivate, "/r/quillmark", "m", true}, true},
    };
    const struct
    {
        const char* locale;
        const char* running;
        const char* ends;
    } languages[] = {
        {qm::test::LanguageSwitch::kEnglish, "already running", "without opening its files"},
        {qm::test::LanguageSwitch::kJapanese, "すでに実行中", "ファイルを開かずに終了"},
    };
    for (const auto& language : languages)
    {
        qm::test::LanguageSwitch switched(language.locale);
        for (const auto& c : cases)
        {
            const juce::String text = CTVApp::claimText(c.claim);
            EXPECT_EQ(text.contains(juce::String::fromUTF8(language.running)), c.saysRunning) << text;
            EXPECT_TRUE(text.contains(juce::String::fromUTF8(language.ends))) << text;
            EXPECT_TRUE(text.contains(juce::String(c.claim.path))) << text;
        }
        // A first start in an open folder runs: it is only told about the
        // folder.
        const juce::String first =
            CTVApp::claimText({InstanceRole::First, InstanceProblem::FolderNotPrivate, "/r/quillmark", "m"});
        EXPECT_FALSE(first.contains(juce::String::fromUTF8(language.ends))) << first;
    }
}

// Arguments come as bytes: a name that is not valid UTF-8 (an overlong NUL
// would cut it short and name another file) is refused, whole.
TEST(CommandLine, NamesThatAreNotTextAreRefused)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string folder;
        std::vector<std::string> files;
        juce::StringArray refused;
    } cases[] = {
        {{"nul\xC0\x80x.wav", "ok.wav"}, "/work/here", {"/work/here/ok.wav"}, {"nul\\xC0\\x80x.wav"}},
        {{"/m/\xED\xA0\x80.wav"}, "/work", {}, {"/m/\\xED\\xA0\\x80.wav"}},
        {{"/m/\xF4\x90\x80\x80.wav", "/m/\xE6\xAD\x8C.wav"},
         "/",
         {"/m/\xE6\xAD\x8C.wav"},
         {"/m/\\xF4\\x90\\x80\\x80.wav"}},
        {{"a.wav", "/abs.wav", ""}, "/odd\xFF", {"/abs.wav", ""}, {"/odd\\xFF/a.wav"}},
    };
    for (const auto& c : cases)
    {
        juce::StringArray refused;
        const juce::StringArray files = Tavrel::commandLineFiles(c.arguments, c.folder, refused);
        juce::StringArray expected;
        for (const auto& file : c.files)
            expected.add(juce::String::fromUTF8(file.c_str()));
        EXPECT_EQ(files, expected) << c.folder;
        EXPECT_EQ(refused, c.refused) << c.folder;
    }
}

// After a crash: the leftover disc images and temporary files go; other
// names, link targets and full folders of that name stay.
TEST(Leftovers, OnlyTheProgramsOwn)
{
    namespace fs = std::filesystem;
    qm::test::TempFolder temp;
    qm::test::TempFolder elsewhere;
    const fs::path t = temp.path();
    fs::create_directories(t / "TavrelDiscImage_20240101120000" / "inner");
    std::ofstream(t / "TavrelDiscImage_20240101120000" / "inner" / "track.bin") << "x";
    std::ofstream(t / "TavrelTempFile.abc.tmp") << "x";
    std::ofstream(t / "TavrelTempFile.abcd.tmp") << "x";
    fs::create_directories(t / "TavrelTempFile.xyz.tmp" / "full");
    fs::create_directories(elsewhere.path() / "target");
    std::ofstream(elsewhere.path() / "target" / "keep.bin") << "x";
    fs::create_directory_symlink(elsewhere.path() / "target", t / "TavrelDiscImage_20240101120001");
    fs::create_directory_symlink(elsewhere.path() / "target", t / "TavrelTempFile.lnk.tmp");

    const juce::File folder(juce::String(t.string()));
    Tavrel::deleteLeftovers(folder, {folder.getFullPathName(), folder.getFullPathName(), "relative/ignored"});
    EXPECT_FALSE(fs::exists(t / "TavrelDiscImage_20240101120000"));
    EXPECT_FALSE(fs::exists(t / "TavrelTempFile.abc.tmp"));
    EXPECT_TRUE(fs::exists(t / "TavrelTempFile.abcd.tmp"));
    EXPECT_TRUE(fs::exists(t / "TavrelTempFile.xyz.tmp" / "full")) << "a folder only when empty";
    EXPECT_FALSE(fs::is_symlink(t / "TavrelTempFile.lnk.tmp")) << "the link goes";
    EXPECT_TRUE(fs::exists(elsewhere.path() / "target" / "keep.bin")) << "its target stays";
    EXPECT_TRUE(fs::is_symlink(t / "TavrelDiscImage_20240101120001")) << "a linked image is no image of ours";
}

// The folder a run cannot keep its settings or recovery files in is named:
// the settings' first; a recovery folder that can be made is made.
TEST(StartProblems, UnwritableSettingsFolder)
{
    namespace fs = std::filesystem;
    qm::test::TempFolder temp;
    const fs::path t = temp.path();
    fs::create_directories(t / "config" / "Quillmark");
    std::ofstream(t / "file") << "x";
    const auto file = [](const fs::path& path) { return juce::File(juce::String(path.string())); };
    const juce::File settings = file(t / "config" / "Quillmark" / "Quillmark.settings");
    const juce::File blockedSettings = file(t / "file" / "Quillmark" / "Quillmark.settings");
    const juce::File recovery = file(t / "config" / "Tavrel");
    const juce::File blockedRecovery = file(t / "file" / "Tavrel");
    const struct
    {
        bool open;
        juce::File settings;
        juce::File recovery;
        juce::String named;
    } cases[] = {
        {true, settings, recovery, {}},
        {false, settings, recovery, settings.getParentDirectory().getFullPathName()},
        {true, blockedSettings, recovery, blockedSettings.getParentDirectory().getFullPathName()},
        {true, settings, blockedRecovery, blockedRecovery.getFullPathName()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tavrel::unwritableSettingsFolder(c.open, c.settings, c.recovery), c.named)
            << c.open << " " << c.settings.getFullPathName() << " " << c.recovery.getFullPathName();
    EXPECT_TRUE(fs::is_directory(t / "config" / "Tavrel"));
}

TEST(MainWindowPlace, Centring)
{
    EXPECT_EQ(CTVMainWindow::placeOnArea({0, 0, 1280, 1024}, 699, 553, 0), juce::Rectangle<int>(290, 235, 699, 553));
    EXPECT_EQ(CTVMainWindow::placeOnArea({10, 20, 1280, 1024}, 699, 553, 21), juce::Rectangle<int>(300, 245, 699, 553));
    EXPECT_EQ(CTVMainWindow::captionFor({}, false), "untitled.qmpl - QUILLMARK");
    EXPECT_EQ(CTVMainWindow::captionFor(juce::File("/l/name.qmpl"), false), "name.qmpl - QUILLMARK");
    EXPECT_EQ(CTVMainWindow::captionFor(juce::File("/l/name.qmpl"), true), "name.qmpl* - QUILLMARK");
}

// The window with its frame is moved and, if need be, shortened into the work
// area, caption first; it never gets shorter than its minimum.
TEST(MainWindowPlace, FrameInsideTheWorkArea)
{
    const juce::Rectangle<int> area(0, 0, 1280, 994); // a 30-pixel panel below
    const juce::BorderSize<int> frame(20, 1, 1, 1);
    const struct
    {
        juce::Rectangle<int> client;
        int minHeight;
        juce::Rectangle<int> fitted;
    } cases[] = {
        {{290, 200, 699, 553}, 553, {290, 200, 699, 553}}, // inside already
        {{290, 2, 699, 1024}, 553, {290, 20, 699, 973}},   // the tallest saved height
        {{290, -40, 699, 600}, 553, {290, 20, 699, 600}},  // caption above the screen
        {{290, 900, 699, 553}, 553, {290, 440, 699, 553}}, // under the panel
        {{900, 100, 699, 553}, 553, {580, 100, 699, 553}}, // off the right edge
        {{290, 0, 699, 1024}, 1000, {290, 20, 699, 1000}}, // cannot fit: the caption stays on screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTVMainWindow::fitFrameInArea(area, c.client, frame, c.minHeight), c.fitted) << c.client.toString();
}

class MainWindow : public qm::test::ExportUiFixture
{
protected:
    MainWindow()
    {
        // The window registers the action manager's commands itself.
        commands->setFirstCommandTarget(nullptr);
        commands->clearCommands();
    }

    static std::string IdOf(const juce::Component& window)
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? std::to_string(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle())) : "0";
    }

    // The size limits in the window's WM_NORMAL_HINTS as a window manager
    // reads them from the server: least width and height, greatest width and
    // height; -1 where the hints lack them.
    static std::array<int, 4> HintedLimits(const std::string& window)
    {
        std::array<int, 4> limits{-1, -1, -1, -1};
        const juce::String text(qm::test::runCommandOutput("xprop -id " + window + " WM_NORMAL_HINTS"));
        for (const auto& line : juce::StringArray::fromLines(text))
        {
            const juce::String size = line.fromFirstOccurrenceOf(":", false, false);
            const int at = line.contains("program specified minimum size")   ? 0
                           : line.contains("program specified maximum size") ? 2
                                                                             : -1;
            if (at < 0)
                continue;
            limits[static_cast<std::size_t>(at)] =
                size.upToFirstOccurrenceOf(" by ", false, false).trim().getIntValue();
            limits[static_cast<std::size_t>(at) + 1] =
                size.fromFirstOccurrenceOf(" by ", false, false).trim().getIntValue();
        }
        return limits;
    }

    // Starts the window (a saved height of 600 restored), then moves and
    // resizes it as the program does; after each step, once the server has
    // the window at its new place and size, the window manager's hints carry
    // the client limits: the fixed width, the least height and the tallest
    // the work area leaves under the frame.
    void ExpectHintsKeepTheLimits(const std::string& manager)
    {
        CTVPreferences::GetInstance()->SetInt("MainWindowHeight", 600);
        CTVPreferences::Release();
        CTVMainWindow window(*host);
        const std::string id = IdOf(window);
        ASSERT_NE(id, "0");
        juce::BorderSize<int> frame;
        if (!manager.empty())
        {
            // The limits are set again when the window manager tells the frame.
            ASSERT_TRUE(qm::test::PumpUntil(
                [&] {
                    const auto known = window.getPeer()->getFrameSizeIfPresent();
                    return known && (frame = *known).getTopAndBottom() > 0;
                },
                20))
                << manager;
        }
        const int tallest = CTVMainWindow::usableArea().getHeight() - frame.getTopAndBottom();
        const std::array<int, 4> expected{699, 553, 699, tallest};
        const auto check = [&](const char* step) {
            ASSERT_TRUE(qm::test::PumpUntil(
                [&] { return qm::test::desktop::clientBounds(id) == window.getScreenBounds(); }, 20))
                << manager << " " << step << ": " << qm::test::desktop::clientBounds(id).toString() << " for "
                << window.getScreenBounds().toString();
            ASSERT_TRUE(qm::test::PumpUntil([&] { return HintedLimits(id) == expected; }, 10))
                << manager << " " << step << ":\n"
                << qm::test::runCommandOutput("xprop -id " + id + " WM_NORMAL_HINTS");
        };
        check("at start");
        ASSERT_EQ(window.getHeight(), 600) << manager;
        window.setTopLeftPosition(window.getPosition() + juce::Point<int>(13, -7));
        check("moved");
        window.setSize(699, 640);
        check("resized");
        // Held to the limits by the window itself.
        window.setBoundsConstrained(window.getBounds().withSize(900, 300));
        check("resized beyond the limits");
        EXPECT_EQ(window.getBounds().getWidth(), 699) << manager;
        EXPECT_EQ(window.getBounds().getHeight(), 553) << manager;
    }
};

// The program's own moves and resizes keep the limits in the hints the
// window manager reads (the framework writes hints without them each time).
TEST_F(MainWindow, SizeHintsKeepTheLimits)
{
    ExpectHintsKeepTheLimits("");
}

TEST_F(MainWindow, SizeHintsKeepTheLimitsUnderOpenbox)
{
    qm::test::desktop::WindowManager manager(qm::test::desktop::openboxWithPanel(folder.path()),
                                             (folder.path() / "openbox.pid").string());
    ASSERT_TRUE(manager.ready());
    // The window takes its tallest height from the work area the window
    // manager publishes (without the panel's margin).
    const int screenHeight = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return CTVMainWindow::usableArea().getHeight() < screenHeight; }, 20));
    ExpectHintsKeepTheLimits("openbox");
}

// A top-level window's events as an event recorder on the root window
// printed them: the kind, the window and its place and size where the event
// carries them.
struct RootEvent
{
    std::string kind;
    std::string window;
    juce::Rectangle<int> place;
};

std::vector<RootEvent> ReadRootEvents(const juce::File& log)
{
    std::vector<RootEvent> events;
    juce::StringArray blocks;
    blocks.addTokens(log.loadFileAsString().replace("\n\n", "\x01"), "\x01", "");
    for (const juce::String& block : blocks)
    {
        RootEvent event;
        event.kind = block.trim().upToFirstOccurrenceOf(" ", false, false).toStdString();
        // The window the event is about comes after the first line's.
        const juce::String rest = block.trim().fromFirstOccurrenceOf("\n", false, false);
        event.window = rest.fromFirstOccurrenceOf("window ", false, false)
                           .upToFirstOccurrenceOf(",", false, false)
                           .trim()
                           .toStdString();
        if (rest.contains("), width "))
        {
            const juce::String at =
                rest.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false);
            event.place = {at.upToFirstOccurrenceOf(",", false, false).getIntValue(),
                           at.fromFirstOccurrenceOf(",", false, false).getIntValue(),
                           rest.fromFirstOccurrenceOf("width ", false, false).getIntValue(),
                           rest.fromFirstOccurrenceOf("height ", false, false).getIntValue()};
        }
        if (!event.kind.empty())
            events.push_back(event);
    }
    return events;
}

// The window is shown once, where the program placed it and at its size: the
// framework shows a desktop window made with it as soon as the native title
// bar is chosen, at the screen's corner and its first size, and a window
// manager may keep that place or take a minimise while the program is still
// placing it.
TEST_F(MainWindow, ShownOnlyWherePlaced)
{
    const juce::File log(juce::String((folder.path() / "root-events.txt").string()));
    juce::ChildProcess recorder;
    ASSERT_TRUE(
        recorder.start(juce::StringArray{"/bin/sh", "-c",
                                         "exec xev -root -event substructure > " +
                                             juce::String(qm::test::shellQuote(log.getFullPathName().toStdString()))},
                       0));
    // The recorder listens once it has seen a window of the test's shown.
    juce::Component probe;
    probe.setBounds(0, 0, 20, 20);
    probe.addToDesktop(0);
    // Ids as the recorder prints them.
    const auto hexId = [](const juce::Component& c) {
        std::ostringstream text;
        text << "0x" << std::hex << std::stoull(IdOf(c));
        return text.str();
    };
    const auto seen = [&](const std::string& kind, const std::string& window) {
        for (const RootEvent& event : ReadRootEvents(log))
            if (event.kind == kind && event.window == window)
                return true;
        return false;
    };
    ASSERT_TRUE(qm::test::PumpUntil(
        [&] {
            probe.setVisible(!probe.isVisible());
            return seen("MapNotify", hexId(probe));
        },
        20));
    probe.removeFromDesktop();

    CTVMainWindow window(*host);
    const std::string id = hexId(window);
    ASSERT_TRUE(qm::test::PumpUntil(
        [&] {
            return seen("MapNotify", id) && qm::test::desktop::clientBounds(IdOf(window)) == window.getScreenBounds();
        },
        20));
    recorder.kill();
    // Its place and size when it was shown, and every change after that.
    juce::Rectangle<int> shownAt;
    bool shown = false;
    std::vector<juce::Rectangle<int>> afterwards;
    for (const RootEvent& event : ReadRootEvents(log))
    {
        if (event.window != id)
            continue;
        if (event.kind == "MapNotify")
            shown = true;
        else if (!event.place.isEmpty() && (event.kind == "CreateNotify" || event.kind == "ConfigureNotify"))
            (shown ? afterwards.push_back(event.place) : (void)(shownAt = event.place));
    }
    ASSERT_TRUE(shown);
    const juce::String placed = window.getScreenBounds().toString();
    EXPECT_EQ(shownAt.toString(), placed) << "shown elsewhere first";
    for (const juce::Rectangle<int>& place : afterwards)
        EXPECT_EQ(place.toString(), placed) << "moved or resized after it was shown";
}

// The saved height comes back within the limits; the width is the content's.
TEST_F(MainWindow, SizeComesBackWithinTheLimits)
{
    int fixedWidth = 0;
    int initialHeight = 0;
    {
        CTVMainWindow window(*host);
        fixedWidth = window.getWidth();
        initialHeight = window.getHeight();
        EXPECT_EQ(window.getContentComponent()->getBounds().getWidth(), 699);
        EXPECT_EQ(window.getContentComponent()->getHeight(), 533);
        EXPECT_EQ(window.getName(), "untitled.qmpl - QUILLMARK");
        window.setSize(fixedWidth, initialHeight + 40);
    }
    auto* preferences = CTVPreferences::GetInstance();
    EXPECT_EQ(preferences->GetInt("MainWindowHeight", 0), initialHeight + 40);
    {
        CTVMainWindow window(*host);
        EXPECT_EQ(window.getHeight(), initialHeight + 40);
    }
    const int tallest = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight();
    for (const int saved : {0, -5, 5000})
    {
        preferences->SetInt("MainWindowWidth", 900);
        preferences->SetInt("MainWindowHeight", saved);
        CTVMainWindow window(*host);
        EXPECT_EQ(window.getWidth(), fixedWidth) << saved;
        EXPECT_GE(window.getHeight(), initialHeight) << saved;
        EXPECT_LE(window.getHeight(), juce::jmax(initialHeight, tallest)) << saved;
    }
    CTVPreferences::Release();
}

// Drops: one song list on an empty list opens it, on a non-empty list its
// songs are added in one undo step; nothing is taken during a session.
TEST_F(MainWindow, Drops)
{
    Named({"one"});
    const juce::File list(juce::String(folder.file("X.QMPL").string()));
    ASSERT_TRUE(Tavrel::writeSongListFile(host->tracks, list));
    ASSERT_TRUE(host->RemoveTracks(0, true, false, true));
    CTVMainWindow window(*host);
    ASSERT_TRUE(window.isInterestedInFileDrag({list.getFullPathName()}));
    window.filesDropped({list.getFullPathName()}, 0, 0);
    ASSERT_TRUE(qm::test::PumpUntil([&] { return host->GetTrackCount() == 1; }, 10));
    EXPECT_EQ(commands->getNumTransactions(), 0) << "opened, not added";

    // The song list's name in capitals is a song list all the same.
    window.filesDropped({list.getFullPathName()}, 0, 0);
    ASSERT_TRUE(qm::test::PumpUntil([&] { return host->GetTrackCount() == 2; }, 10));
    EXPECT_EQ(commands->getUndoText(), Text("Menu_Item_Undo") + " : " + Text("Action_AddAudioFiles"));

    host->SetMode(CTVHost::kSessionMode);
    EXPECT_FALSE(window.isInterestedInFileDrag({list.getFullPathName()}));
    window.filesDropped({list.getFullPathName()}, 0, 0);
    qm::test::PumpPosted();
    EXPECT_EQ(host->GetTrackCount(), 2);
    host->SetMode(CTVHost::kPlayerMode);
}
} // namespace
