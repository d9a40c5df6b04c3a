/*
 * Tests DialogManager, the shared object that opens the program's file choosers. Most tests
 * install a chooser hook through Record, which logs each ChooserRequest and answers it without a
 * real dialog. The DialogLooks tests instead run real choosers and answer them from a
 * ModalResponder: they walk the modal component's tree with Find and FindIn, check its texts and
 * drawing, and keep pictures per language. Starting folders live in CTVPreferences under
 * FileChooser_InitialPath_ plus the mode; a test writes them, then calls Release and GetInstance
 * so the manager reads them again. The drawing checks compare the chooser's pixels with the same
 * text drawn by the framework in a chosen face.
 */
#include <gtest/gtest.h>

#include "app/core/CBJXResource.h"
#include "app/core/CTVPreferences.h"
#include "app/core/TextFormatting.h"
#include "platform/fonts/FaceCoverage.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Waits.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/picture/PictureUiFixture.h"
#include "ui/picture/EmbeddedImagePreviewComponent.h"
#include "ui/windows/DialogManager.h"

using Tavrel::DialogManager;

namespace
{
// Depth first with the root checked before its children; returns the first match, or null when
// none matches.
juce::Component* FindIn(juce::Component& root, const std::function<bool(juce::Component&)>& test)
{
    if (test(root))
        return &root;
    for (juce::Component* child : root.getChildren())
        if (juce::Component* found = FindIn(*child, test))
            return found;
    return nullptr;
}
template <typename T>
T* Find(juce::Component& root)
{
    // The first component of type T in the tree, or null.
    return dynamic_cast<T*>(FindIn(root, [](juce::Component& c) { return dynamic_cast<T*>(&c) != nullptr; }));
}

class Dialogs : public qm::test::PictureUiFixture
{
protected:
    explicit Dialogs(const char* locale = qm::test::LanguageSwitch::kEnglish)
        : PictureUiFixture(locale)
    {
    }

    // Records the chooser requests and answers them with `answer`.
    void Record(juce::Array<juce::File> answer, bool confirm = true)
    {
        // The hook gets each request and the results to fill; returning false acts as a cancel.
        // The lambda copies answer and confirm, so later changes to the caller's values do not
        // affect it.
        DialogManager::setChooserHookForTests(
            [this, answer, confirm](const DialogManager::ChooserRequest& request, juce::Array<juce::File>& results) {
                requests.push_back(request);
                if (confirm)
                    results.addArray(answer);
                return confirm;
            });
    }
    juce::File Folder(const std::string& name)
    {
        // Creates the folder under the fixture's folder; a failure to create it fails the test.
        const juce::File f(juce::String(folder.file(name).string()));
        EXPECT_TRUE(f.createDirectory().wasOk());
        return f;
    }

