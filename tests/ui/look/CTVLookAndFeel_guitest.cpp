/*
 * Tests of the look-and-feel singleton. They cover the faces it picks for each font kind and
 * language, its menu key text compared with the shortcut list's, framework texts taken from the
 * string table, combo-box fonts sized to their owner, and drawing of its widgets and of the user's
 * text. Every test builds a LookAndFeelScope, which loads a string table for one language and then
 * takes the singleton. The scope's destructor releases the singleton and clears the framework's
 * translations, so the next scope starts from its own table. Tests that measure or render glyphs
 * start the GUI framework themselves.
 */
#include <gtest/gtest.h>

#include "app/core/TextFormatting.h"
#include "platform/fonts/FaceCoverage.h"
#include "tests/app/TestResources.h"
#include "ui/look/CTVLookAndFeel.h"

namespace
{
using qm::test::TestResources;

// Builds a table with only the keys these tests read; the language name, the open text and the
// space key's name differ per language, while the no-recent-files text is the same in both.
TestResources::File Table(const std::string& language)
{
    // Only the exact code "ja" picks the Japanese values; any other code gets the English ones.
    const bool ja = language == "ja";
    return TestResources::StringTable(
        {{"Common_Language", language},
         {"Common_LanguageName", ja ? "Japanese" : "English"},
         {"Juce_Open", ja ? "\xe9\x96\x8b\xe3\x81\x8f" : "Open it"},
         {"Juce_NoRecentlySelectedFiles", "(none yet)"},
         {"Menu_Key_Space", ja ? "\xe3\x82\xb9\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb9" : "Space"}},
        language);
}

// Holds the look-and-feel over a string table of the language, and removes
// its translations afterwards.
struct LookAndFeelScope
{
    // resources is declared before lookAndFeel, so the table is built before GetInstance runs,
    // because members initialise in declaration order.
    explicit LookAndFeelScope(const std::string& language)
        : resources({Table(language)}, language),
          lookAndFeel(CTVLookAndFeel::GetInstance())
    {
    }
    ~LookAndFeelScope()
    {
        // Released before the mappings are cleared; the next scope's GetInstance then works over
        // its own table.
        CTVLookAndFeel::Release();
        // Without this, a later scope of another language would still translate with this table's
        // texts.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }
    TestResources resources;
    CTVLookAndFeel* lookAndFeel;
};
} // namespace

TEST(CTVLookAndFeel, FontKindsFollowTheLanguage)
{
    struct Case
    {
        const char* language;
        int kind;
        const char* face;
    };
    // English maps every kind shown to the Latin face; Japanese maps kinds 1, 2 and 9 to the
    // Japanese face but keeps kinds 0 and 3 in the Latin face.
    const Case cases[] = {
        {"en", 0, CTVLookAndFeel::kLatinFace},    {"en", 1, CTVLookAndFeel::kLatinFace},
        {"en", 2, CTVLookAndFeel::kLatinFace},    {"en", 7, CTVLookAndFeel::kLatinFace},
        {"ja", 0, CTVLookAndFeel::kLatinFace},    {"ja", 1, CTVLookAndFeel::kJapaneseFace},
        {"ja", 2, CTVLookAndFeel::kJapaneseFace}, {"ja", 3, CTVLookAndFeel::kLatinFace},
        {"ja", 9, CTVLookAndFeel::kJapaneseFace},
    };
    for (const auto& c : cases)
    {
        LookAndFeelScope scope(c.language);
        ASSERT_NE(scope.lookAndFeel, nullptr);
        const auto font = scope.lookAndFeel->getFont(c.kind, 12.0f, juce::Font::plain);
        EXPECT_EQ(font.getTypefaceName(), c.face) << c.language << " kind " << c.kind;
        EXPECT_FLOAT_EQ(font.getHeight(), 12.0f);
        // The face is really installed, not replaced by a fallback.
        EXPECT_EQ(font.getTypefacePtr()->getName(), c.face) << c.language << " kind " << c.kind;
    }
}

// Latin names and digits are spaced by their letters' widths in both
// interfaces, as a proportional face spaces them: a fixed-pitch face gives
// "i" and "1" the width of "M" and "W".
TEST(CTVLookAndFeel, LatinTextIsSpacedProportionallyInBothInterfaces)
{
    juce::ScopedJuceInitialiser_GUI framework;
    // Twenty narrow characters against twenty wide ones of the same count, so only the letters'
    // widths differ.
    const juce::String narrow = "iiiiiiiiii1111111111";
    const juce::String wide = "MMMMMMMMMMWWWWWWWWWW";
    for (const char* language : {"en", "ja"})
    {
        LookAndFeelScope scope(language);
        for (const int kind : {1, 2})
        {
            const auto font = scope.lookAndFeel->getFont(kind, 15.0f, juce::Font::plain);
            // A fixed-pitch face gives both strings the same width, a ratio of 1.0, and fails the
            // 0.6 bound; a proportional face might measure, say, 50 against 200, which passes
            // because 50 < 120.
            EXPECT_LT(font.getStringWidthFloat(narrow), 0.6f * font.getStringWidthFloat(wide))
                << language << " kind " << kind << " (" << font.getTypefacePtr()->getName() << ")";
        }
    }
}

// A key has one name in the menus and in the list of shortcut keys: the
// menus' text of a key, as the framework writes it for a popup menu (a key
// without modifiers as "shortcut: 'F'"), is spelled as the list spells it.
TEST(CTVLookAndFeel, MenusSpellKeysAsTheShortcutList)
{
    struct Case
    {
        juce::KeyPress key;
        const char* english;
    };
    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::spaceKey), "Space"},
        {juce::KeyPress('f'), "F"},
        {juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0), "Ctrl + S"},
        {juce::KeyPress('e', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0),
         "Ctrl + Shift + E"},
        {juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0), "Alt + Space"},
        {juce::KeyPress(juce::KeyPress::deleteKey), "Del"},
        {juce::KeyPress(juce::KeyPress::F5Key), "F5"},
    };
    for (const char* language : {"en", "ja"})
    {
        LookAndFeelScope scope(language);
        for (const auto& c : cases)
        {
            const juce::String description = c.key.getTextDescription();
            // A one-character description such as "F" becomes "shortcut: 'F'", while "ctrl + S"
            // passes unchanged.
            const juce::String inMenu =
                description.length() == 1 ? "shortcut: '" + description + "'" : description; // the framework's
            // The list's spelling of the same key, e.g. "Ctrl + S" for the framework's "ctrl + S".
            const juce::String inList = describeKeyPress(description);
            // Checked in both languages, since the menu text must match the list whatever table is
            // loaded.
            EXPECT_EQ(CTVLookAndFeel::menuKeyText(inMenu), inList) << language << ": " << inMenu;
            // The exact English names are checked only under "en", because the Japanese table
            // names the space key differently.
            if (std::string(language) == "en")
            {
                EXPECT_EQ(inList, c.english);
            }
        }
    }
    // A description that lists several keys, comma-separated, yields only the first key's name.
    EXPECT_EQ(CTVLookAndFeel::menuKeyText("delete, backspace"), "Del") << "the list's first key alone";
}

