/*
 * Edits the tag fields, song name and picture of all selected songs at once. On opening it gathers
 * the host's selection and fills each field from the first song. It empties any field on which
 * another selected song differs, and clears the whole date or time when any one part differs;
 * every toggle starts off. Typing into a field normalises the text through a scratch TrackInfo and
 * ticks that field's toggle. OK turns each ticked field, the song-name options and a ticked
 * picture into undoable actions in one undo step opened by a selection action, then closes.
 * m_bindings ties each field to its toggle and TrackInfo field id and drives these loops.
 */
#include "ui/info/InfoEditorSheet.h"

#include "app/commands/CommandManager.h"
#include "app/commands/SongListActions.h"
#include "app/commands/ValueActions.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/widgets/LabelWithInlineEditor.h"

namespace Tavrel
{
namespace
{
// These are the characters allowed in date and time parts, and the characters removed from a
// separator.
constexpr const char* kDigits = "0123456789";
// The height is set before the style is applied, since setLabelFontKind keeps the label's current
// font height.
constexpr float kFontHeight = 15.0f;
// The look-and-feel's label styles.
constexpr int kDigitStyle = 0;
constexpr int kFieldStyle = 1;
constexpr int kCaptionStyle = 2;

// Without a stored CTVLookAndFeel the label keeps a plain font of kFontHeight.
void setFontKind(juce::Label& label, int kind)
{
    label.setFont(juce::Font(kFontHeight));
    if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        look->setLabelFontKind(label, kind);
}

// Relies on the ids kYear through kDay being consecutive; isTimePart relies on the same for kHour
// through kSecond.
bool isDatePart(int field)
{
    return field >= TrackInfo::kYear && field <= TrackInfo::kDay;
}

bool isTimePart(int field)
{
    return field >= TrackInfo::kHour && field <= TrackInfo::kSecond;
}
} // namespace

// Each toggle reports to the sheet and is added as a visible child before the pointer is handed
// back.
std::unique_ptr<juce::ToggleButton> InfoEditorSheet::makeToggle(const juce::String& text)
{
    auto toggle = std::make_unique<juce::ToggleButton>(text);
    toggle->addListener(this);
    addAndMakeVisible(*toggle);
    return toggle;
}

// Fields open their editor on a single or a double click and keep typed text when focus is lost,
// because the third setEditable argument is false. Each reports changes to labelTextChanged.
std::unique_ptr<LabelWithInlineEditor> InfoEditorSheet::makeField(int fontKind, bool centred)
{
    auto field = std::make_unique<LabelWithInlineEditor>("InfoField", juce::String());
    setFontKind(*field, fontKind);
    if (centred)
        field->setJustificationType(juce::Justification::centred);
    field->setEditable(true, true, false);
    field->setColour(juce::Label::backgroundColourId, juce::Colours::white);
    field->setColour(juce::Label::outlineColourId, juce::Colour(0xFFA9B0B9));
    field->setColour(juce::Label::textColourId, juce::Colours::black);
    field->addListener(this);
    addAndMakeVisible(*field);
    return field;
}

// Builds the dash and colon marks between date and time parts; they are neither editable nor
// listened to.
std::unique_ptr<juce::Label> InfoEditorSheet::makeDigitLabel(const juce::String& text)
{
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    setFontKind(*label, kDigitStyle);
    label->setJustificationType(juce::Justification::centred);
    addAndMakeVisible(*label);
    return label;
}

InfoEditorSheet::InfoEditorSheet()
    : m_scratch(std::make_unique<TrackInfo>())
{
    m_nameGroup = std::make_unique<juce::GroupComponent>("SongName", uiText("ChangeTarget_SongName"));
    addAndMakeVisible(*m_nameGroup);
    m_copyFromTitle = makeToggle(uiText("InfoEditor_CopyFromTitle"));
    m_indexCaption = std::make_unique<juce::Label>(juce::String(), uiText("InfoEditor_Index"));
    setFontKind(*m_indexCaption, kCaptionStyle);
    addAndMakeVisible(*m_indexCaption);
    m_insert = makeToggle(uiText("InfoEditor_Insert"));
    m_remove = makeToggle(uiText("InfoEditor_Remove"));
    m_separatorCaption = std::make_unique<juce::Label>(juce::String(), uiText("InfoEditor_Separator"));
    setFontKind(*m_separatorCaption, kCaptionStyle);
    addAndMakeVisible(*m_separatorCaption);
    m_separator = makeField(kFieldStyle, false);

    m_textGroup = std::make_unique<juce::GroupComponent>("TextInfo", uiText("InfoEditor_TextInfo"));
    addAndMakeVisible(*m_textGroup);
    m_titleToggle = makeToggle("TITLE");
    m_artistToggle = makeToggle("ARTIST");
    m_albumToggle = makeToggle("ALBUM");
    m_genreToggle = makeToggle("GENRE");
    m_locationToggle = makeToggle("LOCATION");
    m_dateToggle = makeToggle("REC DATE");
    m_timeToggle = makeToggle("REC TIME");
    m_title = makeField(kFieldStyle, false);
    m_artist = makeField(kFieldStyle, false);
    m_album = makeField(kFieldStyle, false);
    m_genre = makeField(kFieldStyle, false);
    m_location = makeField(kFieldStyle, false);
    m_year = makeField(kDigitStyle, true);
    m_yearMonthDash = makeDigitLabel("-");
    m_month = makeField(kDigitStyle, true);
    m_monthDayDash = makeDigitLabel("-");
    m_day = makeField(kDigitStyle, true);
    m_hour = makeField(kDigitStyle, true);
    m_hourMinuteColon = makeDigitLabel(":");
    m_minute = makeField(kDigitStyle, true);
    m_minuteSecondColon = makeDigitLabel(":");
    m_second = makeField(kDigitStyle, true);
    // The year accepts at most four digits and every other date or time part two, so a typed part
    // holds digits only.
    m_year->setInputRestrictions(4, kDigits);
    for (LabelWithInlineEditor* part : {m_month.get(), m_day.get(), m_hour.get(), m_minute.get(), m_second.get()})
        part->setInputRestrictions(2, kDigits);

    m_pictureToggle = makeToggle(uiText("ChangeTarget_AttachedPicture"));
    m_picture = std::make_unique<FileImageComponent>();
    m_picture->AddListener(this);
    addAndMakeVisible(*m_picture);
    m_cancel = std::make_unique<juce::TextButton>(uiText("Button_Cancel"));
    m_cancel->addListener(this);
    addAndMakeVisible(*m_cancel);
    m_ok = std::make_unique<juce::TextButton>(uiText("Button_Ok"));
    m_ok->addListener(this);
    addAndMakeVisible(*m_ok);

    // There is one entry per field. The three date parts share the date toggle and the three time
    // parts share the time toggle, so editing one part gets all three written by applyEdit.
    m_bindings = {
        {m_title.get(), m_titleToggle.get(), TrackInfo::kTitle},
        {m_artist.get(), m_artistToggle.get(), TrackInfo::kArtist},
        {m_album.get(), m_albumToggle.get(), TrackInfo::kAlbum},
        {m_genre.get(), m_genreToggle.get(), TrackInfo::kGenre},
        {m_location.get(), m_locationToggle.get(), TrackInfo::kLocation},
        {m_year.get(), m_dateToggle.get(), TrackInfo::kYear},
        {m_month.get(), m_dateToggle.get(), TrackInfo::kMonth},
        {m_day.get(), m_dateToggle.get(), TrackInfo::kDay},
        {m_hour.get(), m_timeToggle.get(), TrackInfo::kHour},
        {m_minute.get(), m_timeToggle.get(), TrackInfo::kMinute},
        {m_second.get(), m_timeToggle.get(), TrackInfo::kSecond},
    };
    setSize(kWidth, kHeight);
}

// The picture component drops the sheet as its listener before the sheet goes.
InfoEditorSheet::~InfoEditorSheet()
{
    m_picture->RemoveListener(this);
}

// An out-of-range index yields a default FieldBinding.
InfoEditorSheet::FieldBinding InfoEditorSheet::getBinding(int index) const
{
    if (index < 0 || index >= getBindingCount())
        return {};
    return m_bindings[static_cast<size_t>(index)];
}

// Returns the first binding with this field id, or a default one if none has it; kSongName, for
// one, has none.
InfoEditorSheet::FieldBinding InfoEditorSheet::getBindingForField(int field) const
{
    for (const FieldBinding& binding : m_bindings)
        if (binding.field == field)
            return binding;
    return {};
}

void InfoEditorSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackgroundColour));
}