    std::vector<DialogManager::ChooserRequest> requests;
};

// The four starting folders are read at start-up and written back unchanged
// at shut-down, Japanese text included.
TEST_F(Dialogs, StartingFoldersRoundTrip)
{
    // Released first so the manager is built again and reads the preferences written below.
    DialogManager::Release();
    CTVPreferences* preferences = CTVPreferences::GetInstance();
    // Includes a Japanese path and an empty one; both must survive the round trip as they are.
    const juce::StringArray stored{"/music/lists", juce::String::fromUTF8("/音楽/アルバム"), "", "/pictures"};
    for (int mode = 0; mode < 4; ++mode)
        preferences->SetString("FileChooser_InitialPath_" + juce::String(mode), stored[mode]);
    dialogs = DialogManager::GetInstance();
    EXPECT_EQ(dialogs->getInitialPaths(), stored);
    // Overwritten while the manager is alive, so the check below shows that Release writes back
    // what it read, not what the preferences hold.
    for (int mode = 0; mode < 4; ++mode)
        preferences->SetString("FileChooser_InitialPath_" + juce::String(mode), "changed meanwhile");
    DialogManager::Release();
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(preferences->GetString("FileChooser_InitialPath_" + juce::String(mode), "absent").toStdString(),
                  stored[mode].toStdString());
    // The manager is got again so the fixture still has one.
    CTVPreferences::Release();
    dialogs = DialogManager::GetInstance();
}

// Where each chooser starts, and what it asks for.
TEST_F(Dialogs, StartingLocationsAndRequests)
{
    const juce::File pictures = Folder("pictures");
    // Never created, so a chooser stored there must fall back to its parent.
    const juce::File gone = pictures.getChildFile("gone");
    DialogManager::Release();
    CTVPreferences* preferences = CTVPreferences::GetInstance();
    // Mode 1 gets a missing folder, mode 2 a folder whose parent is missing too, and mode 3 a
    // folder that exists.
    preferences->SetString("FileChooser_InitialPath_1", gone.getFullPathName());
    preferences->SetString("FileChooser_InitialPath_2", gone.getChildFile("deeper").getFullPathName());
    preferences->SetString("FileChooser_InitialPath_3", pictures.getFullPathName());
    CTVPreferences::Release();
    dialogs = DialogManager::GetInstance();

    EXPECT_EQ(dialogs->getStartingLocation(DialogManager::kOpenSongList), juce::File()) << "nothing stored";
    EXPECT_EQ(dialogs->getStartingLocation(DialogManager::kAddAudioFiles), pictures) << "a deleted folder's parent";
    EXPECT_EQ(dialogs->getStartingLocation(DialogManager::kOpenFolder), juce::File()) << "its parent gone too";
    EXPECT_EQ(dialogs->getStartingLocation(DialogManager::kSelectPicture), pictures);
    const juce::File lists = Folder("lists");
    // Once a song list is open, mode 0 starts in that list's folder.
    host->SetSonglistPath(lists.getChildFile("live.qmpl").getFullPathName());
    EXPECT_EQ(dialogs->getStartingLocation(DialogManager::kOpenSongList), lists);

    // Every chooser is confirmed with no files.
    Record({});
    juce::Array<juce::File> results;
    // Modes outside 0 to 3 open no chooser and return false.
    EXPECT_FALSE(dialogs->browseForFiles(results, 4));
    EXPECT_FALSE(dialogs->browseForFiles(results, -1));
    EXPECT_EQ(dialogs->getChooserCount(), 0) << "no chooser for an unknown mode";

    // Modes 0 to 3 and then the folder chooser, giving five requests in this order.
    for (int mode = 0; mode < 4; ++mode)
        dialogs->browseForFiles(results, mode);
    juce::Array<juce::File> folders;
    dialogs->browseForFolders(folders);
    ASSERT_EQ(requests.size(), 5u);
    const struct
    {
        juce::String title;
        juce::String patterns;
        bool multiple, folders, preview;
    } expected[] = {
        {"Open Songlist...", "*.qmpl", false, false, false},
        {"Add Audio Files...", getAudioFileWildcards(), true, false, false},
        {"Open Folder...", "", false, true, false},
        {"Select Picture to Attach...", getWildcardForFileType(), false, false, true},
        {"Open Folder...", "", false, true, false}, // a picture preview belongs to the picture chooser alone
    };
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        const DialogManager::ChooserRequest& r = requests[i];
        EXPECT_EQ(r.title, expected[i].title);
        EXPECT_EQ(r.patterns, expected[i].patterns);
        EXPECT_EQ((r.flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0, expected[i].multiple);
        EXPECT_EQ((r.flags & juce::FileBrowserComponent::canSelectDirectories) != 0, expected[i].folders);
        // Every request is in open mode.
        EXPECT_EQ((r.flags & juce::FileBrowserComponent::openMode) != 0, true);
        EXPECT_EQ(r.withPreview, expected[i].preview);
    }
    // The folder chooser starts where mode 2 would, which is empty because both the stored folder
    // and its parent are missing.
    EXPECT_EQ(requests[4].start, juce::File()) << "mode 2's folder, whose parent is gone";
}

// Save As: the extension is added (never put in place of another), a
// cancel gives an empty file, an existing file is asked about.
TEST_F(Dialogs, SaveAs)
{
    const juce::File lists = Folder("lists");
    juce::File chosen = lists.getChildFile("old.qmpl");
    // A cancelled chooser makes browseForSaveAsFile return false and empties the chosen file.
    Record({}, false);
    EXPECT_FALSE(dialogs->browseForSaveAsFile(chosen));
    EXPECT_EQ(chosen, juce::File());

    struct
    {
        const char* typed;
        const char* saved;
    } names[] = {{"Live 1.5", "Live 1.5.qmpl"}, {"set.QMPL", "set.QMPL"}, {"plain", "plain.qmpl"}};
    for (const auto& n : names)
    {
        requests.clear();
        Record({lists.getChildFile(n.typed)});
        host->SetSonglistPath(lists.getChildFile("current.qmpl").getFullPathName());
        EXPECT_TRUE(dialogs->browseForSaveAsFile(chosen)) << n.typed;
        EXPECT_EQ(chosen, lists.getChildFile(n.saved));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].title, "Save Songlist As...");
        EXPECT_EQ(requests[0].start, lists.getChildFile("current.qmpl"));
        EXPECT_NE(requests[0].flags & juce::FileBrowserComponent::saveMode, 0);
        // The framework's overwrite warning is off; the manager asks its own question below.
        EXPECT_EQ(requests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    }

