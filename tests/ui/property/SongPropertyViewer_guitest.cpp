/*
 * Tests the song property viewer. Each test builds songs in the fixture's host, picks rows with
 * Select, and only then constructs a SongPropertyViewer. It then inspects the result: it walks the
 * viewer's tree by child-index paths and checks the texts, missing flags, painted colours, leaf
 * menus, the dialog's OK button, and per-locale screenshots.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/core/WideText.h"
#include "app/devices/CdDriveList.h"
#include "engine/audiofile/cd/CAudioCDRead.h"
#include "tests/support/RegisteredCdImage.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Waits.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/UiFixture.h"
#include "ui/property/SongPropertyViewer.h"

using Tavrel::SongPropertyViewer;
using Tavrel::SongTreeViewItem;

namespace
{
// Fixture that adds helpers for choosing rows, flattening the viewer's tree and reaching items or
// files by index.
class PropertyViewer : public qm::test::UiFixture
{
protected:
    // English unless a locale is passed; the screenshot test builds it with Japanese as well.
    explicit PropertyViewer(const char* locale = qm::test::LanguageSwitch::kEnglish)
        : UiFixture(locale)
    {
    }
    // Each row becomes a one-row range [row, row + 1); {0, 1} adds [0,1) and [1,2), which the
    // SparseSet holds as the single range [0,2).
    void Select(std::initializer_list<int> rows)
    {
        juce::SparseSet<int> set;
        for (int row : rows)
            set.addRange({row, row + 1});
        host->SetSelection(set, 0);
    }
    // The texts of the tree, indented by depth.
    static juce::StringArray Outline(juce::TreeViewItem& item, int depth = -1)
    {
        juce::StringArray lines;
        // The root is called with depth -1 and adds no line, so songs get no indent, sections two
        // spaces and files four.
        if (depth >= 0)
            lines.add(juce::String::repeatedString("  ", depth) + static_cast<SongTreeViewItem&>(item).getText());
        for (int i = 0; i < item.getNumSubItems(); ++i)
            lines.addArray(Outline(*item.getSubItem(i), depth + 1));
        return lines;
    }
    // Each index picks a child of the previous item, starting at the root; {1, 0, 0} is the second
    // song's first child's first child.
    SongTreeViewItem& Item(SongPropertyViewer& viewer, std::initializer_list<int> path)
    {
        juce::TreeViewItem* item = &viewer.getRoot();
        for (int index : path)
            item = item->getSubItem(index);
        return *static_cast<SongTreeViewItem*>(item);
    }
    // The first file of the first track of the first section of the song at that row.
    CPlaylistFile& FirstFile(int row) { return *host->GetTrack(row)->song->GetSection(0)->GetTrack(0)->GetFile(0); }
};

// Sections with their time ranges; "L" and "R" only for channel-linked songs.
TEST_F(PropertyViewer, SectionsAndChannels)
{
    AddSong("long.wav", 60.0, 44100);
    AddSong("short.wav", 30.0, 44100);
    juce::SparseSet<int> both;
    both.addRange({0, 2});
    // Combining rows 0 and 1 leaves a single row, so the two songs added next land at rows 1 and
    // 2, which range {1,3} then links.
    ASSERT_TRUE(host->CombineTracks(both));
    AddSong("left.wav", 1.0, 44100, 1);
    AddSong("right.wav", 1.0, 44100, 1);
    juce::SparseSet<int> pair;
    pair.addRange({1, 3});
    ASSERT_TRUE(host->LinkChannels(pair));
    host->GetTrack(0)->setTextField("Combined", Tavrel::TrackInfo::kSongName, false);
    host->GetTrack(1)->setTextField("Linked", Tavrel::TrackInfo::kSongName, false);
    Select({0, 1});
    SongPropertyViewer viewer;
    const juce::String base(folder.path().string() + "/");
    // The combined song's sections follow each other: long.wav covers 0–60 s and short.wav covers
    // 60–90 s. The linked song has one section with an L and an R level above each file.
    const juce::StringArray expected{
        "Combined",
        "  00:00:00.000 - 00:01:00.000",
        "    " + base + "long.wav",
        "  00:01:00.000 - 00:01:30.000",
        "    " + base + "short.wav",
        "Linked",
        "  00:00:00.000 - 00:00:01.000",
        "    L",
        "      " + base + "left.wav",
        "    R",
        "      " + base + "right.wav",
    };
    EXPECT_EQ(Outline(viewer.getRoot()).joinIntoString("\n"), expected.joinIntoString("\n"));
    EXPECT_EQ(viewer.getBounds(), juce::Rectangle<int>(0, 0, 320, 360));
}

// Missing files are red, selected items are tinted; a CD track of a disc in
// its drive is not missing; a song whose files are all gone still opens.
TEST_F(PropertyViewer, MissingFilesAndPictures)
{
    AddSong("gone.wav", 0.2);
    AddSong("here.wav", 0.2);
    // The file is deleted after its song was added, so the song still refers to it.
    ASSERT_TRUE(juce::File(juce::String(folder.file("gone.wav").string())).deleteFile());
    // The picture path names a file that was never created, giving an "Attached Picture" item
    // whose child is missing.
    host->GetTrack(1)->setPicturePath(juce::String(folder.file("no picture.png").string()));
    qm::test::RegisteredCdImage disc(folder, "disc", {{true, 300}, {true, 450}});
    ASSERT_TRUE(Tavrel::CdDriveList::rebuild());
    CAudioCDRead reader(true);
    ASSERT_EQ(reader.Open(toEngineText(juce::String(disc.Name())).c_str()), ReaderOpenResult::Ok);
    ASSERT_TRUE(reader.SelectTrack(1));
    // Pushed straight into the track list, so the name index must be rebuilt before selecting.
    host->tracks.push_back(new Tavrel::TrackInfo(reader));
    host->RebuildNameIndex();
    Select({0, 1, 2});
    SongPropertyViewer viewer;
    SongTreeViewItem& gone = Item(viewer, {0, 0, 0});
    SongTreeViewItem& here = Item(viewer, {1, 0, 0});
    EXPECT_TRUE(gone.isMissing());
    EXPECT_FALSE(here.isMissing());
    EXPECT_EQ(Item(viewer, {1, 1}).getText(), "Attached Picture");
    EXPECT_TRUE(Item(viewer, {1, 1, 0}).isMissing());
    EXPECT_FALSE(Item(viewer, {2, 0, 0}).isMissing()) << "the disc is in its drive";

    // Paints one item into a transparent 300×20 image.
    const auto paint = [](SongTreeViewItem& item) {
        juce::Image image(juce::Image::ARGB, 300, 20, true);
        juce::Graphics g(image);
        item.paintItem(g, 300, 20);
        return image;
    };
    // Looks for an exact colour match anywhere in the image.
    const auto hasPixel = [](const juce::Image& image, juce::Colour colour) {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasPixel(paint(gone), juce::Colour(SongTreeViewItem::kMissingText)));
    EXPECT_FALSE(hasPixel(paint(here), juce::Colour(SongTreeViewItem::kMissingText)));
    // Allows each channel of the sampled pixel to differ by up to 2 from the expected colour.
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getAlpha() - b.getAlpha()) <= 2 && std::abs(a.getRed() - b.getRed()) <= 2 &&
               std::abs(a.getGreen() - b.getGreen()) <= 2 && std::abs(a.getBlue() - b.getBlue()) <= 2;
    };
    // The second argument deselects all other items, so only this item is selected while it
    // paints.
    gone.setSelected(true, true);
    EXPECT_TRUE(near(paint(gone).getPixelAt(2, 2), juce::Colour(SongTreeViewItem::kMissingSelected)));
    here.setSelected(true, true);
    EXPECT_TRUE(near(paint(here).getPixelAt(2, 2), juce::Colour(SongTreeViewItem::kPresentSelected)));
}

// Open-ended files are measured and their end written back; a file above
// 96 kHz counts no frames.
TEST_F(PropertyViewer, OpenEndedFiles)
{
    AddSong("cd rate.wav", 2.0, 44100);
    AddSong("high rate.wav", 2.0, 192000);
    // An end of -1 marks the file as open-ended; building the viewer measures it, and 2.0 s at
    // 44100 Hz gives 88200 frames.
    FirstFile(0).SetEnd(-1);
    FirstFile(1).SetEnd(-1);
    Select({0, 1});
    SongPropertyViewer viewer;
    EXPECT_EQ(FirstFile(0).GetEnd(), 88200);
    EXPECT_EQ(Item(viewer, {0, 0}).getText(), "00:00:00.000 - 00:00:02.000");
    // At 192000 Hz the end stays -1 and the section shows a zero-length range.
    EXPECT_EQ(FirstFile(1).GetEnd(), -1);
    EXPECT_EQ(Item(viewer, {1, 0}).getText(), "00:00:00.000 - 00:00:00.000");
}

// A right click on a leaf offers its three choices, on other items nothing;
// copying puts the path on the clipboard; opening hands the folder to the
// desktop's opener as one argument, whatever its name holds.
TEST_F(PropertyViewer, LeafMenu)
{
    // A folder whose name is shell substitution syntax; checks further down confirm that no file
    // "x" was created anywhere.
    const juce::File odd(juce::String(folder.file("$(touch x)").string()));
    ASSERT_TRUE(odd.createDirectory().wasOk());
    AddSong("$(touch x)/song.wav", 0.2);
    Select({0});
    SongPropertyViewer viewer;
    Show(viewer);
    SongTreeViewItem& leaf = Item(viewer, {0, 0, 0});
    juce::StringArray texts;
    const juce::PopupMenu menu = leaf.getLeafMenu();
    // Collects the text of each item of the leaf's menu.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.add(it.getItem().text);
    EXPECT_EQ(texts, juce::StringArray({"Copy File Path", "Open Parent Folder...", "Cancel"}));

    const auto rightClick = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    // The song item and the section item must open no menu on a right click; dismissAllActiveMenus
    // returns false when none is open.
    for (SongTreeViewItem* item : {&Item(viewer, {0}), &Item(viewer, {0, 0})})
    {
        item->itemClicked(qm::test::MouseAt(viewer.getTree(), 10, 10, rightClick));
        // Lets posted messages run so that any menu the click triggers would appear before the
        // check.
        qm::test::PumpPosted();
        EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << item->getText();
    }
    leaf.itemClicked(qm::test::MouseAt(viewer.getTree(), 10, 10, juce::ModifierKeys()));
    qm::test::PumpPosted();
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "a left click shows nothing";
    leaf.itemClicked(qm::test::MouseAt(viewer.getTree(), 10, 10, rightClick));
    qm::test::PumpPosted();
    // Only a right click on the leaf leaves a menu open; the pump after it lets the dismissal
    // finish.
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    qm::test::PumpPosted();

    leaf.perform(SongTreeViewItem::kCopyPath);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), odd.getChildFile("song.wav").getFullPathName());

    qm::test::TempFolder bin;
    const juce::File log(juce::String(bin.file("opened").string()));
    const juce::File opener(juce::String(bin.file("xdg-open").string()));
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + log.getFullPathName() + "'\n",
                                       false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));
    // PATH may be unset, in which case only the temporary folder is used.
    const char* path = std::getenv("PATH");
    qm::test::ScopedEnv pathVariable{"PATH", bin.path().string() + ":" + (path != nullptr ? path : "")};
    leaf.perform(SongTreeViewItem::kOpenFolder);
    // The opener runs as a separate process, so the test waits until its log has content.
    ASSERT_TRUE(qm::test::PumpUntil([&] { return log.existsAsFile() && log.getSize() > 0; }, 5));
    EXPECT_EQ(log.loadFileAsString(), "1\n" + odd.getFullPathName() + "\n");
    EXPECT_FALSE(juce::File(juce::String(folder.file("x").string())).exists());
    EXPECT_FALSE(odd.getChildFile("x").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("x").exists());

    // An opener that fails changes nothing.
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nexit 3\n", false, false, "\n"));
    leaf.perform(SongTreeViewItem::kOpenFolder);
    // With the failing opener the leaf still shows the file's full path.
    EXPECT_EQ(leaf.getText(), odd.getChildFile("song.wav").getFullPathName());
    leaf.perform(SongTreeViewItem::kCancel);
}

// OK ends the enclosing dialog with 0; viewers one after another each draw
// their own tree.
TEST_F(PropertyViewer, DialogAndRepeatedViewers)
{
    Named({"Song"});
    Select({0});
    // Two rounds check that a second viewer created after the first one draws its own tree.
    for (int round = 0; round < 2; ++round)
    {
        auto viewer = std::make_unique<SongPropertyViewer>();
        Show(*viewer);
        const juce::Image image = viewer->getTree().createComponentSnapshot(viewer->getTree().getLocalBounds());
        bool dark = false;
        // Scans the top-left 100×20 area for a pixel with brightness below 0.3, taken as the
        // song's name being drawn.
        for (int y = 0; y < 20 && !dark; ++y)
            for (int x = 0; x < 100 && !dark; ++x)
                dark = image.getPixelAt(x, y).getBrightness() < 0.3f;
        EXPECT_TRUE(dark) << "round " << round << " draws the song's name";
        // Drops the fixture's window so the next round starts without it.
        window->removeFromDesktop();
        window.reset();
    }

    juce::DialogWindow::LaunchOptions options;
    auto* viewer = new SongPropertyViewer();
    // The launch options take ownership of the viewer, so the raw pointer is used only while the
    // dialog is alive.
    options.content.setOwned(viewer);
    options.dialogTitle = "File Info";
    // SafePointer becomes null once the dialog is deleted, which is what the wait below detects.
    juce::Component::SafePointer<juce::DialogWindow> dialog(options.create());
    // The third argument deletes the dialog when its modal state ends.
    dialog->enterModalState(true, nullptr, true);
    qm::test::PumpPosted();
    viewer->getOkButton().triggerClick();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return dialog == nullptr; }, 5));
}

// Renders a linked song and a missing file once in each locale and keeps the screenshots.
TEST(PropertyViewerLooks, LinkedSongAndMissingFile)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        // A local subclass lets the fixture be built with a chosen locale outside TEST_F. It gives
        // TestBody an empty body and makes the protected helpers reachable from the loop.
        struct Scene final : public PropertyViewer
        {
            explicit Scene(const char* l)
                : PropertyViewer(l)
            {
            }
            void TestBody() override {}
            using PropertyViewer::AddSong;
            using PropertyViewer::folder;
            using PropertyViewer::host;
            using PropertyViewer::language;
            using PropertyViewer::Select;
            using PropertyViewer::Show;
        } scene(locale);
        scene.AddSong("left.wav", 1.0, 44100, 1);
        scene.AddSong("right.wav", 1.0, 44100, 1);
        juce::SparseSet<int> pair;
        pair.addRange({0, 2});
        // Linking rows 0 and 1 leaves one row, so missing.wav becomes row 1 and Select({0, 1})
        // takes both songs.
        ASSERT_TRUE(scene.host->LinkChannels(pair));
        scene.AddSong("missing.wav", 1.0);
        ASSERT_TRUE(juce::File(juce::String(scene.folder.file("missing.wav").string())).deleteFile());
        scene.host->GetTrack(0)->setTextField(juce::String::fromUTF8("ライブ録音"), Tavrel::TrackInfo::kSongName,
                                              false);
        scene.Select({0, 1});
        SongPropertyViewer viewer;
        scene.Show(viewer);
        // Waits until the rendered picture stops changing before the snapshot is taken.
        EXPECT_TRUE(qm::test::PumpUntilPictureStill(viewer));
        // The file name carries the locale suffix, so both renders are kept apart.
        const std::string full = std::string("viewer") + (scene.language.isJapanese() ? "-ja" : "-en");
        qm::test::KeepRender(qm::test::screenshots::snapshot(viewer, "PropertyViewerLooks", full), full);
    }
}
} // namespace
