/*
 * Installs the built program with cmake into a temporary prefix, then checks the installed files
 * directly and through the desktop's own tools. The test is skipped when any of those tools is
 * absent. It writes a one-song list with the program's own writer and opens it through xdg-open in
 * an environment that points at the prefix, then waits for the window the program shows. That
 * window's title and icon properties are read with xprop, and the program is quit by its shortcut,
 * or killed if xdg-open never returns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/songlist/SongListFile.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "tests/support/WavWriter.h"
#include "tests/ui/app/ProgramUnderTest.h"

// The install into a temporary prefix, checked as a desktop sees it: the
// desktop entry validates, the song-list type is known by its name ending,
// the entry is its default program and opens a song list through xdg-open.
namespace
{
namespace fs = std::filesystem;
using qm::test::runCommand;
using qm::test::runCommandOutput;
using qm::test::shellQuote;

class Install : public ::testing::Test, protected qm::test::ProgramUnderTest
{
};

TEST_F(Install, DesktopEntryIconAndSongListType)
{
    // command -v exits non-zero for an absent tool, so the && chain fails if any one is missing,
    // and the test is skipped rather than failed.
    if (runCommand("command -v desktop-file-validate >/dev/null && command -v xdg-mime >/dev/null && "
                   "command -v mimetype >/dev/null && command -v update-desktop-database >/dev/null") != 0)
        GTEST_SKIP() << "needs desktop-file-utils, xdg-utils and libfile-mimeinfo-perl (scripts/test-packages.txt)";
    qm::test::TempFolder prefix;
    const fs::path share = prefix.path() / "share";
    const std::string log = (home.path() / "install.log").string();
    // The install's output goes to a log in the home folder, shown only when cmake fails.
    ASSERT_EQ(runCommand("cmake --install " + shellQuote(QM_BUILD_DIR) + " --prefix " +
                         shellQuote(prefix.path().string()) + " >" + shellQuote(log) + " 2>&1"),
              0)
        << Read(log);

    const fs::path program = prefix.path() / "bin" / "Quillmark";
    EXPECT_TRUE(fs::is_regular_file(program));
    // Masking with owner_exec leaves none unless the owner may run the file.
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

    const fs::path entry = share / "applications" / "quillmark.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    // desktop-file-validate prints nothing for an entry it accepts, so any warning or error fails
    // the check.
    EXPECT_EQ(runCommandOutput("desktop-file-validate " + shellQuote(entry.string()) + " 2>&1"), "");
    const std::string text = Read(entry);
    // The Exec line must name the installed program's absolute path followed by %F, so the desktop
    // passes opened files as paths; the Comment[ja] and MimeType lines need only begin as shown.
    for (const std::string& line : {"Exec=" + program.string() + " %F\n", std::string("Icon=quillmark\n"),
                                    std::string("Categories=AudioVideo;Audio;Player;\n"), std::string("Comment[ja]="),
                                    std::string("MimeType=application/x-quillmark-songlist;")})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    {
        const fs::path icon = share / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
                              "apps" / "quillmark.png";
        const std::string dimensions = std::to_string(size) + " x " + std::to_string(size);
        // file -b prints, for example, "PNG image data, 48 x 48, ...", so the match checks that
        // each folder's icon has its folder's dimensions.
        EXPECT_NE(runCommandOutput("file -b " + shellQuote(icon.string())).find("PNG image data, " + dimensions),
                  std::string::npos)
            << icon;
    }
    EXPECT_TRUE(fs::is_regular_file(share / "mime" / "packages" / "quillmark-songlist.xml"));

    // As a user's desktop finds them: the prefix's share folder as the
    // user's data folder, no desktop environment named.
    const fs::path list = home.path() / "Live Set.qmpl";
    const fs::path wav = home.path() / "song.wav";
    qm::test::WriteWav(wav, 44100, 2, 4410, false, [](int, int) { return 0.0f; });
    {
        std::unique_ptr<CAudioFileReadBase> reader(CreateAudioFileReader(wav.u16string().c_str(), false));
        ASSERT_NE(reader, nullptr);
        Tavrel::TrackInfo song(*reader);
        // The reader lives only until the list is written, since the song's fields are taken from
        // it.
        ASSERT_TRUE(Tavrel::writeSongListFile({&song}, juce::File(juce::String(list.string()))));
    }
    // With no desktop environment named, xdg-mime and xdg-open take their generic path, and
    // XDG_DATA_HOME makes them find the prefix's entry and type before the system folders.
    const std::string desktop = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID "
                                "-u KDE_FULL_SESSION XDG_DATA_HOME=" +
                                shellQuote(share.string()) + " XDG_DATA_DIRS=/usr/local/share:/usr/share ";
    EXPECT_EQ(runCommandOutput(desktop + "xdg-mime query filetype " + shellQuote(list.string())),
              "application/x-quillmark-songlist\n");
    EXPECT_EQ(runCommandOutput(desktop + "xdg-mime query default application/x-quillmark-songlist"),
              "quillmark.desktop\n");

    juce::ChildProcess opener;
    const std::string open = desktop + "xdg-open " + shellQuote(list.string()) + " >" +
                             shellQuote((home.path() / "open.log").string()) + " 2>&1";
    // The command goes through sh so that the environment and the redirection apply, and with 0 as
    // stream flags the test reads none of its output.
    ASSERT_TRUE(opener.start(juce::StringArray{"/bin/sh", "-c", juce::String(open)}, 0));
    // The title is matched as a pattern, hence the escaped dot.
    const std::string window = Window("Live Set\\.qmpl - QUILLMARK");
    ASSERT_FALSE(window.empty()) << Read(home.path() / "open.log");
    Capture("Install", "opened-by-its-desktop-entry");
    // The title as the desktop's UTF-8 property and the program's icon.
    EXPECT_EQ(runCommandOutput("xprop -id " + window + " _NET_WM_NAME"),
              "_NET_WM_NAME(UTF8_STRING) = \"Live Set.qmpl - QUILLMARK\"\n");
    EXPECT_NE(runCommandOutput("xprop -id " + window + " _NET_WM_ICON | head -c 200").find("_NET_WM_ICON(CARDINAL)"),
              std::string::npos);
    // xdg-open waits for the program it started.
    const bool ended = qm::test::PumpUntil(
        [&] {
            // Each poll presses the quit shortcut again and waits up to 10 s for xdg-open, so a
            // press lost before the window takes keys is repeated within the 60 s.
            Keys(window, "ctrl+q");
            return opener.waitForProcessToFinish(10000);
        },
        60);
    EXPECT_TRUE(ended) << "the program did not quit";
    // The window's process is killed through xdotool so a program that did not quit does not
    // outlive the test.
    if (!ended)
        runCommand("kill -KILL $(xdotool getwindowpid " + window + ") 2>/dev/null");
}
} // namespace