    const juce::File existing = lists.getChildFile("taken.qmpl");
    ASSERT_TRUE(existing.replaceWithText("<keep me/>"));
    // "taken" gets .qmpl added and then names the existing file, so the question opens.
    Record({lists.getChildFile("taken")});
    for (const char* answer : {"Cancel", "Replace"})
    {
        SCOPED_TRACE(answer);
        // Presses the named button on the question box and records what the box showed.
        qm::test::ModalResponder responder(qm::test::ModalResponder::pressButton(answer));
        const bool replace = dialogs->browseForSaveAsFile(chosen);
        EXPECT_EQ(replace, juce::String(answer) == "Replace");
        EXPECT_EQ(chosen, existing);
        EXPECT_EQ(responder.seen().title, "Warning");
        EXPECT_EQ(responder.seen().message,
                  "taken.qmpl already exists in " + lists.getFullPathName() + ". Do you want to replace it?");
        EXPECT_EQ(responder.seen().buttons.size(), 2);
        EXPECT_TRUE(responder.seen().buttons.contains("Replace") && responder.seen().buttons.contains("Cancel"));
        // The file's contents stay whether the answer is Cancel or Replace.
        EXPECT_EQ(existing.loadFileAsString(), "<keep me/>") << "the chooser never writes";
    }
}

// The real dialog: the song-list chooser starts in the open list's folder,
// lists song lists whatever their letter case, and Escape cancels it.
TEST_F(Dialogs, RealSongListChooser)
{
    const juce::File lists = Folder("lists");
    // An upper-case extension, to show the pattern matches in either case.
    ASSERT_TRUE(lists.getChildFile("LIST.QMPL").replaceWithText("x"));
    host->SetSonglistPath(lists.getChildFile("open.qmpl").getFullPathName());
    juce::File root;
    bool suitable = false;
    bool textSuitable = true;
    // Reads the browser's root and which files it accepts, then presses Escape; the responder
    // fails when the chooser holds no file browser.
    qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
        auto* browser = Find<juce::FileBrowserComponent>(modal);
        if (browser == nullptr)
            return r.fail("no file browser in the chooser");
        root = browser->getRoot();
        suitable = browser->isFileSuitable(lists.getChildFile("LIST.QMPL"));
        textSuitable = browser->isFileSuitable(lists.getChildFile("notes.txt"));
        qm::test::ModalResponder::pressKey("Escape")(modal, r);
    });
    juce::File chosen;
    // Escape cancels, so no file is chosen.
    EXPECT_FALSE(dialogs->browseForFile(chosen, DialogManager::kOpenSongList));
    EXPECT_TRUE(responder.answered());
    EXPECT_EQ(root, lists);
    EXPECT_TRUE(suitable);
    EXPECT_FALSE(textSuitable);
    EXPECT_EQ(responder.seen().title, "Open Songlist...");
}

// The fixture in one language, for the looks tests that run it once per
// language inside one test.
struct DialogScene final : public Dialogs
{
    explicit DialogScene(const char* locale)
        : Dialogs(locale)
    {
    }
    // An empty test body lets the fixture be built as a plain object; the using lines make its
    // protected members public.
    void TestBody() override {}
    using Dialogs::dialogs;
    using Dialogs::folder;
    using Dialogs::Folder;
    using Dialogs::host;
    using Dialogs::language;
    using Dialogs::Picture;
    using Dialogs::Record;
};