void InfoEditorSheet::resized()
{
    m_nameGroup->setBounds(16, 16, 280, 104);
    m_copyFromTitle->setBounds(24, 40, 144, 24);
    m_indexCaption->setBounds(24, 64, 88, 24);
    m_insert->setBounds(112, 64, 80, 24);
    m_remove->setBounds(192, 64, 80, 24);
    m_separatorCaption->setBounds(112, 88, 80, 24);
    m_separator->setBounds(192, 89, 88, 22);
    m_textGroup->setBounds(16, 128, 280, 200);
    m_titleToggle->setBounds(24, 152, 88, 24);
    m_artistToggle->setBounds(24, 176, 88, 24);
    m_albumToggle->setBounds(24, 200, 88, 24);
    m_genreToggle->setBounds(24, 224, 88, 24);
    m_locationToggle->setBounds(24, 248, 88, 24);
    m_dateToggle->setBounds(24, 272, 88, 24);
    m_timeToggle->setBounds(24, 296, 88, 24);
    m_title->setBounds(120, 153, 160, 22);
    m_artist->setBounds(120, 177, 160, 22);
    m_album->setBounds(120, 201, 160, 22);
    m_genre->setBounds(120, 225, 160, 22);
    m_location->setBounds(120, 249, 160, 22);
    m_year->setBounds(120, 273, 48, 22);
    m_yearMonthDash->setBounds(160, 272, 24, 24);
    m_month->setBounds(176, 273, 32, 22);
    m_monthDayDash->setBounds(200, 272, 24, 24);
    m_day->setBounds(216, 273, 32, 22);
    m_hour->setBounds(136, 297, 32, 22);
    m_hourMinuteColon->setBounds(160, 296, 24, 24);
    m_minute->setBounds(176, 297, 32, 22);
    m_minuteSecondColon->setBounds(200, 296, 24, 24);
    m_second->setBounds(216, 297, 32, 22);
    m_pictureToggle->setBounds(304, 16, 150, 24);
    m_picture->setBounds(304, 48, 160, 120);
    m_cancel->setBounds(336, 264, 104, 24);
    m_ok->setBounds(336, 296, 104, 24);
}

