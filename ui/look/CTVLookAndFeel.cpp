/*
 * Provides the program's look-and-feel. It picks Latin or Japanese faces from the interface
 * language, installs translations of the framework's own texts, and redraws buttons, toggles,
 * tabs, table headers, menus, alert boxes and file-browser rows so that text lands in a face with
 * glyphs for it. fontForText is the shared switch: ASCII text keeps its font, and other text moves
 * to the Japanese face when the platform says the font's face lacks its characters. getFont maps
 * numbered font kinds to faces and size factors, and labels elsewhere reach it through
 * setLabelFontKind. ComboBoxLookAndFeel reuses the menu-item drawing with a font sized from a
 * watched component.
 */
#include "ui/look/CTVLookAndFeel.h"

#include "app/core/CBJXResource.h"
#include "app/core/TextFormatting.h"
#include "platform/fonts/FaceCoverage.h"

namespace
{
// The framework's English texts and the string-table keys of their
// translations.
struct FrameworkText
{
    const char* english;
    const char* key;
};
// Each entry becomes a mapping line of the translation text when the string table has a non-empty
// translation for its key.
constexpr FrameworkText kFrameworkTexts[] = {
    {"(no recently seleced files)", "Juce_NoRecentlySelectedFiles"},
    // The framework spells this text correctly now; both spellings are
    // mapped so that the translation is found.
    {"(no recently selected files)", "Juce_NoRecentlySelectedFiles"},
    {"Open", "Juce_Open"},
    {"Cancel", "Juce_Cancel"},
    {"Documents", "Juce_Documents"},
    {"Desktop", "Juce_Desktop"},
    {"file:", "Juce_File"},
    // The file browser's save button, the chooser's New Folder button, the
    // box it opens and its failure, and the tooltip of the button that goes
    // up a folder.
    {"Save", "Juce_Save"},
    {"New Folder", "Juce_NewFolder"},
    {"Please enter the name for the folder", "Juce_NewFolderPrompt"},
    {"Create Folder", "Juce_CreateFolder"},
    {"Couldn't create the folder!", "Juce_CannotCreateFolder"},
    {"Go up to parent directory", "Juce_GoUp"},
};

// Forms one mapping line of juce::LocalisedStrings text: both sides quoted, joined by " = " and
// ended by a newline.
juce::String translationLine(const juce::String& english, const juce::String& translated)
{
    return english.quoted() + " = " + translated.quoted() + "\n";
}

// At least one line is allowed, and text is squeezed to no less than 0.7 of its width before it is
// cut.
void drawFittedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                    juce::Justification justification, int maxLines)
{
    g.drawFittedText(text, area, justification, juce::jmax(1, maxLines), 0.7f);
}
} // namespace

CTVLookAndFeel::CTVLookAndFeel()
    : m_menuBarFont(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain),
      m_popupMenuFont(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain)
{
    // Only an exact "ja" turns on the Japanese faces.
    m_japanese = CBJXResource::GetString("Common_Language") == "ja";

    // The system's GUI face; Japanese texts need a face with Japanese glyphs.
    m_systemFaceName = m_japanese ? kJapaneseFace : kLatinFace;
    setDefaultSansSerifTypefaceName(m_systemFaceName);

    m_menuBarColour = juce::Colour(0xFFF0F0F0); // the button face of the system's colour scheme

    // The initialiser-list fonts are overwritten here, after the language and face name are set,
    // because getFont depends on both.
    m_menuBarFont = getFont(2, 0.7f * static_cast<float>(kMenuBarHeight), juce::Font::plain);
    m_popupMenuFont = m_menuBarFont;

    // Scrollbars are drawn by m_fallback, so these colours are taken from the same look-and-feel.
    setColour(juce::ScrollBar::backgroundColourId, m_fallback.findColour(juce::ScrollBar::backgroundColourId));
    setColour(juce::ScrollBar::thumbColourId, m_fallback.findColour(juce::ScrollBar::thumbColourId));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xFFADD8E6));

    // The header's language and countries lines precede the mappings, as the framework's
    // translation format expects.
    m_translations = "language: " + CBJXResource::GetString("Common_LanguageName") +
                     "\ncountries: " + CBJXResource::GetString("Common_Language") + "\n\n";
    // A text the table lacks stays the framework's, rather than a blank.
    for (const auto& text : kFrameworkTexts)
        if (const juce::String translated = CBJXResource::GetString(text.key); translated.isNotEmpty())
            m_translations += translationLine(text.english, translated);
    // Maps the framework's "Home folder" text to the name of the user's own home folder.
    m_translations +=
        translationLine("Home folder", juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFileName());
    // Installed at construction, so framework dialogs shown afterwards use these mappings.
    installTranslations();
}