// The picture chooser shows its preview beside the file list; pictures of
// it in both languages are kept.
void PictureChooser(const char* locale)
{
    DialogScene scene(locale);
    const juce::File picture = scene.Picture("cover.png", 600, 400, juce::Colours::darkorange);
    // Stores the picture's folder as mode 3's start and rebuilds the manager so it reads it.
    DialogManager::Release();
    CTVPreferences::GetInstance()->SetString("FileChooser_InitialPath_3",
                                             picture.getParentDirectory().getFullPathName());
    CTVPreferences::Release();
    scene.dialogs = DialogManager::GetInstance();

    qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
        auto* browser = Find<juce::FileBrowserComponent>(modal);
        auto* preview = Find<Tavrel::EmbeddedImagePreviewComponent>(modal);
        if (browser == nullptr || preview == nullptr)
            return r.fail("no browser or no preview in the picture chooser");
        EXPECT_TRUE(preview->isVisible());
        const auto* list = FindIn(*browser, [](juce::Component& c) {
            return dynamic_cast<juce::FileListComponent*>(&c) != nullptr ||
                   dynamic_cast<juce::FileTreeComponent*>(&c) != nullptr;
        });
        EXPECT_NE(list, nullptr);
        if (list != nullptr)
        {
            // The preview's left edge is at or right of the list's right edge.
            EXPECT_GE(preview->getBounds().getX(), list->getRight()) << "beside the list";
        }
        browser->setFileName(picture.getFileName());
        // Tells the preview of the file directly, as the browser would on a selection, then waits
        // for exactly one load.
        preview->selectedFileChanged(picture);
        EXPECT_TRUE(qm::test::PumpUntil([&] { return preview->getLoadCount() == 1; }, 10));
        EXPECT_TRUE(qm::test::PumpUntilPictureStill(modal));
        const juce::String suffix = scene.language.isJapanese() ? "-ja" : "-en";
        qm::test::screenshots::snapshot(modal, "DialogLooks", ("picture-chooser" + suffix).toStdString());
        qm::test::KeepRender(modal.createComponentSnapshot(modal.getLocalBounds()), "picture-chooser" + suffix);
        // Cancelling closes the chooser, so browseForFile returns false.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    });
    juce::File chosen;
    EXPECT_FALSE(scene.dialogs->browseForFile(chosen, DialogManager::kSelectPicture));
    EXPECT_TRUE(responder.answered());
}

TEST(DialogLooks, PictureChooserWithPreview)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        PictureChooser(locale);
    }
}

// The replace question in both languages.
TEST(DialogLooks, ReplaceQuestion)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        DialogScene scene(locale);
        // A folder with a Japanese name.
        const juce::File lists = scene.Folder("リスト");
        ASSERT_TRUE(lists.getChildFile("taken.qmpl").replaceWithText("x"));
        // The answer names a file that exists, so the replace question opens.
        scene.Record({lists.getChildFile("taken.qmpl")});
        const juce::String suffix = scene.language.isJapanese() ? "-ja" : "-en";
        qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
            EXPECT_TRUE(qm::test::PumpUntilPictureStill(modal));
            qm::test::screenshots::snapshot(modal, "DialogLooks", ("replace-question" + suffix).toStdString());
            qm::test::KeepRender(modal.createComponentSnapshot(modal.getLocalBounds()), "replace-question" + suffix);
            // The Cancel text comes from the string table, so the press works in either language.
            qm::test::ModalResponder::pressButton(CBJXResource::GetString("Button_Cancel"))(modal, r);
        });
        juce::File chosen;
        EXPECT_FALSE(scene.dialogs->browseForSaveAsFile(chosen));
        EXPECT_TRUE(responder.answered());
    }
}

// Every text a user meets in a window: button texts and tooltips, labels,
// a combo box's items (the chooser's places), a window's title.
juce::StringArray TextsOf(juce::Component& root)
{
    juce::StringArray texts;
    // The root's name, the window's title, is included; empty texts are dropped at the end.
    texts.add(root.getName());
    std::function<void(juce::Component&)> collect = [&](juce::Component& c) {
        if (auto* button = dynamic_cast<juce::Button*>(&c))
            texts.add(button->getButtonText());
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*>(&c))
            texts.add(tip->getTooltip());
        if (auto* label = dynamic_cast<juce::Label*>(&c))
            texts.add(label->getText());
        if (auto* box = dynamic_cast<juce::ComboBox*>(&c))
            for (int i = 0; i < box->getNumItems(); ++i)
                texts.add(box->getItemText(i));
        for (juce::Component* child : c.getChildren())
            collect(*child);
    };
    collect(root);
    texts.removeEmptyStrings();
    return texts;
}