// The editor is closed with its contents discarded, and the text is set without notification.
// Clearing therefore never reaches labelTextChanged and never ticks a toggle.
void InfoEditorSheet::clearField(LabelWithInlineEditor& field)
{
    field.hideEditor(true);
    field.setText({}, juce::dontSendNotification);
}

void InfoEditorSheet::sheetWillOpen()
{
    CTVHost* host = CTVHost::GetStoredInstance();
    // The selection order is kept; applyEdit numbers song names in this order.
    m_songs.clear();
    if (host != nullptr)
    {
        m_songs = host->GetSelection();
        // With nothing selected, the host is asked to select via SelectRange and is read again. If
        // that still yields no songs, every field stays empty.
        if (m_songs.isEmpty())
        {
            host->SelectRange(host->GetTrackCount(), 0, 0);
            m_songs = host->GetSelection();
        }
    }

    // Toggles are reset without notification, so buttonClicked's insert and remove handling does
    // not run.
    for (juce::ToggleButton* toggle : {m_copyFromTitle.get(), m_insert.get(), m_remove.get()})
        toggle->setToggleState(false, juce::dontSendNotification);
    for (const FieldBinding& binding : m_bindings)
    {
        clearField(*binding.editor);
        binding.toggle->setToggleState(false, juce::dontSendNotification);
    }
    m_pictureToggle->setToggleState(false, juce::dontSendNotification);

    juce::String picture;
    bool picturesDiffer = false;
    if (host != nullptr && !m_songs.isEmpty())
    {
        // If the first song is missing, every field stays empty with no picture, and the other
        // songs are still compared against those empty fields.
        const TrackInfo* first = host->GetTrack(m_songs[0]);
        if (first != nullptr)
        {
            for (const FieldBinding& binding : m_bindings)
                binding.editor->setText(first->getTextField(binding.field), juce::dontSendNotification);
            picture = first->getPicturePath();
        }
        bool dateDiffers = false;
        bool timeDiffers = false;
        // For example, if the artist is "A" in songs one and two and "B" in song three, the field
        // is emptied at song three. A fourth song with an empty artist then matches and leaves it
        // empty.
        for (int i = 1; i < m_songs.size(); ++i)
        {
            const TrackInfo* song = host->GetTrack(m_songs[i]);
            if (song == nullptr)
                continue;
            for (const FieldBinding& binding : m_bindings)
            {
                if (binding.editor->getText() == song->getTextField(binding.field))
                    continue;
                binding.editor->setText({}, juce::dontSendNotification);
                // A difference in year, month or day marks the whole date, and one in hour, minute
                // or second marks the whole time, to be cleared after the loop.
                dateDiffers = dateDiffers || isDatePart(binding.field);
                timeDiffers = timeDiffers || isTimePart(binding.field);
            }
            // After the first difference, picture stays empty and is not compared again.
            if (!picturesDiffer && song->getPicturePath() != picture)
            {
                picture.clear();
                picturesDiffer = true;
            }
        }
        // Clearing all three parts means no partial date or time, such as a shared year beside an
        // emptied month, is shown.
        for (const FieldBinding& binding : m_bindings)
            if ((dateDiffers && isDatePart(binding.field)) || (timeDiffers && isTimePart(binding.field)))
                clearField(*binding.editor);
    }

    // Only an absolute path is loaded. An empty or relative path gives the default File, which
    // brings up the no-picture message.
    const juce::File pictureFile = juce::File::isAbsolutePath(picture) ? juce::File(picture) : juce::File();
    m_picture->setImageFile(pictureFile, false);
    if (picturesDiffer)
        m_picture->setMessage(uiText("Other_MultiplePicture"), true);
    else if (pictureFile == juce::File())
        m_picture->setMessage(uiText("Other_NoPicture"), false);
    // With differing pictures the toggle is disabled until imageFileChanged enables it again.
    m_pictureToggle->setEnabled(!picturesDiffer);

    m_ok->addShortcut(juce::KeyPress('i', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    m_cancel->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
}

void InfoEditorSheet::sheetWillClose()
{
    m_ok->clearShortcuts();
    m_cancel->clearShortcuts();
    // Nobody waits for the picture any more: a decode still running stops.
    m_picture->stopLoading();
}

void InfoEditorSheet::labelTextChanged(juce::Label* label)
{
    for (const FieldBinding& binding : m_bindings)
    {
        if (binding.editor != label)
            continue;
        // The song model normalises the text (date and time parts become
        // its digits); the field shows what will be written.
        m_scratch->setTextField(label->getText(), binding.field, false);
        // The normalised text is set without notification, so this handler is not entered again.
        label->setText(m_scratch->getTextField(binding.field), juce::dontSendNotification);
        // Any change, even to empty text, ticks the toggle, so an emptied field is written as
        // empty.
        binding.toggle->setToggleState(true, juce::dontSendNotification);
        return;
    }
    if (label == m_separator.get())
    {
        // Digits are removed because applyIndexOptions strips leading digits before it looks for
        // the separator, so a separator starting with a digit could never match; "1a" becomes "a".
        const juce::String withoutDigits = label->getText().removeCharacters(kDigits);
        m_separator->hideEditor(true);
        m_separator->setText(withoutDigits, juce::dontSendNotification);
    }
}

void InfoEditorSheet::buttonClicked(juce::Button* button)
{
    // Clicking insert or remove unticks the other, so at most one of them is ticked.
    if (button == m_insert.get())
        m_remove->setToggleState(false, juce::dontSendNotification);
    else if (button == m_remove.get())
        m_insert->setToggleState(false, juce::dontSendNotification);
    else if (button == m_ok.get())
    {
        // The sheet closes after OK even when applyEdit returns early without doing anything.
        applyEdit();
        close();
    }
    else if (button == m_cancel.get())
        close();
}

// Choosing a picture enables and ticks the picture toggle, even when the selected songs had
// different pictures.
void InfoEditorSheet::imageFileChanged(FileImageComponent* source)
{
    if (source != m_picture.get())
        return;
    m_pictureToggle->setEnabled(true);
    m_pictureToggle->setToggleState(true, juce::dontSendNotification);
}

// Remove wins when both remove and insert are set. Remove strips leading ASCII digits and then the
// separator if it follows them: "07 - Song" with " - " gives "Song", but "07Song" with " - " stays
// unchanged. With an empty separator only the digits go. Insert pads position + 1 to the digit
// count of count: position 2 of 12 with " - " prefixes "03 - ".
juce::String InfoEditorSheet::applyIndexOptions(const juce::String& text, bool remove, bool insert,
                                                const juce::String& separator, int position, int count)
{
    juce::String result = text;
    if (remove)
    {
        int digits = 0;
        while (digits < result.length() && result[digits] >= '0' && result[digits] <= '9')
            ++digits;
        if (separator.isEmpty())
            result = result.substring(digits);
        else if (result.substring(digits).startsWith(separator))
            result = result.substring(digits + separator.length());
    }
    else if (insert)
    {
        const int width = juce::String(count).length();
        result = juce::String(position + 1).paddedLeft('0', width) + separator + result;
    }
    return result;
}

// Does nothing without a host, a command manager or selected songs.
void InfoEditorSheet::applyEdit()
{
    CTVHost* host = CTVHost::GetStoredInstance();
    CommandManager* commands = CommandManager::GetStoredInstance();
    if (host == nullptr || commands == nullptr || m_songs.isEmpty())
        return;

    juce::Array<int> rows;
    for (int i = 0; i < m_songs.size(); ++i)
        rows.add(m_songs[i]);

    // The selection step opens the undo step; every later action joins it.
    // Should it be refused, nothing else is done: the later actions would
    // otherwise join whatever step came before.
    if (!commands->performUndoable(new SelectionRetriever(host, rows), true, uiText("Action_EditInfo")))
        return;
    // Results of the later actions are not checked; each joins the step opened above.
    auto perform = [commands](juce::UndoableAction* action) { commands->performUndoable(action, false, {}); };

    // For each ticked field, one rename action is added per selected song.
    for (const FieldBinding& binding : m_bindings)
    {
        if (!binding.toggle->getToggleState())
            continue;
        for (const int row : rows)
            perform(new CTVActionRename(*host, row, binding.field, binding.editor->getText(), false));
    }

    const bool copyTitle = m_copyFromTitle->getToggleState();
    const bool remove = m_remove->getToggleState();
    const bool insert = m_insert->getToggleState();
    const juce::String separator = m_separator->getText();
    for (int position = 0; position < rows.size(); ++position)
    {
        const TrackInfo* song = host->GetTrack(rows[position]);
        if (song == nullptr)
            continue;
        const juce::String current = song->getTextField(TrackInfo::kSongName);
        // With copy from title, the name is built from the song's title instead of its current
        // name.
        const juce::String start = copyTitle ? song->getTextField(TrackInfo::kTitle) : current;
        const juce::String name = applyIndexOptions(start, remove, insert, separator, position, rows.size());
        // A name that comes out unchanged adds no action; for example, remove on a name without a
        // leading number leaves that song out of the step.
        if (name != current)
            perform(new CTVActionRename(*host, rows[position], TrackInfo::kSongName, name, true));
    }

    if (m_pictureToggle->getToggleState())
    {
        // One path, as the picture component reports it, goes to every selected song.
        const juce::String picture = m_picture->getImageFile();
        for (const int row : rows)
            perform(new ChangePictureAction(*host, row, picture));
    }
}
} // namespace Tavrel