CTVLookAndFeel::~CTVLookAndFeel() = default;

// The whole accumulated text is reinstalled each time; passing false to LocalisedStrings makes key
// matching case-sensitive.
void CTVLookAndFeel::installTranslations()
{
    // The framework deletes the mappings it replaces, under its own lock.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(m_translations, false));
}

// Appends rather than replaces, so each call adds another line for the same English text before
// reinstalling.
void CTVLookAndFeel::setChooseDirectoryText(const juce::String& text)
{
    m_translations += translationLine("Choose a new directory", text);
    installTranslations();
}

// Kind 0 is the Latin face at the given size. Kind 1 and unknown kinds use the system face scaled
// by m_sizeFactor1. Kind 2 uses the system face only for Japanese and otherwise the Latin face,
// scaled by m_sizeFactor2. Kinds 3 and 4 are the Latin face with extra kerning of 0 and 0.15.
juce::Font CTVLookAndFeel::getFont(int kind, float size, int styleFlags) const
{
    switch (kind)
    {
    case 0:
        return juce::Font(kLatinFace, size, styleFlags);
    case 2:
        return juce::Font(m_japanese ? m_systemFaceName : juce::String(kLatinFace), size * m_sizeFactor2, styleFlags);
    case 3:
    case 4: {
        juce::Font font(kLatinFace, size, styleFlags);
        font.setExtraKerningFactor(kind == 3 ? 0.0f : 0.15f);
        return font;
    }
    case 1:
    default:
        return juce::Font(m_systemFaceName, size * m_sizeFactor1, styleFlags);
    }
}

// Empty or all-ASCII text such as "Track 1" keeps the font. Other text keeps it too when the
// font's family is the Japanese face or the platform reports the family covers every character.
// Otherwise the font moves to the Japanese face with its size and style unchanged.
juce::Font CTVLookAndFeel::fontForText(const juce::String& text, const juce::Font& font)
{
    bool ascii = true;
    for (const juce::juce_wchar c : text)
        ascii = ascii && c < 0x80;
    if (ascii)
        return font;
    const juce::Typeface::Ptr typeface = font.getTypefacePtr();
    // The loaded typeface's name is preferred to the requested name when a typeface is available.
    const juce::String family = typeface != nullptr ? typeface->getName() : font.getTypefaceName();
    if (family.equalsIgnoreCase(kJapaneseFace))
        return font;
    std::u32string characters;
    characters.reserve(static_cast<size_t>(text.length()));
    for (const juce::juce_wchar c : text)
        characters.push_back(static_cast<char32_t>(c));
    if (qm::platform::faceCoversText(family.toStdString(), characters))
        return font;
    juce::Font fallback(font);
    fallback.setTypefaceName(kJapaneseFace);
    return fallback;
}

juce::String CTVLookAndFeel::menuKeyText(const juce::String& frameworkText)
{
    // The framework writes a key without modifiers as "shortcut: 'F'".
    return describeKeyPress(frameworkText.replace("shortcut: ", "")).trim();
}

// Requests for Arial go to the Latin face, with every other font setting kept.
juce::Typeface::Ptr CTVLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    if (font.getTypefaceName().equalsIgnoreCase("Arial"))
    {
        juce::Font latin(font);
        latin.setTypefaceName(kLatinFace);
        return juce::LookAndFeel_V2::getTypefaceForFont(latin);
    }
    return juce::LookAndFeel_V2::getTypefaceForFont(font);
}

// The face is chosen per label text, so a label whose text gains non-ASCII characters can switch
// face at its next paint.
juce::Font CTVLookAndFeel::getLabelFont(juce::Label& label)
{
    return fontForText(label.getText(), label.getFont());
}