// The Save As chooser and the box of its New Folder button show the string
// table's texts in both languages; none of the framework's English ones is
// left in the Japanese interface. Pictures of both are kept.
TEST(DialogLooks, ChooserTextsComeFromTheStringTable)
{
    // The framework's own English texts, none of which may show in the Japanese interface.
    const char* const frameworkTexts[] = {"Save",
                                          "Cancel",
                                          "New Folder",
                                          "file:",
                                          "Create Folder",
                                          "Go up to parent directory",
                                          "Please enter the name for the folder",
                                          "Home folder",
                                          "Desktop"};
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        DialogScene scene(locale);
        const juce::String suffix = scene.language.isJapanese() ? "-ja" : "-en";
        auto table = [](const char* key) { return CBJXResource::GetString(key); };
        juce::StringArray chooserTexts;
        juce::StringArray boxTexts;
        juce::String boxDescription;
        std::unique_ptr<qm::test::ModalResponder> folderBox;
        qm::test::ModalResponder responder([&](juce::Component& chooser, qm::test::ModalResponder& r) {
            EXPECT_TRUE(qm::test::PumpUntilPictureStill(chooser));
            chooserTexts = TextsOf(chooser);
            qm::test::screenshots::snapshot(chooser, "DialogLooks", ("save-chooser" + suffix).toStdString());
            qm::test::KeepRender(chooser.createComponentSnapshot(chooser.getLocalBounds()), "save-chooser" + suffix);
            // The second responder is made before New Folder is pressed, so it is ready when the
            // box opens; acceptOnly makes it pass over the chooser itself.
            folderBox =
                std::make_unique<qm::test::ModalResponder>([&](juce::Component& box, qm::test::ModalResponder&) {
                    EXPECT_TRUE(qm::test::PumpUntilPictureStill(box));
                    boxTexts = TextsOf(box);
                    boxDescription = box.getDescription();
                    qm::test::screenshots::snapshot(box, "DialogLooks", ("new-folder-box" + suffix).toStdString());
                    qm::test::KeepRender(box.createComponentSnapshot(box.getLocalBounds()), "new-folder-box" + suffix);
                    // Cancelling every modal component closes both the box and the chooser, so the
                    // save returns false.
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                });
            folderBox->acceptOnly([&chooser](juce::Component& modal) { return &modal != &chooser; });
            qm::test::ModalResponder::pressButton(table("Juce_NewFolder"))(chooser, r);
        });
        juce::File chosen;
        EXPECT_FALSE(scene.dialogs->browseForSaveAsFile(chosen));
        // Waits until the folder box's responder has finished.
        EXPECT_TRUE(qm::test::PumpUntil([&] { return folderBox != nullptr && folderBox->gone(); }, 20));

        for (const char* key : {"Juce_Save", "Juce_Cancel", "Juce_NewFolder", "Juce_File", "Juce_GoUp"})
            EXPECT_TRUE(chooserTexts.contains(table(key))) << key << " in " << chooserTexts.joinIntoString("|");
        for (const char* key : {"Juce_NewFolder", "Juce_CreateFolder", "Juce_Cancel"})
            EXPECT_TRUE(boxTexts.contains(table(key))) << key << " in " << boxTexts.joinIntoString("|");
        // The prompt is part of the box's description, not one of its labels.
        EXPECT_TRUE(boxDescription.contains(table("Juce_NewFolderPrompt"))) << boxDescription;
        if (scene.language.isJapanese())
            for (const char* english : frameworkTexts)
            {
                EXPECT_FALSE(chooserTexts.contains(english)) << english << " in " << chooserTexts.joinIntoString("|");
                EXPECT_FALSE(boxTexts.contains(english)) << english << " in " << boxTexts.joinIntoString("|");
                EXPECT_FALSE(boxDescription.contains(english)) << english;
            }
    }
}

