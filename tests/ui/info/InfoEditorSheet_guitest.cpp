/*
 * Tests the info editor sheet, which edits text fields, index numbering and the picture of several
 * songs at once. It covers how differing values are merged, date and time parts, typing that ticks
 * a field's toggle, the static applyIndexOptions rules, one undo step per OK, picture handling,
 * the keys, the Japanese font, and pictures in both languages. The InfoEditor fixture shows a main
 * component, adds the sheet to it hidden, and waits in Open for the open state and for the picture
 * view to stop loading. Field and Toggle reach the editor and tick box bound to a TrackInfo field;
 * SongText and Set read and write the host's tracks directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/Screenshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XInput.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/picture/PictureUiFixture.h"
#include "ui/info/InfoEditorSheet.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/widgets/LabelWithInlineEditor.h"

using Tavrel::InfoEditorSheet;
using Tavrel::TrackInfo;
namespace xinput = qm::test::xinput;

namespace
{
class InfoEditor : public qm::test::PictureUiFixture
{
protected:
    // English unless a locale is given; the looks test passes each language through a subclass.
    explicit InfoEditor(const char* locale = qm::test::LanguageSwitch::kEnglish)
        : PictureUiFixture(locale)
    {
        // The main component is sized and shown before the sheet is added, because the sheet's
        // real-input tests need it on screen.
        main.setSize(699, 533);
        Show(main);
        sheet = std::make_unique<InfoEditorSheet>();
        sheet->setVisible(false);
        main.addChildComponent(*sheet);
    }
    ~InfoEditor() override
    {
        // Closes the sheet and runs what that posts, then destroys the sheet before removing the
        // window from the desktop.
        if (sheet->getState() == CBfcSheet::kOpen)
            sheet->close();
        qm::test::PumpPosted();
        sheet.reset();
        // The window can be null, so it is only removed from the desktop when it exists.
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
    }

    void Open()
    {
        ASSERT_TRUE(sheet->open());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kOpen; }, 5));
        PicturesSettled();
    }
    // Pumps before and after waiting up to 10 seconds for the picture view to stop loading, so
    // results posted when a load ends have landed before the test goes on.
    void PicturesSettled()
    {
        qm::test::PumpPosted();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return !sheet->getPictureView().isLoading(); }, 10));
        qm::test::PumpPosted();
    }
    // Clicks as the framework does, after the click's message.
    static void Click(juce::Button& button)
    {
        button.triggerClick();
        qm::test::PumpPosted();
    }
    // OK closes the sheet; the wait makes sure the commit has happened before the songs are read.
    void Ok()
    {
        sheet->getOkButton().triggerClick();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
    }
    // getBindingForField pairs each TrackInfo field with its inline editor and its tick box.
    LabelWithInlineEditor& Field(int field) { return *sheet->getBindingForField(field).editor; }
    juce::ToggleButton& Toggle(int field) { return *sheet->getBindingForField(field).toggle; }
    // Types into a field as the user would commit it.
    void Type(int field, const juce::String& text)
    {
        Field(field).showEditor();
        ASSERT_NE(Field(field).getOpenEditor(), nullptr);
        Field(field).getOpenEditor()->setText(text, true);
        Field(field).hideEditor(false);
    }
    // Reads the song model itself rather than the sheet, so checks see what OK actually wrote.
    juce::String SongText(int row, int field) const { return host->GetTrack(row)->getTextField(field); }
    void Set(int row, int field, const juce::String& text) { host->GetTrack(row)->setTextField(text, field, false); }
    juce::StringArray Names() const
    {
        juce::StringArray names;
        for (int i = 0; i < host->GetTrackCount(); ++i)
            names.add(SongText(i, TrackInfo::kSongName));
        return names;
    }
    // Adds songs named "Song 1" up to "Song count".
    void Songs(int count)
    {
        for (int i = 0; i < count; ++i)
            Named({"Song " + juce::String(i + 1)});
    }

    juce::Component main{"Main"};
    std::unique_ptr<InfoEditorSheet> sheet;
};

// Opening with no selection selects and edits every song; equal values are
// shown, differing ones leave their field empty and untouched by OK, while
// a ticked empty field writes empty texts.
TEST_F(InfoEditor, OpeningMergesTheSongsValues)
{
    Named({"one", "two", "three"});
    Set(0, TrackInfo::kTitle, "A");
    Set(1, TrackInfo::kTitle, "B");
    for (int row = 0; row < 3; ++row)
        Set(row, TrackInfo::kArtist, "Band");
    Open();
    // With nothing selected, opening selects all three songs and edits them.
    EXPECT_EQ(host->GetSelection().size(), 3);
    EXPECT_EQ(sheet->getEditedSongs().size(), 3);
    // The titles A and B differ, so the field is empty and unticked; the artists all say "Band",
    // so the field shows it.
    EXPECT_EQ(Field(TrackInfo::kTitle).getText(), "");
    EXPECT_FALSE(Toggle(TrackInfo::kTitle).getToggleState());
    EXPECT_EQ(Field(TrackInfo::kArtist).getText(), "Band");
    // The empty, unticked title writes nothing: A and B survive.
    Ok();
    EXPECT_EQ(SongText(0, TrackInfo::kTitle), "A");
    EXPECT_EQ(SongText(1, TrackInfo::kTitle), "B");
    // OK makes one step even when it changes nothing.
    EXPECT_EQ(commands->getNumTransactions(), 1) << "OK makes one step even when it changes nothing";

    host->SelectRange(2, 0, 0);
    Open();
    EXPECT_EQ(sheet->getEditedSongs().size(), 2);
    // Ticking the empty title makes OK write an empty text to both edited songs; the third song,
    // outside the selection, keeps its artist.
    Toggle(TrackInfo::kTitle).setToggleState(true, juce::sendNotification);
    Ok();
    EXPECT_EQ(SongText(0, TrackInfo::kTitle), "");
    EXPECT_EQ(SongText(1, TrackInfo::kTitle), "");
    EXPECT_EQ(SongText(2, TrackInfo::kArtist), "Band");
}

// A date or time shows only when all its parts agree.
TEST_F(InfoEditor, DateAndTimeShowOnlyWhenWhole)
{
    Named({"one", "two"});
    // Only the month differs (01 and 02), so year, month and day all stay empty, while hour,
    // minute and second agree and show as the first song stores them.
    const struct
    {
        int field;
        const char* first;
        const char* second;
    } values[] = {{TrackInfo::kYear, "2009", "2009"}, {TrackInfo::kMonth, "01", "02"},
                  {TrackInfo::kDay, "05", "05"},      {TrackInfo::kHour, "10", "10"},
                  {TrackInfo::kMinute, "20", "20"},   {TrackInfo::kSecond, "30", "30"}};
    for (const auto& v : values)
    {
        Set(0, v.field, v.first);
        Set(1, v.field, v.second);
    }
    Open();
    for (int field : {TrackInfo::kYear, TrackInfo::kMonth, TrackInfo::kDay})
        EXPECT_EQ(Field(field).getText(), "") << field;
    EXPECT_EQ(Field(TrackInfo::kHour).getText(), SongText(0, TrackInfo::kHour));
    EXPECT_EQ(Field(TrackInfo::kSecond).getText(), SongText(0, TrackInfo::kSecond));

    // Typed text takes the song model's form and ticks the box.
    Type(TrackInfo::kYear, "2010");
    EXPECT_TRUE(Toggle(TrackInfo::kYear).getToggleState());
    // Text set with a notification goes through the song model's conversion; here "x7y" must read
    // exactly as a TrackInfo would store it, with no x or y left.
    Field(TrackInfo::kMonth).setText("x7y", juce::sendNotification);
    Tavrel::TrackInfo model;
    model.setTextField("x7y", TrackInfo::kMonth, false);
    EXPECT_EQ(Field(TrackInfo::kMonth).getText(), model.getTextField(TrackInfo::kMonth));
    EXPECT_FALSE(Field(TrackInfo::kMonth).getText().containsAnyOf("xy"));
}

// Real typing into the artist field ticks ARTIST; the separator drops digits.
TEST_F(InfoEditor, TypingTicksAndTheSeparatorDropsDigits)
{
    Named({"one", "two"});
    Open();
    // A real click opens the artist editor; typing and Return go through the window as real key
    // events.
    ASSERT_TRUE(xinput::click(Field(TrackInfo::kArtist), {20, 11}));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return Field(TrackInfo::kArtist).getOpenEditor() != nullptr; }, 5));
    ASSERT_TRUE(xinput::type(*window, "Band"));
    ASSERT_TRUE(xinput::key(*window, "Return"));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return Toggle(TrackInfo::kArtist).getToggleState(); }, 5));
    EXPECT_EQ(Field(TrackInfo::kArtist).getText(), "Band");
    // Only the typed field gets ticked.
    EXPECT_FALSE(Toggle(TrackInfo::kTitle).getToggleState());

    // The separator field keeps non-digits only: "a1b2c" becomes "abc", and the editor is closed
    // afterwards.
    sheet->getSeparatorField().showEditor();
    sheet->getSeparatorField().getOpenEditor()->setText("a1b2c", true);
    sheet->getSeparatorField().hideEditor(false);
    EXPECT_EQ(sheet->getSeparatorField().getText(), "abc");
    EXPECT_EQ(sheet->getSeparatorField().getOpenEditor(), nullptr);
}

// Index options on one name.
TEST(InfoEditorIndex, Rules)
{
    // The cases show the rules. Insert puts position + 1 before the name, zero-padded to as many
    // digits as count has: position 9 of 10 gives "10", position 2 of 9 gives "3", and of 100
    // gives "001". Remove drops leading digits plus the separator: "01_Song" becomes "Song", while
    // "01-Song" and "2009 Song" are kept because no "_" follows their digits. An empty separator
    // drops just the digits ("12 Song" becomes " Song", "123" becomes empty). With neither flag
    // set, the name is unchanged.
    const struct
    {
        const char* text;
        bool remove, insert;
        const char* separator;
        int position, count;
        const char* result;
    } cases[] = {
        {"Song", false, true, "_", 0, 10, "01_Song"},
        {"Song", false, true, "_", 9, 10, "10_Song"},
        {"Song", false, true, "_", 2, 12, "03_Song"},
        {"Song", false, true, "_", 2, 9, "3_Song"},
        {"Song", false, true, "", 0, 100, "001Song"},
        {"01_Song", true, false, "_", 0, 10, "Song"},
        {"2009 Song", true, false, "_", 0, 10, "2009 Song"},
        {"12 Song", true, false, "", 0, 10, " Song"},
        {"_Song", true, false, "_", 0, 10, "Song"},
        {"123", true, false, "_", 0, 10, "123"},
        {"123", true, false, "", 0, 10, ""},
        {"01-Song", true, false, "_", 0, 10, "01-Song"},
        {"Song", false, false, "_", 0, 10, "Song"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InfoEditorSheet::applyIndexOptions(c.text, c.remove, c.insert, c.separator, c.position, c.count),
                  juce::String(c.result))
            << c.text << " remove " << c.remove << " insert " << c.insert;
}

// Ten songs numbered and unnumbered again; one undo puts back every field,
// name and picture and selects the edited songs.
TEST_F(InfoEditor, CommitIsOneUndoStep)
{
    Songs(10);
    const juce::File picture = Picture("cover.png", 40, 30);
    for (int row = 0; row < 10; ++row)
        Set(row, TrackInfo::kTitle, "T" + juce::String(row));
    const juce::StringArray before = Names();
    // All ten songs are selected, so count 10 gives two-digit numbers.
    host->SelectRange(10, 0, 0);
    Open();
    Click(sheet->getInsertToggle());
    // Set without notification; the insert toggle is already on.
    sheet->getSeparatorField().setText("_", juce::dontSendNotification);
    Type(TrackInfo::kAlbum, "Live");
    // Setting an image ticks the picture toggle on its own.
    sheet->getPictureView().setImageFile(picture, true);
    EXPECT_TRUE(sheet->getPictureToggle().getToggleState());
    PicturesSettled();
    Ok();
    // "01_Song 1" to "10_Song 10": the numbers run from position 0, padded to two digits for count
    // 10.
    EXPECT_EQ(Names()[0], "01_Song 1");
    EXPECT_EQ(Names()[9], "10_Song 10");
    for (int row = 0; row < 10; ++row)
    {
        EXPECT_EQ(SongText(row, TrackInfo::kAlbum), "Live");
        EXPECT_EQ(host->GetTrack(row)->getPicturePath(), picture.getFullPathName());
    }
    EXPECT_EQ(commands->getNumTransactions(), 1);
    EXPECT_EQ(commands->getUndoText(), Text("Menu_Item_Undo") + " : Batch Edit Metadata");

    // The selection is changed before undo so that the undo visibly restores the ten edited songs.
    host->SelectRange(1, 4, 0);
    ASSERT_TRUE(commands->undo());
    EXPECT_EQ(Names(), before);
    for (int row = 0; row < 10; ++row)
    {
        EXPECT_EQ(SongText(row, TrackInfo::kAlbum), "");
        EXPECT_EQ(host->GetTrack(row)->getPicturePath(), "");
    }
    EXPECT_EQ(host->GetSelection().size(), 10) << "the edited songs are selected again";
    ASSERT_TRUE(commands->redo());
    EXPECT_EQ(Names()[0], "01_Song 1");

    host->SelectRange(10, 0, 0);
    Open();
    // The sheet opens with insert and remove off; each click on one turns the other off.
    Click(sheet->getRemoveToggle());
    EXPECT_FALSE(sheet->getInsertToggle().getToggleState()) << "the opening switched both off";
    Click(sheet->getInsertToggle());
    EXPECT_FALSE(sheet->getRemoveToggle().getToggleState()) << "insert and remove exclude each other";
    Click(sheet->getRemoveToggle());
    EXPECT_FALSE(sheet->getInsertToggle().getToggleState());
    // The separator typed before is still there on this opening.
    EXPECT_EQ(sheet->getSeparatorField().getText(), "_") << "the separator is kept between uses";
    Ok();
    // Removing the "NN_" prefixes brings back the names from before numbering.
    EXPECT_EQ(Names(), before);
}

// Songs with different pictures: the view says so and the toggle is off
// until a picture is dropped on it; OK gives all songs that picture. An
// unreadable picture is written only when ticked.
TEST_F(InfoEditor, DifferentPictures)
{
    Named({"one", "two"});
    host->GetTrack(0)->setPicturePath(Picture("a.png", 40, 30).getFullPathName());
    host->GetTrack(1)->setPicturePath(Picture("b.png", 40, 30).getFullPathName());
    Open();
    // The two songs have different pictures, so the view shows a message and no file, and the
    // toggle is disabled.
    EXPECT_EQ(sheet->getPictureView().getMessageLabel().getText(), "Multiple pictures attached");
    EXPECT_TRUE(sheet->getPictureView().getMessageLabel().isVisible());
    EXPECT_FALSE(sheet->getPictureToggle().isEnabled());
    EXPECT_EQ(sheet->getPictureView().getImageFile(), "");

    const juce::File dropped = Picture("dropped.png", 50, 50, juce::Colours::green);
    ASSERT_TRUE(sheet->getPictureView().isInterestedInFileDrag({dropped.getFullPathName()}));
    // A drop enables the toggle and ticks it, so OK gives both songs the dropped picture.
    sheet->getPictureView().filesDropped({dropped.getFullPathName()}, 10, 10);
    EXPECT_TRUE(sheet->getPictureToggle().isEnabled());
    EXPECT_TRUE(sheet->getPictureToggle().getToggleState());
    PicturesSettled();
    Ok();
    EXPECT_EQ(host->GetTrack(0)->getPicturePath(), dropped.getFullPathName());
    EXPECT_EQ(host->GetTrack(1)->getPicturePath(), dropped.getFullPathName());

    // A cancelled chooser changes nothing.
    Open();
    EXPECT_TRUE(sheet->getPictureToggle().isEnabled());
    // An empty File answers the chooser as cancelled: the toggle is unticked and the view keeps
    // the current picture.
    ChooserAnswers(juce::File());
    Click(sheet->getPictureView().getPictureButton());
    EXPECT_FALSE(sheet->getPictureToggle().getToggleState());
    EXPECT_EQ(sheet->getPictureView().getImageFile(), dropped.getFullPathName());

    // An unreadable picture: shown as such, written only when ticked.
    const juce::File bad(juce::String(folder.file("x.png").string()));
    // A file that is not an image is chosen; the view reports it as unreadable.
    ASSERT_TRUE(bad.replaceWithText("not a picture"));
    ChooserAnswers(bad);
    Click(sheet->getPictureView().getPictureButton());
    PicturesSettled();
    EXPECT_EQ(sheet->getPictureView().getMessageLabel().getText(), "Cannot read the attached picture");
    // Unticked, OK leaves the songs' pictures alone.
    sheet->getPictureToggle().setToggleState(false, juce::sendNotification);
    Ok();
    EXPECT_EQ(host->GetTrack(0)->getPicturePath(), dropped.getFullPathName());
    Open();
    ChooserAnswers(bad);
    // Chosen again through the placeholder button and left ticked, the unreadable file's path is
    // written as it is.
    Click(sheet->getPictureView().getPlaceholderButton());
    PicturesSettled();
    Ok();
    EXPECT_EQ(host->GetTrack(1)->getPicturePath(), bad.getFullPathName());
}

// Ctrl+Shift+I and Escape are the sheet's keys only while it is open.
TEST_F(InfoEditor, KeysOnlyWhileOpen)
{
    Named({"one"});
    // Focus first, so the key presses below reach the window.
    ASSERT_TRUE(xinput::focusWindow(*window));
    // While the sheet is closed, the key does nothing: no step is made.
    ASSERT_TRUE(xinput::key(*window, "ctrl+shift+i"));
    qm::test::PumpPosted();
    EXPECT_EQ(commands->getNumTransactions(), 0);
    Open();
    Type(TrackInfo::kGenre, "Jazz");
    ASSERT_TRUE(xinput::key(*window, "ctrl+shift+i"));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
    EXPECT_EQ(SongText(0, TrackInfo::kGenre), "Jazz");
    EXPECT_EQ(commands->getNumTransactions(), 1);

    Open();
    Type(TrackInfo::kGenre, "Rock");
    // Escape discards the typed "Rock" and adds no step.
    ASSERT_TRUE(xinput::key(*window, "Escape"));
    ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
    EXPECT_EQ(SongText(0, TrackInfo::kGenre), "Jazz");
    EXPECT_EQ(commands->getNumTransactions(), 1);
    // After closing, neither shortcut stays registered on the sheet's buttons.
    EXPECT_FALSE(sheet->getOkButton().isRegisteredForShortcut(
        juce::KeyPress('i', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(sheet->getCancelButton().isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
}

// A Japanese artist pasted into a field is drawn in the Japanese face.
TEST_F(InfoEditor, JapaneseTextInTheJapaneseFace)
{
    Named({"one"});
    Open();
    const juce::String artist = juce::String::fromUTF8("山田太郎");
    Field(TrackInfo::kArtist).showEditor();
    // Inserted at the caret as a paste would, then committed.
    Field(TrackInfo::kArtist).getOpenEditor()->insertTextAtCaret(artist);
    Field(TrackInfo::kArtist).hideEditor(false);
    ASSERT_EQ(Field(TrackInfo::kArtist).getText(), artist);
    LabelWithInlineEditor& field = Field(TrackInfo::kArtist);
    const juce::Image drawn = field.createComponentSnapshot(field.getLocalBounds(), true, 1.0f);

    // A reference label with the field's size, colours and font, set to the Japanese face, must
    // draw the same pixels exactly.
    juce::Label expected("expected", artist);
    expected.setSize(field.getWidth(), field.getHeight());
    for (int id : {juce::Label::backgroundColourId, juce::Label::outlineColourId, juce::Label::textColourId})
        expected.setColour(id, field.findColour(id));
    juce::Font font = field.getFont();
    font.setTypefaceName(CTVLookAndFeel::kJapaneseFace);
    expected.setFont(font);
    const juce::Image reference = expected.createComponentSnapshot(expected.getLocalBounds(), true, 1.0f);
    // Counts every pixel that differs; one is enough to fail.
    int differing = 0;
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            differing += drawn.getPixelAt(x, y) != reference.getPixelAt(x, y);
    EXPECT_EQ(differing, 0);
}

// Pictures of the sheet in both languages, kept as test artefacts:
//   QM_RENDER_DIR=/tmp/renders tests/support/own-display.sh
//     build/asan/tests/test_ui_gui --gtest_filter='InfoEditorLooks*'
TEST(InfoEditorLooks, Pictures)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        // A local subclass so one test can build the fixture once per locale; the using lines make
        // its protected helpers callable from the test.
        struct Scene final : public InfoEditor
        {
            explicit Scene(const char* l)
                : InfoEditor(l)
            {
            }
            void TestBody() override {}
            void Keep(const std::string& name)
            {
                // The sheet has slid in (Open) and nothing slides out.
                ASSERT_TRUE(qm::test::PumpUntilAnimationsEnd());
                const std::string full = name + (language.isJapanese() ? "-ja" : "-en");
                // The snapshot helper both files the picture under the fixture's name and returns
                // it for KeepRender.
                const juce::Image image = qm::test::screenshots::snapshot(main, "InfoEditorLooks", full);
                qm::test::KeepRender(image, full);
            }
            void Close()
            {
                Click(sheet->getCancelButton());
                ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet->getState() == CBfcSheet::kClosed; }, 5));
            }
            using InfoEditor::host;
            using InfoEditor::Named;
            using InfoEditor::Open;
            using InfoEditor::Picture;
            using InfoEditor::Set;
        } scene(locale);
        // The first picture has both songs with the same title, artist, date and time.
        scene.Named({"one", "two"});
        const juce::String artist = locale == qm::test::LanguageSwitch::kJapanese ? juce::String::fromUTF8("山田太郎")
                                                                                  : juce::String("The Band");
        for (int row = 0; row < 2; ++row)
        {
            scene.Set(row, TrackInfo::kTitle, "Same Title");
            scene.Set(row, TrackInfo::kArtist, artist);
            scene.Set(row, TrackInfo::kYear, "2009");
            scene.Set(row, TrackInfo::kMonth, "1");
            scene.Set(row, TrackInfo::kDay, "5");
            scene.Set(row, TrackInfo::kHour, "9");
            scene.Set(row, TrackInfo::kMinute, "30");
            scene.Set(row, TrackInfo::kSecond, "0");
        }
        scene.Open();
        scene.Keep("equal-values");
        scene.Close();

        // The second has the title and month differing, with a different picture on each song.
        scene.Set(1, TrackInfo::kTitle, "Another Title");
        scene.Set(1, TrackInfo::kMonth, "2");
        scene.host->GetTrack(0)->setPicturePath(scene.Picture("a.png", 40, 30).getFullPathName());
        scene.host->GetTrack(1)->setPicturePath(scene.Picture("b.png", 40, 30).getFullPathName());
        scene.Open();
        scene.Keep("mixed-values");
        scene.Close();

        // The third gives both songs the same cover, so the view shows the picture itself.
        const juce::File cover = scene.Picture("cover.jpg", 300, 200, juce::Colours::darkorange);
        scene.host->GetTrack(0)->setPicturePath(cover.getFullPathName());
        scene.host->GetTrack(1)->setPicturePath(cover.getFullPathName());
        scene.Open();
        scene.Keep("with-picture");
        scene.Close();
    }
}
} // namespace