void CTVLookAndFeel::drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File& file,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription,
                                        const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                        int itemIndex, juce::DirectoryContentsDisplayComponent& component)
{
    // The framework draws the row with the name in the default face, which
    // may have no glyphs for it: it draws all but the name, and the name is
    // drawn here where the framework would put it. Its date is always in
    // English: the date is written in the interface language's form.
    const juce::String time = fileTimeDescription.isEmpty()
                                  ? fileTimeDescription
                                  : formatDateTime(file.getLastModificationTime(), DateTimeStyle::FileList);
    // The name is passed empty, so the base class draws the icon, size and date but no name.
    juce::LookAndFeel_V2::drawFileBrowserRow(g, width, height, file, {}, icon, fileSizeDescription, time, isDirectory,
                                             isItemSelected, itemIndex, component);
    const auto colourId = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId;
    // Colours come from the list when it is a Component, else from this look-and-feel.
    if (auto* list = dynamic_cast<juce::Component*>(&component))
        g.setColour(list->findColour(colourId));
    else
        g.setColour(findColour(colourId));
    // The name's font is 0.7 of the row height and moves to the Japanese face only when needed.
    g.setFont(fontForText(filename, juce::Font(static_cast<float>(height) * 0.7f)));
    constexpr int left = 32;
    // For example, a 600-pixel file row ends the name at 420 and leaves the rest to the size and
    // date. Directories, and rows of at most 450 pixels, give the name everything from 32 to the
    // full width.
    const int right = width > 450 && !isDirectory ? juce::roundToInt(static_cast<float>(width) * 0.7f) : width;
    g.drawFittedText(filename, left, 0, right - left, height, juce::Justification::centredLeft, 1);
}

namespace
{
// Keeps a file chooser's file-name field in a face that has the characters
// of the name it shows. The browser puts a selected item's name into the
// field without telling the field's listeners, but tells its own listeners
// after every change of the selection and of the typed name. Held in the
// browser's properties, so it goes with the browser; by then the browser's
// listener list and field are gone, so it does not touch them then.
class FileNameFontKeeper final : public juce::ReferenceCountedObject, private juce::FileBrowserListener
{
public:
    static void keep(juce::FileBrowserComponent& browser, juce::TextEditor& field)
    {
        // A missing property, or one holding something other than a keeper, gives null.
        auto* keeper = dynamic_cast<FileNameFontKeeper*>(browser.getProperties()[kProperty].getObject());
        if (keeper == nullptr || &keeper->m_field != &field)
        {
            // A keeper of another field leaves the browser's listeners
            // before its property lets it go.
            if (keeper != nullptr)
                browser.removeListener(keeper);
            // Setting the property drops the browser's reference to any old keeper; from here the
            // properties own the new one.
            keeper = new FileNameFontKeeper(browser, field);
            browser.getProperties().set(kProperty, keeper);
        }
        // update runs at each layout as well as at each selection change.
        keeper->update();
    }

private:
    static constexpr const char* kProperty = "fileNameFontKeeper";

    // m_font is the field's font when the keeper is made, and stays the base for every later
    // choice.
    FileNameFontKeeper(juce::FileBrowserComponent& browser, juce::TextEditor& field)
        : m_field(field),
          m_font(field.getFont())
    {
        browser.addListener(this);
    }

    void update()
    {
        // From the field's own font each time, so that a Latin name after a
        // Japanese one is in the Latin face again.
        const juce::Font wanted = CTVLookAndFeel::fontForText(m_field.getText(), m_font);
        // The font is applied only when it differs, so an unchanged name causes no restyling.
        if (m_field.getFont() != wanted)
            m_field.applyFontToAllText(wanted);
    }

    void selectionChanged() override { update(); }
    // Only selectionChanged acts; the other callbacks do nothing.
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File&) override {}
    void browserRootChanged(const juce::File&) override {}

    juce::TextEditor& m_field;
    const juce::Font m_font;
};
} // namespace

void CTVLookAndFeel::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                                juce::DirectoryContentsDisplayComponent* fileList,
                                                juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                juce::TextEditor* fileNameField, juce::Button* goUpButton)
{
    juce::LookAndFeel_V2::layoutFileBrowserComponent(browser, fileList, preview, pathBox, fileNameField, goUpButton);
    // The first layout comes after the browser has put in the name it starts
    // with, and before it is shown.
    if (fileNameField != nullptr)
        FileNameFontKeeper::keep(browser, *fileNameField);
}