// The pixels of the area in the two pictures are the same.
bool SameArea(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Invalid pictures, or pictures of different sizes, never count as the same.
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    // The area is clipped to the pictures, so an area running past their edge compares only the
    // part inside.
    area = area.getIntersection(a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

bool HasNonAscii(const juce::String& text)
{
    for (const juce::juce_wchar c : text)
        if (c >= 0x80)
            return true;
    return false;
}

// A row of the chooser's list with its name drawn in the face, where and as
// the framework puts a row's name: 32 pixels in, at 0.7 of the row's height,
// centred on the row, up to 0.7 of a wide list's width for files.
struct RowName
{
    juce::Rectangle<int> area;
    juce::Image picture;
};
RowName RowNameIn(juce::Component& row, juce::Component& list, const juce::String& name, bool directory, bool selected,
                  const char* face)
{
    const int width = row.getWidth();
    const int height = row.getHeight();
    RowName drawn;
    // Starts 32 in; a file's row wider than 450 gives its name 0.7 of the width: a 600-wide row
    // gives 420 - 32 = 388, so x runs from 32 to 420. A folder, or a narrower row, uses the whole
    // width less 32.
    drawn.area = {32, 0, (width > 450 && !directory ? juce::roundToInt(width * 0.7f) : width) - 32, height};
    drawn.picture = juce::Image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(drawn.picture);
    // A selected row gets the highlight background and highlighted text colour, so the expected
    // picture matches the shown one outside the text too.
    if (selected)
        g.fillAll(list.findColour(juce::DirectoryContentsDisplayComponent::highlightColourId));
    g.setColour(list.findColour(selected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId));
    // The name is drawn at 0.7 of the row's height: a 20-high row gives 14.
    g.setFont(juce::Font(face, static_cast<float>(height) * 0.7f, juce::Font::plain));
    g.drawFittedText(name, drawn.area, juce::Justification::centredLeft, 1);
    return drawn;
}

// The label as it shows, drawn again with its text in the face by the
// framework's plain look-and-feel.
juce::Image LabelIn(const juce::Label& shown, const char* face)
{
    // A local plain look-and-feel; the label is unhooked from it before return.
    juce::LookAndFeel_V2 plain;
    juce::Label label(shown.getName(), shown.getText());
    label.setLookAndFeel(&plain);
    // Only the face changes: size, style, justification, border, scaling, colours and size are
    // copied from the shown label, so any pixel difference comes from the face.
    label.setFont(juce::Font(face, shown.getFont().getHeight(), shown.getFont().getStyleFlags()));
    label.setJustificationType(shown.getJustificationType());
    label.setBorderSize(shown.getBorderSize());
    label.setMinimumHorizontalScale(shown.getMinimumHorizontalScale());
    for (const int id : {juce::Label::textColourId, juce::Label::backgroundColourId, juce::Label::outlineColourId})
        label.setColour(id, shown.findColour(id));
    label.setSize(shown.getWidth(), shown.getHeight());
    // Drawn at scale 1, the same as the snapshots it is compared with.
    const juce::Image image = label.createComponentSnapshot(label.getLocalBounds(), true, 1.0f);
    label.setLookAndFeel(nullptr);
    return image;
}

// The text editor's picture with its text in the face (the editor's font is
// put back afterwards).
juce::Image EditorIn(juce::TextEditor& editor, const char* face)
{
    const juce::Font shown = editor.getFont();
    juce::Font font = shown;
    font.setTypefaceName(face);
    // Applied to the text already in the editor, then put back so the editor is left as it was.
    editor.applyFontToAllText(font);
    const juce::Image image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    editor.applyFontToAllText(shown);
    return image;
}

// The program's choosers over a folder of Japanese and Latin names, in one
// language: every row's name, the path box and the file-name field (once a
// Japanese name is chosen) are drawn with the glyphs of a face that has
// them, not with the Latin face's boxes. Pictures are kept.
void ChooserWithJapaneseNames(const char* locale)
{
    DialogScene scene(locale);
    // The folder holds two folders and two song lists, one of each with a Japanese name and one
    // with a Latin name.
    const juce::File root = scene.Folder("曲集");
    const juce::File japaneseFolder = root.getChildFile(juce::String::fromUTF8("日本語のフォルダ"));
    const juce::File latinFolder = root.getChildFile("Latin folder");
    const juce::File japaneseList = root.getChildFile(juce::String::fromUTF8("夜の歌のリスト.qmpl"));
    const juce::File latinList = root.getChildFile("Latin list.qmpl");
    ASSERT_TRUE(japaneseFolder.createDirectory().wasOk() && latinFolder.createDirectory().wasOk());
    ASSERT_TRUE(japaneseList.replaceWithText("x") && latinList.replaceWithText("x"));
    // A fixed modification time, so the date text shown for this list can be predicted below.
    const juce::Time listWritten(2009, 0, 5, 14, 5, 0, 0, true);
    ASSERT_TRUE(japaneseList.setLastModificationTime(listWritten));
    DialogManager::Release();
    // The folder chooser starts at the root through mode 2; the song-list chooser through the open
    // song list set below.
    CTVPreferences::GetInstance()->SetString("FileChooser_InitialPath_2", root.getFullPathName());
    CTVPreferences::Release();
    scene.dialogs = DialogManager::GetInstance();
    scene.host->SetSonglistPath(root.getChildFile("open.qmpl").getFullPathName());
    const bool japaneseInterface = scene.language.isJapanese();
    const juce::String suffix = japaneseInterface ? "-ja" : "-en";

    // Each chooser: how to open it, the entries it must list, and the one to select.
    const struct
    {
        const char* name;
        std::function<bool()> open;
        juce::Array<juce::File> listed;
        juce::File chosen;
    } choosers[] = {
        {"folder-chooser",
         [&] {
             juce::Array<juce::File> folders;
             return scene.dialogs->browseForFolders(folders);
         },
         {japaneseFolder, latinFolder},
         japaneseFolder},
        {"songlist-chooser",
         [&] {
             juce::File chosen;
             return scene.dialogs->browseForFile(chosen, DialogManager::kOpenSongList);
         },
         {japaneseFolder, latinFolder, japaneseList, latinList},
         japaneseList},
    };
    for (const auto& chooser : choosers)
    {
        SCOPED_TRACE(chooser.name);
        qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& r) {
            auto* browser = Find<juce::FileBrowserComponent>(modal);
            auto* list = browser != nullptr ? Find<juce::FileListComponent>(*browser) : nullptr;
            auto* nameBox = browser != nullptr ? Find<juce::TextEditor>(*browser) : nullptr;
            auto* pathBox = browser != nullptr ? Find<juce::ComboBox>(*browser) : nullptr;
            auto* pathLabel = pathBox != nullptr ? Find<juce::Label>(*pathBox) : nullptr;
            if (list == nullptr || nameBox == nullptr || pathLabel == nullptr)
                return r.fail("no list, file-name field or path box in the chooser");
            // The file list is a ListBox, whose model gives the row count and each row's name.
            juce::ListBoxModel& rows = *static_cast<juce::ListBox&>(*list).getModel();
            // Waits until the folder scan has listed every expected entry.
            EXPECT_TRUE(qm::test::PumpUntil([&] { return rows.getNumRows() == chooser.listed.size(); }, 10))
                << rows.getNumRows() << " rows";
            EXPECT_TRUE(qm::test::PumpUntilPictureStill(modal));

            // Every row, and the chosen one again once it is selected.
            auto checkRows = [&](const char* when) {
                SCOPED_TRACE(when);
                int japaneseRows = 0;
                for (int i = 0; i < rows.getNumRows(); ++i)
                {
                    const juce::String name = rows.getNameForRow(i);
                    SCOPED_TRACE(name);
                    juce::Component* row = list->getComponentForRowNumber(i);
                    ASSERT_NE(row, nullptr);
                    // Whether the row is a folder decides the width of its name area in RowNameIn.
                    const bool directory = root.getChildFile(name).isDirectory();
                    const bool selected = list->isRowSelected(i);
                    const juce::Image shown = row->createComponentSnapshot(row->getLocalBounds(), true, 1.0f);
                    auto drawnIn = [&](const char* face) {
                        const RowName expected = RowNameIn(*row, *list, name, directory, selected, face);
                        return SameArea(shown, expected.picture, expected.area);
                    };
                    // A Japanese name must match the Japanese face and not the Latin one; a Latin
                    // name is checked only in the English interface.
                    if (HasNonAscii(name))
                    {
                        ++japaneseRows;
                        EXPECT_TRUE(drawnIn(CTVLookAndFeel::kJapaneseFace))
                            << "the name is not drawn in " << CTVLookAndFeel::kJapaneseFace;
                        EXPECT_FALSE(drawnIn(CTVLookAndFeel::kLatinFace)) << "drawn as the Latin face's boxes";
                    }
                    else if (!japaneseInterface)
                    {
                        EXPECT_TRUE(drawnIn(CTVLookAndFeel::kLatinFace)) << "a Latin name stays in the Latin face";
                    }
                }
                // Half the entries have Japanese names: 2 of 4 in the song-list chooser, 1 of 2 in
                // the folder chooser.
                EXPECT_EQ(japaneseRows, chooser.listed.size() / 2);
            };
            checkRows("nothing selected");

            // A file's date in the interface language's form: where the
            // framework puts it, as it would draw that text.
            for (int i = 0; i < rows.getNumRows(); ++i)
                if (rows.getNameForRow(i) == japaneseList.getFileName())
                {
                    juce::Component* row = list->getComponentForRowNumber(i);
                    ASSERT_NE(row, nullptr);
                    const int width = row->getWidth();
                    const int height = row->getHeight();
                    // Dates show only in rows wider than 450.
                    ASSERT_GT(width, 450) << "the list is too narrow to show dates";
                    // The date text expected differs by interface language.
                    const juce::String date =
                        japaneseInterface ? juce::String("2009/01/05 14:05") : juce::String("05 Jan '09 14:05");
                    juce::Image expected(juce::Image::ARGB, width, height, true);
                    {
                        juce::Graphics g(expected);
                        juce::LookAndFeel_V2().drawFileBrowserRow(
                            g, width, height, japaneseList, {}, nullptr,
                            juce::File::descriptionOfSizeInBytes(japaneseList.getSize()), date, false,
                            list->isRowSelected(i), i, *list);
                    }
                    const juce::Image shown = row->createComponentSnapshot(row->getLocalBounds(), true, 1.0f);
                    // Only the date column is compared, from 0.8 of the width to the right edge;
                    // the clipping in SameArea keeps the area inside the row.
                    EXPECT_TRUE(SameArea(shown, expected, {juce::roundToInt(width * 0.8f), 0, width, height}))
                        << "the date is not drawn as " << date;
                }

            // The path box shows the folder's path, Japanese name included.
            EXPECT_EQ(pathLabel->getText(), root.getFullPathName());
            EXPECT_TRUE(
                qm::test::SamePicture(pathLabel->createComponentSnapshot(pathLabel->getLocalBounds(), true, 1.0f),
                                      LabelIn(*pathLabel, CTVLookAndFeel::kJapaneseFace)))
                << "the path box";

            // Selecting the entry fills the file-name field with its name.
            browser->getDisplayComponent()->setSelectedFile(chooser.chosen);
            EXPECT_TRUE(qm::test::PumpUntil([&] { return nameBox->getText() == chooser.chosen.getFileName(); }, 10))
                << nameBox->getText();
            EXPECT_TRUE(qm::test::PumpUntilPictureStill(modal));
            checkRows("a Japanese name selected");
            // The field has the keyboard: its blinking caret is left out of
            // the pictures compared.
            nameBox->setCaretVisible(false);
            const juce::Image field = nameBox->createComponentSnapshot(nameBox->getLocalBounds(), true, 1.0f);
            EXPECT_TRUE(qm::test::SamePicture(field, EditorIn(*nameBox, CTVLookAndFeel::kJapaneseFace)))
                << "the file-name field does not draw the name in " << CTVLookAndFeel::kJapaneseFace;
            EXPECT_FALSE(qm::test::SamePicture(field, EditorIn(*nameBox, CTVLookAndFeel::kLatinFace)))
                << "the file-name field draws the Latin face's boxes";

            const std::string picture = chooser.name + std::string("-japanese-names") + suffix.toStdString();
            qm::test::screenshots::snapshot(modal, "DialogLooks", picture);
            qm::test::KeepRender(modal.createComponentSnapshot(modal.getLocalBounds()), picture);
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        });
        // Each chooser is cancelled by its responder, so opening returns false.
        EXPECT_FALSE(chooser.open());
        EXPECT_TRUE(responder.answered());
    }
}

TEST(DialogLooks, JapaneseNamesDrawnWithGlyphs)
{
    // Stops early when either face is missing, since every drawing comparison depends on both
    // faces.
    ASSERT_TRUE(qm::platform::isFaceInstalled(CTVLookAndFeel::kLatinFace) &&
                qm::platform::isFaceInstalled(CTVLookAndFeel::kJapaneseFace))
        << "the fonts Liberation Sans and IPAPGothic must be installed (fonts-liberation, fonts-ipafont-gothic)";
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        ChooserWithJapaneseNames(locale);
    }
}
} // namespace