TEST(CTVLookAndFeel, LetterSpacingKindsAndMenuFonts)
{
    LookAndFeelScope scope("en");
    auto& lookAndFeel = *scope.lookAndFeel;
    // Kind 3 adds no extra letter spacing, while kind 4 adds a kerning factor of 0.15.
    EXPECT_FLOAT_EQ(lookAndFeel.getFont(3, 10.0f, 0).getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ(lookAndFeel.getFont(4, 10.0f, 0).getExtraKerningFactor(), 0.15f);
    EXPECT_TRUE(lookAndFeel.getFont(0, 10.0f, juce::Font::bold).isBold());

    const auto menuFont = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ(menuFont.getTypefaceName(), CTVLookAndFeel::kLatinFace);
    // With a menu bar height of 20, for example, the popup menu font would be 14 high.
    EXPECT_FLOAT_EQ(menuFont.getHeight(), 0.7f * CTVLookAndFeel::kMenuBarHeight);

    juce::Label label("l", "text");
    label.setFont(juce::Font(17.0f));
    // Only the face changes; the label keeps the 17-pixel height it already had.
    lookAndFeel.setLabelFontKind(label, 2);
    EXPECT_EQ(label.getFont().getTypefaceName(), CTVLookAndFeel::kLatinFace);
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 17.0f);
}