// The label keeps its current height. Its cached image is dropped so the next paint uses the new
// font, and only a visible label is repainted.
void CTVLookAndFeel::setLabelFontKind(juce::Label& label, int kind) const
{
    label.setFont(getFont(kind, label.getFont().getHeight(), juce::Font::plain));
    label.setCachedComponentImage(nullptr);
    if (label.isVisible())
        label.repaint();
}

juce::Font CTVLookAndFeel::getPopupMenuFont()
{
    return m_popupMenuFont;
}

juce::Font CTVLookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return m_menuBarFont;
}

int CTVLookAndFeel::getDefaultMenuBarHeight()
{
    return kMenuBarHeight;
}

// A transparent bar colour leaves the background unpainted.
void CTVLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    if (m_menuBarColour.isTransparent())
        return;
    g.setColour(m_menuBarColour);
    g.fillRect(0, 0, width, height);
}

// Scrollbar drawing goes to m_fallback, whose scrollbar colours the constructor copied.
void CTVLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& scrollbar, int width, int height,
                                         int buttonDirection, bool isScrollbarVertical, bool isMouseOverButton,
                                         bool isButtonDown)
{
    m_fallback.drawScrollbarButton(g, scrollbar, width, height, buttonDirection, isScrollbarVertical, isMouseOverButton,
                                   isButtonDown);
}

void CTVLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                   bool isMouseDown)
{
    m_fallback.drawScrollbar(g, scrollbar, x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize,
                             isMouseOver, isMouseDown);
}

// Draws the alert in the framework's layout: an icon shape at the top left with its symbol cut out
// of it, the text beside it, and an outline around the window.
void CTVLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                  juce::TextLayout& textLayout)
{
    g.fillAll(alert.findColour(juce::AlertWindow::backgroundColourId));

    constexpr int kIconWidth = 80;
    // An alert 150 high gets min(130, 170) = 130. With extra components or more than two buttons
    // and a text area 60 high, that drops to 110.
    int iconSize = juce::jmin(kIconWidth + 50, alert.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin(iconSize, textArea.getHeight() + 50);
    // The icon square starts a tenth of its size above and left of the window, so it is partly
    // clipped: a size of 130 places it at (-13, -13).
    const juce::Rectangle<int> iconRect(iconSize / -10, iconSize / -10, iconSize, iconSize);

    int iconSpaceUsed = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::juce_wchar symbol = '?';
        juce::uint32 colour = 0x2800AA00;
        // A warning is a rounded triangle; info and the default question are circles that differ
        // only in symbol and colour.
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            symbol = '!';
            colour = 0x33FF0000;
            icon.addTriangle(static_cast<float>(iconRect.getCentreX()), static_cast<float>(iconRect.getY()),
                             static_cast<float>(iconRect.getRight()), static_cast<float>(iconRect.getBottom()),
                             static_cast<float>(iconRect.getX()), static_cast<float>(iconRect.getBottom()));
            icon = icon.createPathWithRoundedCorners(5.0f);
        }
        else
        {
            if (type == juce::MessageBoxIconType::InfoIcon)
            {
                symbol = 'i';
                colour = 0x280000FF;
            }
            icon.addEllipse(iconRect.toFloat());
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText(getFont(0, static_cast<float>(iconRect.getHeight()) * 0.9f, juce::Font::bold),
                             juce::String::charToString(symbol), static_cast<float>(iconRect.getX()),
                             static_cast<float>(iconRect.getY()), static_cast<float>(iconRect.getWidth()),
                             static_cast<float>(iconRect.getHeight()), juce::Justification::centred, 1);
        glyphs.createPath(icon);
        // With even-odd filling, the symbol's outline is left unfilled inside the shape.
        icon.setUsingNonZeroWinding(false);
        g.setColour(juce::Colour(colour));
        g.fillPath(icon);
        iconSpaceUsed = kIconWidth;
    }

    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The window laid its text out in the plain fonts; a title or message
    // with characters the face lacks is laid out again in the face that has
    // them, as the window does it.
    const juce::Font titleFont = getAlertWindowTitleFont();
    const juce::Font messageFont = getAlertWindowMessageFont();
    const juce::Font titleDrawn = fontForText(alert.getName(), titleFont);
    // The message is read from the alert's properties under kAlertMessageProperty; without it,
    // only the title can be laid out again.
    const juce::String message = alert.getProperties()[kAlertMessageProperty].toString();
    const juce::Font messageDrawn = fontForText(message, messageFont);
    // Relaid only when the title or message needs another face; otherwise the window's own layout
    // is drawn.
    if (titleDrawn != titleFont || messageDrawn != messageFont)
    {
        juce::AttributedString text;
        text.append(alert.getName(), titleDrawn);
        if (message.isNotEmpty())
            text.append("\n\n" + message, messageDrawn);
        text.setColour(alert.findColour(juce::AlertWindow::textColourId));
        text.setJustification(type == juce::MessageBoxIconType::NoIcon ? juce::Justification::centredTop
                                                                       : juce::Justification::topLeft);
        juce::TextLayout relaid;
        // Uses the original layout's width, so lines break at the same width as before.
        relaid.createLayoutWithBalancedLineLengths(text, textLayout.getWidth());
        // The text area is trimmed by kIconWidth when an icon was drawn and by nothing otherwise.
        relaid.draw(g, textArea.withTrimmedLeft(iconSpaceUsed).toFloat());
    }
    else
        textLayout.draw(g, textArea.withTrimmedLeft(iconSpaceUsed).toFloat());
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(0, 0, alert.getWidth(), alert.getHeight());
}

void CTVLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Keeps the height of the framework's text-button font but uses the face of kind 2.
    const auto font = getFont(2, getTextButtonFont(button, button.getHeight()).getHeight(), juce::Font::plain);
    g.setFont(font);
    g.setColour(
        button.findColour(juce::TextButton::textColourOffId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth();
    const int h = button.getHeight();
    // A 96 by 24 button gives yIndent min(4, 7) = 4 and cornerSize 12. Each side's indent is the
    // smaller of 60 percent of the font height and 8, or 5 on a side connected to another button.
    const int yIndent = juce::jmin(4, juce::roundToInt(static_cast<float>(h) * 0.3f));
    const int cornerSize = juce::jmin(w, h) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    // Up to two lines fit between the indents.
    drawFittedText(g, button.getButtonText(), {leftIndent, yIndent, w - leftIndent - rightIndent, h - yIndent * 2},
                   juce::Justification::centred, 2);
}

void CTVLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                      bool isButtonDown)
{
    // While the button or a child has keyboard focus, the whole button is filled with the colour
    // registered under this id.
    constexpr int kFocusFillColourId = 0x1000206;
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(button.findColour(kFocusFillColourId));
        g.fillRect(button.getLocalBounds());
    }

    const int w = button.getWidth();
    const int h = button.getHeight();
    // A 24-pixel-high button gets a 20-pixel tick box at y 2 and text at min(14.4, 15) = 14.4.
    const int tick = juce::jmin(h - 4, 20);
    drawTickBox(g, button, 4.0f, static_cast<float>((h - tick) / 2), static_cast<float>(tick), static_cast<float>(tick),
                button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    g.setColour(
        button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(getFont(2, juce::jmin(static_cast<float>(h) * 0.6f, 15.0f), juce::Font::plain));
    // The text starts 5 pixels past the tick box and may wrap to ten lines.
    drawFittedText(g, button.getButtonText(), {tick + 5, 4, w - (tick + 5) - 2, h - 8},
                   juce::Justification::centredLeft, 10);
}

void CTVLookAndFeel::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    // For side tabs, width and height swap roles: depth runs across the bar and length along it.
    const bool sideways =
        orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    const int depth = sideways ? button.getWidth() : button.getHeight();
    const int length = sideways ? button.getHeight() : button.getWidth();

    auto font = getFont(2, static_cast<float>(depth) * 0.55f, juce::Font::plain);
    // The text is underlined while the tab has keyboard focus.
    font.setUnderline(button.hasKeyboardFocus(false));
    g.setFont(font);
    g.setColour(button.getTabBackgroundColour().contrasting());

    juce::Graphics::ScopedSaveState state(g);
    // Rotation plus translation maps the box (0, 0, length, depth) onto the button. Tabs on the
    // left turn a quarter back and shift down by the height; tabs on the right turn a quarter
    // forward and shift right by the width.
    if (orientation == juce::TabbedButtonBar::TabsAtLeft)
        g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                           .translated(0.0f, static_cast<float>(button.getHeight())));
    else if (orientation == juce::TabbedButtonBar::TabsAtRight)
        g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                           .translated(static_cast<float>(button.getWidth()), 0.0f));
    // More lines are allowed as depth grows: a 30-pixel tab allows two.
    drawFittedText(g, button.getButtonText().trim(), {0, 0, length, depth}, juce::Justification::centred,
                   juce::jmax(1, depth / 12));
}

void CTVLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                           const juce::String& columnName, int, int width, int height, bool isMouseOver,
                                           bool isMouseDown, int columnFlags)
{
    if (isMouseDown)
        g.fillAll(juce::Colour(0x8899AADD));
    else if (isMouseOver)
        g.fillAll(juce::Colour(0x5599AADD));

    int rightOfText = width - 4;
    // Sorted forwards draws an upward triangle and backwards a downward one, 8 pixels wide at the
    // right edge; the text then stops 12 pixels earlier.
    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        const float top = static_cast<float>(height) * 0.5f - 4.0f;
        const float right = static_cast<float>(width) - 4.0f;
        juce::Path triangle;
        if ((columnFlags & juce::TableHeaderComponent::sortedForwards) != 0)
            triangle.addTriangle(right - 8.0f, top + 8.0f, right, top + 8.0f, right - 4.0f, top);
        else
            triangle.addTriangle(right - 8.0f, top, right, top, right - 4.0f, top + 8.0f);
        g.setColour(juce::Colour(0x99000000));
        g.fillPath(triangle);
        rightOfText -= 12;
    }

    g.setColour(juce::Colour(0xFF000000));
    // The face is chosen per column name.
    const juce::Font font = fontForText(columnName, getFont(2, static_cast<float>(height) * 0.55f, juce::Font::plain));
    g.setFont(font);
    // Squeezed to no less than 0.7; a name that would still be cut (a
    // Japanese name in a column made for "Drive") is squeezed further rather
    // than shown as "D...".
    const int room = rightOfText - 4;
    const float textWidth = font.getStringWidthFloat(columnName);
    // With room 60 and a name 100 wide, 70 exceeds 60, so the scale is max(0.4, 59 / 100) = 0.59.
    // A name 80 wide gives 56 and keeps 0.7.
    const float scale = textWidth * 0.7f > static_cast<float>(room)
                            ? juce::jmax(0.4f, (static_cast<float>(room) - 1.0f) / textWidth)
                            : 0.7f;
    g.drawFittedText(columnName, {4, 0, room, height}, juce::Justification::centredLeft, 1, scale);
}

