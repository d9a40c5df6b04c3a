/*
 * Checks that song names in the song list draw in the right face, and saves pictures of the whole
 * panel in English and in Japanese. SongListScene builds the fixture inside a plain TEST for a
 * chosen locale, so one test can build the panel once per language. Reference draws a plain
 * juce::Label that copies a row label's text, bounds, justification, border and text colour in a
 * named face, and the tests compare each real label's snapshot with it pixel by pixel.
 */
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "tests/support/Waits.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/songlist/SongListFixture.h"

using qm::test::LanguageSwitch;
using qm::test::RowSet;

namespace
{
// The bytes are passed through CharPointer_UTF8 so that juce::String decodes them as UTF-8,
// whatever the source file's encoding.
const juce::String kJapaneseName =
    juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\xad\x8c");

// The panel in one language, made inside a test.
struct SongListScene final : public qm::test::SongListFixture
{
    // The locale goes to the fixture, which builds the panel in that interface language.
    explicit SongListScene(const char* locale)
        : qm::test::SongListFixture(locale)
    {
    }
    // testing::Test declares TestBody as pure virtual, so this empty override is what lets the
    // scene be constructed outside TEST_F. The using lines make the fixture's protected members
    // public for the tests below.
    void TestBody() override {}
    using SongListFixture::AddSong;
    using SongListFixture::folder;
    using SongListFixture::host;
    using SongListFixture::panel;
    using SongListFixture::Row;
    using SongListFixture::ShowPanel;
};

// The label drawn plainly in a face, as a reference.
juce::Image Reference(const LabelWithInlineEditor& label, const char* face)
{
    // JUCE's default look-and-feel paints the copy, so the reference shows only the chosen face
    // and none of the panel's own drawing.
    juce::LookAndFeel_V2 plain;
    juce::Label copy("Label", label.getText());
    copy.setLookAndFeel(&plain);
    copy.setBounds(label.getLocalBounds());
    copy.setFont(juce::Font(face, label.getFont().getHeight(), juce::Font::plain));
    copy.setJustificationType(label.getJustificationType());
    copy.setBorderSize(label.getBorderSize());
    copy.setColour(juce::Label::textColourId, label.findColour(juce::Label::textColourId));
    // A transparent background and outline leave only the text pixels to compare against the real
    // label.
    copy.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    copy.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    juce::Image image = copy.createComponentSnapshot(copy.getLocalBounds(), true, 1.0f);
    // The look-and-feel is detached while `plain` still exists, since the label keeps a pointer to
    // it.
    copy.setLookAndFeel(nullptr);
    return image;
}

// A Japanese song name in the English interface draws in the Japanese face,
// in its row and its editor; a Latin name stays in the Latin face.
TEST(SongListLooks, JapaneseNamesInTheEnglishInterface)
{
    juce::ScopedJuceInitialiser_GUI framework;
    SongListScene scene(LanguageSwitch::kEnglish);
    scene.AddSong("a.wav", 0.1);
    scene.host->tracks.back()->setTextField(kJapaneseName, Tavrel::TrackInfo::kSongName, false);
    scene.AddSong("b.wav", 0.1);
    scene.host->tracks.back()->setTextField("Latin name", Tavrel::TrackInfo::kSongName, false);
    // The name index is rebuilt after the names are set directly on the tracks, before the panel
    // shows them.
    scene.host->RebuildNameIndex();
    scene.ShowPanel();

    LabelWithInlineEditor& japanese = scene.Row(0)->getLabel(CTVListItem::kNameLabel);
    const juce::Image drawn = japanese.createComponentSnapshot(japanese.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(qm::test::SamePicture(drawn, Reference(japanese, CTVLookAndFeel::kJapaneseFace)));
    // A match with the Latin-face reference too would mean the comparison cannot tell the two
    // faces apart.
    EXPECT_FALSE(qm::test::SamePicture(drawn, Reference(japanese, CTVLookAndFeel::kLatinFace))) << "boxes";
    LabelWithInlineEditor& latin = scene.Row(1)->getLabel(CTVListItem::kNameLabel);
    EXPECT_TRUE(qm::test::SamePicture(latin.createComponentSnapshot(latin.getLocalBounds(), true, 1.0f),
                                      Reference(latin, CTVLookAndFeel::kLatinFace)));

    scene.Row(0)->editName();
    // Posted messages are handled before the editor is looked for.
    qm::test::PumpPosted();
    ASSERT_NE(japanese.getCurrentTextEditor(), nullptr);
    EXPECT_EQ(japanese.getCurrentTextEditor()->getFont().getTypefaceName(), CTVLookAndFeel::kJapaneseFace);
    // Passing true discards the editor's contents, so no rename is committed.
    japanese.hideEditor(true);
    scene.Row(1)->editName();
    qm::test::PumpPosted();
    EXPECT_EQ(latin.getCurrentTextEditor()->getFont().getTypefaceName(), CTVLookAndFeel::kLatinFace);
    latin.hideEditor(true);
}

// The panel with 30 songs in both languages, kept for the developer to look
// at: Latin and Japanese names, a missing file in red, the current song with
// the speaker, a selection of three and a name being edited.
TEST(SongListLooks, PanelPictures)
{
    juce::ScopedJuceInitialiser_GUI framework;
    for (const char* locale : {LanguageSwitch::kEnglish, LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        SongListScene scene(locale);
        for (int i = 0; i < 30; ++i)
        {
            // This gives a mix of formats. Every third song is at 48000 Hz and every fourth is
            // mono, so song 0 is 48000 Hz mono and song 1 is 44100 Hz stereo.
            scene.AddSong("s" + std::to_string(i) + ".wav", 0.1, i % 3 == 0 ? 48000 : 44100, i % 4 == 0 ? 1 : 2);
            // Even rows get Latin names and odd rows get Japanese ones, numbered from 1.
            const juce::String name =
                i % 2 == 0 ? "Song number " + juce::String(i + 1) : kJapaneseName + " " + juce::String(i + 1);
            scene.host->tracks.back()->setTextField(name, Tavrel::TrackInfo::kSongName, false);
        }
        // Row 0 is given an hour-long length.
        scene.host->tracks[0]->lengthMinutes = 62;
        scene.host->RebuildNameIndex();
        // Deleting song 4's file leaves that row unreadable, which is the red row in the picture.
        std::filesystem::remove(scene.folder.file("s4.wav"));
        EXPECT_FALSE(scene.host->tracks[4]->isReadable());
        scene.ShowPanel(480);
        ASSERT_TRUE(scene.host->SetCurrentTrack(1, true, false));
        scene.host->SetSelection(RowSet({1, 2, 3}), 0);
        qm::test::PumpPosted();
        scene.Row(5)->editName();
        qm::test::PumpPosted();
        const juce::Image image = qm::test::screenshots::snapshot(*scene.panel, "SongListLooks", "panel");
        ASSERT_TRUE(image.isValid());
        // Probes: the selected rows are lighter than the others.
        CTVListBox& list = scene.panel->getListBox();
        // The probe points are given relative to the list's position in the panel. The first is 12
        // px into row 2, which is selected, and the second is 12 px into row 6, which is not.
        const juce::Point<int> selected =
            list.getBounds().getTopLeft().translated(225, 2 * CTVListBox::kRowHeight + 12);
        const juce::Point<int> other = list.getBounds().getTopLeft().translated(225, 6 * CTVListBox::kRowHeight + 12);
        EXPECT_GT(image.getPixelAt(selected.x, selected.y).getBrightness(),
                  image.getPixelAt(other.x, other.y).getBrightness());
        qm::test::KeepRender(image, juce::String("song-list-panel-") + (scene.language.isJapanese() ? "ja" : "en"));
    }
}
} // namespace