TEST(CTVLookAndFeel, FrameworkTextsComeFromTheStringTable)
{
    {
        LookAndFeelScope scope("en");
        EXPECT_EQ(TRANS("Open"), "Open it");
        EXPECT_EQ(TRANS("(no recently selected files)"), "(none yet)");
        // A text the table lacks comes back as the framework's own words.
        EXPECT_EQ(TRANS("New Folder"), "New Folder") << "a text the table lacks stays the framework's, not a blank";
        // This text maps to the name of the user's home directory rather than to a fixed string.
        EXPECT_EQ(TRANS("Home folder"), juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFileName());
        EXPECT_EQ(TRANS("Choose a new directory"), "Choose a new directory");
        // Adds one mapping to the current table at run time; the following check shows earlier
        // mappings survive it.
        scope.lookAndFeel->setChooseDirectoryText("Pick a folder");
        EXPECT_EQ(TRANS("Choose a new directory"), "Pick a folder");
        EXPECT_EQ(TRANS("Open"), "Open it") << "earlier texts stay";
    }
    // The inner scope has ended and cleared its mappings, so this scope's Japanese table is the
    // only one loaded.
    LookAndFeelScope scope("ja");
    EXPECT_EQ(TRANS("Open"), juce::String::fromUTF8("\xe9\x96\x8b\xe3\x81\x8f"));
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Japanese");
}

TEST(ComboBoxLookAndFeel, FontFitsTheBoxAndFallsBackWhenItIsGone)
{
    LookAndFeelScope scope("en");
    auto box = std::make_unique<juce::ComboBox>();
    Tavrel::ComboBoxLookAndFeel boxLook(box.get());

    // Box height 14 gives 11.9, i.e. 0.85 × 14, but height 30 gives 15 rather than 25.5, so tall
    // boxes are held to 15.
    const std::pair<int, float> sizes[] = {{14, 11.9f}, {30, 15.0f}};
    for (const auto& [height, expected] : sizes)
    {
        box->setSize(100, height);
        EXPECT_NEAR(boxLook.getComboBoxFont(*box).getHeight(), expected, 1e-4f) << height;
        EXPECT_NEAR(boxLook.getPopupMenuFont().getHeight(), expected, 1e-4f) << height;
    }

    // With the owning box deleted, the popup font height falls back to the shared look-and-feel's
    // menu font height.
    box.reset();
    EXPECT_FLOAT_EQ(boxLook.getPopupMenuFont().getHeight(), scope.lookAndFeel->getPopupMenuFont().getHeight());

    juce::Label owner;
    owner.setSize(50, 10);
    // A label owner with kind 0: its height of 10 gives 8.5, the same 0.85 ratio, in the Latin
    // face.
    Tavrel::ComboBoxLookAndFeel kindLook(&owner, 0);
    EXPECT_NEAR(kindLook.getPopupMenuFont().getHeight(), 8.5f, 1e-4f);
    EXPECT_EQ(kindLook.getPopupMenuFont().getTypefaceName(), CTVLookAndFeel::kLatinFace);
}

TEST(CTVLookAndFeel, DrawsItsWidgetsWithoutFault)
{
    LookAndFeelScope scope("en");
    auto& lookAndFeel = *scope.lookAndFeel;
    // A transparent canvas; the calls below are checked only for completing, except the pressed
    // header column at the end.
    juce::Image canvas(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(canvas);

    juce::TextButton button("OK");
    button.setSize(80, 24);
    lookAndFeel.drawButtonText(g, button, false, false);
    juce::ToggleButton toggle("Option");
    toggle.setSize(120, 24);
    lookAndFeel.drawToggleButton(g, toggle, false, false);

    const juce::Colour textColour = juce::Colours::black;
    // The unhighlighted item gets an explicit black text colour, while the highlighted one gets
    // none.
    for (bool highlighted : {false, true})
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 150, 22}, false, true, highlighted, true, true, "Item", "Ctrl+A",
                                      nullptr, highlighted ? nullptr : &textColour);
    // An 8-pixel separator item with no text and no shortcut.
    lookAndFeel.drawPopupMenuItem(g, {0, 0, 150, 8}, true, true, false, false, false, {}, {}, nullptr, nullptr);

    for (auto icon : {juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                      juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::NoIcon})
    {
        juce::AlertWindow alert("t", "Message", icon);
        alert.setSize(200, 100);
        juce::TextLayout layout;
        juce::AttributedString text("Message");
        layout.createLayout(text, 100.0f);
        lookAndFeel.drawAlertBox(g, alert, {10, 10, 180, 60}, layout);
    }

    juce::TableHeaderComponent header;
    lookAndFeel.drawTableHeaderColumn(g, header, "Name", 1, 100, 20, true, false,
                                      juce::TableHeaderComponent::sortedForwards);
    // A pressed header column is filled with its own colour.
    juce::Image column(juce::Image::ARGB, 40, 20, true);
    juce::Graphics columnGraphics(column);
    // Pressed and with an empty name, drawn into its own 40×20 image so the centre pixel shows
    // only the fill.
    lookAndFeel.drawTableHeaderColumn(columnGraphics, header, {}, 1, 40, 20, false, true, 0);
    const auto pixel = column.getPixelAt(20, 10);
    // The red and blue checks allow a difference of 2 for rounding in the blended fill.
    EXPECT_EQ(pixel.getAlpha(), 0x88);
    EXPECT_NEAR(pixel.getRed(), 0x99, 2);
    EXPECT_NEAR(pixel.getBlue(), 0xDD, 2);
}