namespace
{
// The popup-menu item drawing shared by the program's look-and-feels.
void drawMenuItem(juce::LookAndFeel& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                  bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                  const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColourToUse,
                  juce::Font font)
{
    const int width = area.getWidth();
    const int height = area.getHeight();
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(area.getPosition());

    // A separator is two lines one pixel apart across the middle, with 5.5-pixel margins; nothing
    // else is drawn.
    if (isSeparator)
    {
        const float y = static_cast<float>(height / 2);
        g.setColour(juce::Colour(0x33000000));
        g.drawLine(5.5f, y, static_cast<float>(width) - 5.5f, y);
        g.setColour(juce::Colour(0x66FFFFFF));
        g.drawLine(5.5f, y + 1.0f, static_cast<float>(width) - 5.5f, y + 1.0f);
        return;
    }

    auto textColour =
        textColourToUse != nullptr ? *textColourToUse : lookAndFeel.findColour(juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        g.setColour(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(1, 1, width - 2, height - 2);
        textColour = lookAndFeel.findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // Inactive items use 30 percent of the text colour's alpha, highlighted or not.
    if (!isActive)
        textColour = textColour.withMultipliedAlpha(0.3f);
    g.setColour(textColour);

    // A 22-pixel item caps the font at about 16.9 and reserves a 27-pixel left border for the icon
    // or tick.
    const float maxFontHeight = static_cast<float>(height) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    const int leftBorder = height * 5 / 4;
    // An icon takes precedence over the tick.
    if (icon != nullptr)
    {
        icon->drawWithin(g, juce::Rectangle<int>(2, 1, leftBorder - 4, height - 2).toFloat(),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const int side = leftBorder - 4;
        const auto tick = lookAndFeel.getTickShape(1.0f);
        const auto square = juce::Rectangle<float>(2.0f, static_cast<float>((height - side) / 2),
                                                   static_cast<float>(side), static_cast<float>(side));
        g.fillPath(tick, tick.getTransformToScaleToFit(square, true));
    }

    int right = width - 4;
    if (hasSubMenu)
    {
        // The arrow is sized from the font, and the text area shrinks by the arrow's width plus 2.
        const float arrow = 0.6f * font.getHeight();
        const float x = static_cast<float>(width) - arrow - 4.0f;
        const float middle = static_cast<float>(height) * 0.5f;
        juce::Path triangle;
        triangle.addTriangle(x, middle - arrow * 0.5f, x, middle + arrow * 0.5f, x + arrow * 0.6f, middle);
        g.fillPath(triangle);
        right -= juce::roundToInt(arrow) + 2;
    }

    drawFittedText(g, text, {leftBorder, 0, right - leftBorder, height}, juce::Justification::centredLeft, 1);
    // Shortcut text is right-aligned over the same area in a font three quarters the size; an
    // empty result draws nothing.
    if (const juce::String keys = CTVLookAndFeel::menuKeyText(shortcutKeyText); keys.isNotEmpty())
    {
        auto smaller = font;
        smaller.setHeight(font.getHeight() * 0.75f);
        g.setFont(smaller);
        g.drawText(keys, leftBorder, 0, right - leftBorder - 3, height, juce::Justification::centredRight, true);
    }
}
} // namespace

void CTVLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The item's text picks the face, and the popup-menu font gives its size.
    drawMenuItem(*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText,
                 icon, textColour, fontForText(text, getPopupMenuFont()));
}

namespace Tavrel
{
// Watches a combo box and uses font kind 1.
ComboBoxLookAndFeel::ComboBoxLookAndFeel(juce::ComboBox* comboBox)
    : m_comboBox(comboBox),
      m_fontKind(1)
{
}

// Watches any component with the given font kind; ExportSheet passes kind 2 for its combo boxes
// and kind 1 for the folder field.
ComboBoxLookAndFeel::ComboBoxLookAndFeel(juce::Component* component, int fontKind)
    : m_component(component),
      m_fontKind(fontKind)
{
}

juce::Font ComboBoxLookAndFeel::fontFor(float boxHeight) const
{
    // A 24-pixel box gives min(20.4, 15) = 15; a 16-pixel box gives 13.6.
    const float size = juce::jmin(boxHeight * 0.85f, 15.0f);
    if (const auto* singleton = CTVLookAndFeel::GetStoredInstance())
        return singleton->getFont(m_fontKind, size, juce::Font::plain);
    // Without a stored CTVLookAndFeel, a plain font of that size is used.
    return juce::Font(size);
}

juce::Font ComboBoxLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The box's own height sets the size, and its current text picks the face.
    return CTVLookAndFeel::fontForText(box.getText(), fontFor(static_cast<float>(box.getHeight())));
}

// The size comes from the watched component if it yields one, then from the watched combo box.
// Failing both, the program look-and-feel's popup font is used, then the framework's.
juce::Font ComboBoxLookAndFeel::getPopupMenuFont()
{
    if (auto* component = m_component.getComponent())
        return fontFor(static_cast<float>(component->getHeight()));
    if (auto* box = m_comboBox.getComponent())
        return fontFor(static_cast<float>(box->getHeight()));
    if (auto* singleton = CTVLookAndFeel::GetStoredInstance())
        return singleton->getPopupMenuFont();
    return juce::LookAndFeel_V2::getPopupMenuFont();
}

void ComboBoxLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Items are drawn as in the program's menus, with the face chosen per item text.
    drawMenuItem(*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText,
                 icon, textColour, CTVLookAndFeel::fontForText(text, getPopupMenuFont()));
}
} // namespace Tavrel