// The user's text in the English interface: a Japanese name draws the same
// pixels as in the Japanese face (not the Latin face's boxes); a Latin name
// stays in the Latin face. Labels, popup-menu items and the chooser of a
// font for a text agree.
TEST(CTVLookAndFeel, UsersTextDrawsInAFaceThatHasItsGlyphs)
{
    juce::ScopedJuceInitialiser_GUI framework;
    // Both faces must be present, or the pixel comparisons below would compare fallback faces.
    ASSERT_TRUE(qm::platform::isFaceInstalled(CTVLookAndFeel::kLatinFace))
        << "the font Liberation Sans is not installed (Debian package fonts-liberation)";
    ASSERT_TRUE(qm::platform::isFaceInstalled(CTVLookAndFeel::kJapaneseFace))
        << "the font IPAPGothic is not installed (Debian package fonts-ipafont-gothic)";
    LookAndFeelScope scope("en");
    // Set as the default for this test and cleared again at its end.
    juce::LookAndFeel::setDefaultLookAndFeel(scope.lookAndFeel);
    const juce::String japanese =
        juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\xad\x8c");
    // Renders black text on white in a 200×22 label with the given face and look; the look is
    // detached before the label goes.
    auto render = [&](const juce::String& text, const char* face, juce::LookAndFeel& look) {
        juce::Label label("Label", text);
        label.setLookAndFeel(&look);
        label.setFont(juce::Font(face, 15.0f, juce::Font::plain));
        label.setColour(juce::Label::textColourId, juce::Colours::black);
        label.setColour(juce::Label::backgroundColourId, juce::Colours::white);
        label.setSize(200, 22);
        const juce::Image image = label.createComponentSnapshot(label.getLocalBounds(), true, 1.0f);
        label.setLookAndFeel(nullptr);
        return image;
    };
    // A pixel-by-pixel comparison; it assumes equal sizes, which render always gives.
    auto same = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    // The framework's own look draws with exactly the face it is given, so it serves as the
    // reference.
    juce::LookAndFeel_V2 plain;
    const juce::Image drawn = render(japanese, CTVLookAndFeel::kLatinFace, *scope.lookAndFeel);
    EXPECT_TRUE(same(drawn, render(japanese, CTVLookAndFeel::kJapaneseFace, plain)));
    EXPECT_FALSE(same(drawn, render(japanese, CTVLookAndFeel::kLatinFace, plain))) << "the Latin face draws boxes";
    // A face the look does not use is drawn by it in the Latin face.
    EXPECT_TRUE(same(render("Song", "Arial", *scope.lookAndFeel), render("Song", CTVLookAndFeel::kLatinFace, plain)));

    const juce::Font latin(CTVLookAndFeel::kLatinFace, 14.0f, juce::Font::bold);
    // Text with any Japanese character moves to the Japanese face, keeping the bold style of the
    // font passed in.
    EXPECT_EQ(CTVLookAndFeel::fontForText("Song " + japanese, latin).getTypefaceName(), CTVLookAndFeel::kJapaneseFace);
    EXPECT_TRUE(CTVLookAndFeel::fontForText("Song " + japanese, latin).isBold());
    EXPECT_EQ(CTVLookAndFeel::fontForText(juce::CharPointer_UTF8("Caf\xc3\xa9"), latin).getTypefaceName(),
              CTVLookAndFeel::kLatinFace)
        << "accented Latin letters are in the Latin face";
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
