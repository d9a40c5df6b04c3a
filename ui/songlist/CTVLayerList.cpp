/*
 * Builds the song-list panel: command buttons, repeat and play-mode toggles, two fade-type buttons
 * and four editable value fields (gain, balance, fade-in time, fade-out time) above a CTVListBox
 * of songs. The panel listens to CTVHost. It mirrors the host's selection, mode and current track
 * into the list, and pushes list selections back to the host. After each selection or song change,
 * showValues refills the fields and fade buttons from the selected songs. Typed values, vertical
 * drags on a field and fade-button clicks all go through applyValue, which changes every selected
 * row either undoably or directly.
 */
#include "ui/songlist/CTVLayerList.h"

#include "app/commands/ActionManagerCommand.h"
#include "app/commands/CommandManager.h"
#include "app/commands/ValueActions.h"
#include "app/core/CBJXResource.h"
#include "app/core/CTVResourceManager.h"
#include "app/core/UiServices.h"
#include "app/host/CTVHost.h"
#include "app/songlist/GainRounding.h"
#include "app/songlist/TrackInfo.h"
#include "resources/images/SongListColumns.h"
#include "ui/songlist/CTVListItem.h"

#include <cmath>

namespace
{
// One top-row command button: its resource image name, its x position and the command it triggers.
struct ButtonPlace
{
    const char* image;
    int x;
    int command;
};
// The constructor turns entry i into m_commandButtons[i]. Its loop runs over
// m_commandButtons.size(), so this table needs at least that many entries.
const ButtonPlace kCommandButtons[] = {
    {"ButtonAdd", 18, Tavrel::kCommandAdd},
    {"ButtonRemove", 70, Tavrel::kCommandRemoveSongs},
    {"ButtonCombine", 126, Tavrel::kCommandCombine},
    {"ButtonDivideForAU", 178, Tavrel::kCommandDivide},
    {"ButtonChLink", 230, Tavrel::kCommandChannelLink},
};
constexpr int kButtonY = 11;

// The first four labels are the editable fields with ids 0 to 3 (gain, balance, fade-in time,
// fade-out time). The rest are fixed unit captions.
struct LabelPlace
{
    juce::Rectangle<int> bounds;
    juce::Justification justification;
    const char* text;
};
// Index 4 is the dB caption next to the gain field; showValues and controlChanged give it the same
// colour as the gain text.
const LabelPlace kLabels[] = {
    {{467, 51, 44, 15}, juce::Justification::centredRight, ""},
    {{467, 77, 62, 14}, juce::Justification::centred, ""},
    {{489, 102, 32, 15}, juce::Justification::centredRight, ""},
    {{489, 127, 32, 15}, juce::Justification::centredRight, ""},
    {{507, 52, 24, 13}, juce::Justification::centredLeft, "dB"},
    {{517, 102, 12, 15}, juce::Justification::centredLeft, "s"},
    {{517, 127, 12, 15}, juce::Justification::centredLeft, "s"},
};
// Characters each editable field accepts while typing, by field id. Only balance also takes the
// side letters L, C and R in either case.
const char* const kAllowed[] = {"+-0123456789.", "lLcCrR+-0123456789", "0123456789.", "0123456789."};
// The drag step of each field: gain, balance, fade-in time, fade-out time.
constexpr float kDragSteps[] = {0.1f, 0.01f, 0.1f, 0.1f};
// Starting bounds of the list box; resized keeps x, y and width and only stretches the height.
constexpr int kListBoxX = 11;
constexpr int kListBoxY = 57;
constexpr int kListBoxWidth = 386;
constexpr int kListBoxHeight = 155;

// Returns an invalid image when no resource manager is stored; paint, resized and the panel width
// check isValid before using these images.
juce::Image ResourceImage(const char* name)
{
    const CTVResourceManager* resources = CTVResourceManager::GetStoredInstance();
    return resources != nullptr ? resources->GetImage(name) : juce::Image();
}
} // namespace

// Carries the session-mode current song to the message thread.
class CTVLayerList::CurrentTrackMessage final : public juce::Message
{
public:
    explicit CurrentTrackMessage(int row)
        : index(row)
    {
    }
    // The row from currentTrackChanged, read back in handleMessage on the message thread.
    const int index;
};

CTVLayerList::CTVLayerList(CTVHost& host)
    : m_host(host)
{
    m_back = ResourceImage("LayerListBack");
    m_backTop = ResourceImage("LayerListBackTop");
    m_backBottom = ResourceImage("LayerListBackBottom");
    m_numberBox = ResourceImage("LayerListNumberBox");

    auto* commands = Tavrel::CommandManager::GetStoredInstance();
    for (size_t i = 0; i < m_commandButtons.size(); ++i)
    {
        const juce::Image image = ResourceImage(kCommandButtons[i].image);
        // The button image holds three states stacked vertically, which is why the bounds below
        // use a third of its height.
        auto button = std::make_unique<Tavrel::SimpleImageButton>(image, 3, 0, 1, 2, 1.0f);
        button->setName("ListLayerButton");
        button->setBounds(kCommandButtons[i].x, kButtonY, image.getWidth(), image.getHeight() / 3);
        if (commands != nullptr)
            button->setCommandToTrigger(commands, kCommandButtons[i].command, false);
        // Every button starts disabled; Add is enabled just after, and updateCommandButtons at the
        // end sets each one from the host mode.
        button->setEnabled(false);
        addAndMakeVisible(*button);
        m_commandButtons[i] = std::move(button);
    }
    m_commandButtons[kAddButton]->setEnabled(true);

    m_repeatButton = std::make_unique<MatrixImageButton>("RepeatButton", ResourceImage("ButtonRepeat"), 2);
    m_repeatButton->setTopLeftPosition(427, kButtonY);
    // Repeat state 1 means on; buttonClicked keeps this mapping when it writes the state back to
    // the host.
    m_repeatButton->setState(host.GetRepeat() ? 1 : 0);
    m_repeatButton->addListener(this);
    addAndMakeVisible(*m_repeatButton);
    m_playModeButton = std::make_unique<MatrixImageButton>("PlayModeButton", ResourceImage("ButtonPlayMode"), 3);
    m_playModeButton->setTopLeftPosition(479, kButtonY);
    m_playModeButton->setState(host.GetPlayMode());
    m_playModeButton->addListener(this);
    addAndMakeVisible(*m_playModeButton);

    const char* fadeImages[] = {"ButtonFadeIn", "ButtonFadeOut"};
    for (size_t i = 0; i < m_fadeButtons.size(); ++i)
    {
        auto button = std::make_unique<CBfcCtrlButton>();
        button->setName("Button");
        button->setImage(4, ResourceImage(fadeImages[i]));
        // The fade buttons form group 0 with ids 0 (fade-in) and 1 (fade-out), which is how
        // clicked tells them apart.
        button->setTopLeftPosition(468, i == 0 ? 100 : 125);
        button->setGroup(0);
        button->setId(static_cast<int>(i));
        button->setListener(this);
        addAndMakeVisible(*button);
        m_fadeButtons[i] = std::move(button);
    }

    // Holds only the editable fields. It takes no clicks itself but lets them reach its children.
    m_valueContainer.setBounds(0, 0, 529, 142);
    m_valueContainer.setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    m_valueContainer.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(m_valueContainer);
    for (size_t i = 0; i < m_labels.size(); ++i)
    {
        auto label = std::make_unique<LabelWithInlineEditor>("Label", kLabels[i].text);
        // All labels form group 2 with their index as id; the mouse hooks and returnKeyPressed
        // ignore ids above 3, so the captions stay inert.
        label->setGroup(2);
        label->setId(static_cast<int>(i));
        label->setListener(this);
        label->setBounds(kLabels[i].bounds);
        label->setJustificationType(kLabels[i].justification);
        label->setFont(juce::Font("Arial", label->getFont().getHeight(), juce::Font::plain));
        label->setBorderSize(juce::BorderSize<int>(0, 1, 0, 1));
        label->setColour(juce::Label::textColourId, juce::Colours::black);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
        label->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFFB5D5FF));
        label->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        label->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
        if (i < 4)
        {
            label->setWantsKeyboardFocus(true);
            label->setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
            // Editing opens on double-click, and losing focus discards the typed text, so only
            // Return applies a value.
            label->setEditable(false, true, true);
            label->setInputRestrictions(0, kAllowed[i]);
            m_valueContainer.addAndMakeVisible(*label);
        }
        else
        {
            addAndMakeVisible(*label);
        }
        m_labels[i] = std::move(label);
    }

    m_listBox = std::make_unique<CTVListBox>("ListBox", host);
    m_listBox->setListener(this);
    m_listBox->setMultipleSelectionEnabled(true);
    m_listBox->getVerticalScrollBar().setAutoHide(false);
    // Listening to the scroll bar lets componentVisibilityChanged show it again whenever the list
    // box hides it.
    m_listBox->getVerticalScrollBar().addComponentListener(this);
    m_listBox->setBounds(kListBoxX, kListBoxY, kListBoxWidth, kListBoxHeight);
    addAndMakeVisible(*m_listBox);

    setWantsKeyboardFocus(true);
    // The width follows the background image, falling back to 540 when that image failed to load.
    setSize(m_back.isValid() ? m_back.getWidth() : 540, 400);

    // Registration comes last: host callbacks use the list box, labels and buttons, which all
    // exist by now.
    host.AddListener(this);
    host.AddTrackInfoListenerEntry(this, -1);
    m_listBox->showSelection(host.GetSelection());
    showValues();
    updateCommandButtons();
}

CTVLayerList::~CTVLayerList()
{
    // Unregisters from the host first, so no callback reaches the panel while its children are
    // being torn down.
    m_host.RemoveListener(this);
    m_host.RemoveTrackInfoListenerEntries(this);
    m_listBox->getVerticalScrollBar().removeComponentListener(this);
    m_repeatButton->removeListener(this);
    m_playModeButton->removeListener(this);
}

void CTVLayerList::selectAll()
{
    m_listBox->selectRangeOfRows(0, m_host.GetTrackCount() - 1);
}

void CTVLayerList::editSongName()
{
    m_listBox->editSelectedName();
}

bool CTVLayerList::isDraggingValue() const
{
    // True from a field's first drag step until mouse-up on that field; canAdvanceToNextTrack
    // refuses while this holds.
    for (const bool started : m_dragStarted)
        if (started)
            return true;
    return false;
}

juce::String CTVLayerList::balanceText(float balance)
{
    // Exactly zero shows "C"; anything else shows a side letter and a percentage rounded half up.
    // For example, 0.254 gives R25, and -0.126 gives v = -12.6 and 0.5 + 12.6 = 13.1, so L13.
    if (balance == 0.0f)
        return "C";
    const float v = balance * 100.0f;
    if (v > 0.0f)
        return "R" + juce::String(static_cast<int>(v + 0.5f));
    return "L" + juce::String(static_cast<int>(0.5f - v));
}

float CTVLayerList::parseBalance(const juce::String& text)
{
    // L or l becomes a minus sign and R or r is dropped, so "L25" reads -25 and gives -0.25, and
    // "R40" gives 0.40. "C" has no digits and reads as 0.
    const juce::String signedText = text.replaceCharacter('L', '-').replaceCharacter('l', '-').removeCharacters("Rr");
    return static_cast<float>(signedText.getIntValue()) / 100.0f;
}

juce::String CTVLayerList::gainText(float gain)
{
    // Positive gains carry an explicit sign: 3.0 shows "+3.0", while -0.3 shows "-0.3".
    if (gain > 0.0f)
        return "+" + juce::String::formatted("%.1f", static_cast<double>(gain));
    // No "-0.0" for a gain that rounds to zero.
    const double shown = std::abs(gain) < 0.05f ? 0.0 : static_cast<double>(gain);
    return juce::String::formatted("%.1f", shown);
}

bool CTVLayerList::keyPressed(const juce::KeyPress& key)
{
    return m_listBox->keyPressed(key);
}

void CTVLayerList::resized()
{
    // The list box runs from its top edge to where the bottom image starts: in a 400-high panel
    // with a 40-high bottom image it gets 400 - 40 - 57 = 303.
    const int bottom = m_backBottom.isValid() ? m_backBottom.getHeight() : 0;
    m_listBox->setBounds(m_listBox->getX(), m_listBox->getY(), m_listBox->getWidth(),
                         juce::jmax(0, getHeight() - bottom - m_listBox->getY()));
    m_listBox->updateContent();
}

void CTVLayerList::paint(juce::Graphics& g)
{
    const int topHeight = m_backTop.isValid() ? m_backTop.getHeight() : 0;
    const int bottomHeight = m_backBottom.isValid() ? m_backBottom.getHeight() : 0;
    if (m_backTop.isValid())
        g.drawImageAt(m_backTop, 0, 0);
    // The middle image's first pixel row is repeated at every y between the top and bottom images,
    // so the panel can take any height.
    if (m_back.isValid())
        for (int y = topHeight; y <= getHeight() - bottomHeight - 1; ++y)
            g.drawImage(m_back, 0, y, m_back.getWidth(), 1, 0, 0, m_back.getWidth(), 1);
    if (m_backBottom.isValid())
        g.drawImageAt(m_backBottom, 0, getHeight() - bottomHeight);
}

void CTVLayerList::paintOverChildren(juce::Graphics& g)
{
    // Drawn over the children so the column separators cross the list rows, from y 36 down to the
    // list bottom, followed by a black line one pixel above the list.
    const int x = m_listBox->getX();
    const float bottom = static_cast<float>(m_listBox->getBottom());
    g.setColour(juce::Colour(kSeparatorColour));
    for (int column = 1; column <= qm::images::kSongListColumnCount; ++column)
    {
        // The loop reads indices 1 to kSongListColumnCount, so the leftmost edge at index 0 gets
        // no line.
        const float edge = static_cast<float>(x + qm::images::kSongListColumnEdges[column]);
        g.drawLine(edge, 36.0f, edge, bottom);
    }
    g.setColour(juce::Colours::black);
    const float top = static_cast<float>(m_listBox->getY() - 1);
    g.drawLine(static_cast<float>(x - 1), top, static_cast<float>(x + m_listBox->getWidth() + 1), top);
}

void CTVLayerList::componentVisibilityChanged(juce::Component& component)
{
    // Auto-hide is off, but the list box can still hide its scroll bar; this makes it visible
    // again at once.
    if (&component == &m_listBox->getVerticalScrollBar() && !component.isVisible())
        component.setVisible(true);
}

void CTVLayerList::buttonClicked(juce::Button* button)
{
    if (button == m_repeatButton.get())
    {
        // Repeat toggles between 0 and 1, and play mode cycles 0, 1, 2, 0; each new state goes
        // straight to the host.
        m_repeatButton->setState((m_repeatButton->getState() + 1) % 2);
        m_host.SetRepeat(m_repeatButton->getState() == 1);
    }
    else if (button == m_playModeButton.get())
    {
        m_playModeButton->setState((m_playModeButton->getState() + 1) % 3);
        // Sets the transport's repeat flag and rebuilds the shuffle order.
        m_host.SetPlayMode(m_playModeButton->getState());
    }
}

// Maps a field id to the TrackInfo target it edits; any other id gives -1.
int CTVLayerList::targetOfField(int field)
{
    switch (field)
    {
    case kGainField:
        return Tavrel::TrackInfo::kGain;
    case kBalanceField:
        return Tavrel::TrackInfo::kBalance;
    case kFadeInField:
        return Tavrel::TrackInfo::kFadeInTime;
    case kFadeOutField:
        return Tavrel::TrackInfo::kFadeOutTime;
    default:
        return -1;
    }
}

float CTVLayerList::readField(int field) const
{
    const juce::String text = m_labels[static_cast<size_t>(field)]->getText();
    return field == kBalanceField ? parseBalance(text) : text.getFloatValue();
}

void CTVLayerList::setFieldText(int field, const juce::String& text)
{
    LabelWithInlineEditor& label = *m_labels[static_cast<size_t>(field)];
    // Closing an open editor with its text discarded keeps the typed text from overwriting the
    // value set next.
    label.hideEditor(true);
    label.setText(text, juce::dontSendNotification);
}

// Changes one target on every selected row. In the undoable path, a SelectionRetriever is
// performed first under a name built from Action_Change and the target's resource string, then one
// CTVActionChangeValue per row goes to the command manager. In the direct path each action is
// performed and deleted here.
void CTVLayerList::applyValue(int target, float value, bool undoable)
{
    auto* commands = Tavrel::CommandManager::GetStoredInstance();
    const juce::SparseSet<int> rows = m_listBox->getSelectedRows();
    // With no selected rows nothing is applied and no command is opened.
    if (rows.isEmpty())
        return;
    if (undoable)
    {
        if (commands == nullptr)
            return;
        const juce::String name =
            CBJXResource::GetString("Action_Change")
                .replace("%1", CBJXResource::GetString(CTVActionChangeValue::GetTargetKey(target)));
        // While busy the command manager beeps; a failing action leaves the list as it was.
        (void)commands->performUndoable(new Tavrel::SelectionRetriever(&m_host), true, name);
    }
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* action = new CTVActionChangeValue(&m_host);
        // Integer targets such as fade types are truncated: a value of 2.0 sets 2.
        if (CTVActionChangeValue::IsFloatTarget(target))
            action->setFloatValue(rows[i], target, value);
        else
            action->setIntValue(rows[i], target, static_cast<int>(value));
        bool done = false;
        if (undoable)
        {
            // The command manager receives the action here; only the direct path below deletes it
            // itself.
            done = commands->performUndoable(action, false, {});
        }
        else
        {
            done = action->perform();
            delete action;
        }
        // A refused change beeps for its song; the others keep theirs.
        if (!done)
            Tavrel::UiServices::get().beep();
    }
}

void CTVLayerList::clicked(CBfcComponent* c)
{
    if (c == nullptr || c->getGroup() != 0 || c->getId() < 0 || c->getId() > 1)
        return;
    const CBfcCtrlButton& button = *m_fadeButtons[static_cast<size_t>(c->getId())];
    const int state = button.getState();
    // Fade types cycle 0, 1, 2, 0. State 3, which showValues sets for a selection with differing
    // types, restarts at 0.
    const int type = state == 3 ? 0 : (state + 1) % 3;
    applyValue(c->getId() == 0 ? Tavrel::TrackInfo::kFadeInType : Tavrel::TrackInfo::kFadeOutType,
               static_cast<float>(type), true);
}

void CTVLayerList::returnKeyPressed(CBfcComponent* c)
{
    if (c == nullptr || c->getGroup() != 2 || c->getId() < 0 || c->getId() > 3)
        return;
    const int field = c->getId();
    const juce::String text = m_labels[static_cast<size_t>(field)]->getText().trim();
    // An empty field (a selection of differing values) applies nothing:
    // Return without typing must not set every song to 0.
    if (text.isEmpty())
    {
        showValues();
        return;
    }
    // The typed text is parsed by the same rules as readField, so "L25" sets balance -0.25 on each
    // selected song. The fields are then refilled from the songs.
    applyValue(targetOfField(field), field == kBalanceField ? parseBalance(text) : text.getFloatValue(), true);
    showValues();
}

bool CTVLayerList::mouseDownHook(CBfcComponent* c, const juce::MouseEvent& e)
{
    // Records where a drag on a field starts. Returning false lets the label handle the press as
    // usual.
    if (c == nullptr || c->getGroup() != 2 || c->getId() > 3 || !e.mods.isLeftButtonDown())
        return false;
    const auto field = static_cast<size_t>(c->getId());
    // The start value comes from the field's text, so an empty field (differing values) starts
    // from 0.
    m_dragStart[field] = readField(c->getId());
    m_dragStarted[field] = false;
    m_directChanges = false;
    return false;
}

bool CTVLayerList::mouseDragHook(CBfcComponent* c, const juce::MouseEvent& e)
{
    if (c == nullptr || c->getGroup() != 2 || c->getId() > 3 || !e.mods.isLeftButtonDown())
        return false;
    const auto* label = dynamic_cast<juce::Component*>(c);
    if (label == nullptr || !label->isEnabled() || m_listBox->getNumSelectedRows() == 0)
        return false;
    const auto field = static_cast<size_t>(c->getId());
    // Dragging up raises the value: starting from gain 1.0, a drag 20 px up gives 1.0 + 20 * 0.1 =
    // 3.0, and on balance it would add 0.2.
    const float value = m_dragStart[field] - static_cast<float>(e.getDistanceFromDragStartY()) * kDragSteps[field];
    // Only the first step of a drag goes through the undoable path; later steps are applied
    // directly and set m_directChanges.
    const bool first = !m_dragStarted[field];
    applyValue(targetOfField(c->getId()), value, first);
    if (!first)
        m_directChanges = true;
    m_dragStarted[field] = true;
    return false;
}

bool CTVLayerList::mouseUpHook(CBfcComponent* c, const juce::MouseEvent&)
{
    if (c == nullptr || c->getGroup() != 2 || c->getId() > 3)
        return false;
    // Clears the drag flag even for a press that never moved, so isDraggingValue turns false
    // again.
    m_dragStarted[static_cast<size_t>(c->getId())] = false;
    // The later steps of the drag were applied directly: the recovery copy
    // must catch the value the drag ended with.
    if (m_directChanges)
        if (auto* commands = Tavrel::CommandManager::GetStoredInstance())
            commands->noteDirectChanges();
    m_directChanges = false;
    return false;
}

void CTVLayerList::selectedRowsChanged(CBfcComponent*, int)
{
    {
        const juce::MessageManagerLock lock;
        // Hands the list's selection to the host under the message-manager lock; the fields and
        // buttons are then refreshed here from the list box.
        m_host.SetSelection(m_listBox->getSelectedRows(), 0);
    }
    showValues();
    updateCommandButtons();
}

void CTVLayerList::showValues()
{
    // Only rows the host resolves to a track are counted; if none are left, the fields are emptied
    // and disabled along with both fade buttons.
    const juce::SparseSet<int> rows = m_listBox->getSelectedRows();
    std::vector<Tavrel::TrackInfo*> songs;
    for (int i = 0; i < rows.size(); ++i)
        if (Tavrel::TrackInfo* song = m_host.GetTrack(rows[i]))
            songs.push_back(song);
    if (songs.empty())
    {
        for (int field = 0; field < 4; ++field)
        {
            setFieldText(field, {});
            m_labels[static_cast<size_t>(field)]->setEnabled(false);
        }
        for (auto& button : m_fadeButtons)
            button->setEnabled(false);
        return;
    }
    const bool session = m_host.GetMode() == CTVHost::kSessionMode;
    auto shownGain = [&](const Tavrel::TrackInfo* song) {
        // In session mode, a song with a valid normalize gain shows gain plus normalizeGain,
        // rounded by roundGainDb; otherwise the shown value is the raw gain. sameGain compares
        // these shown values.
        return session && song->normalizeGainValid ? roundGainDb(song->gain + song->normalizeGain, false) : song->gain;
    };
    const Tavrel::TrackInfo* first = songs.front();
    bool sameGain = true, sameFadeInType = true, sameFadeIn = true, sameFadeOutType = true, sameFadeOut = true;
    // allStereo and withNormalized are seeded from the first song; the loop folds further songs
    // into allStereo but not into withNormalized.
    bool sameBalance = true, allStereo = first->channels == 2, withNormalized = session && first->normalizeGainValid;
    for (size_t i = 1; i < songs.size(); ++i)
    {
        const Tavrel::TrackInfo* song = songs[i];
        sameGain = sameGain && shownGain(song) == shownGain(first);
        sameFadeInType = sameFadeInType && song->fadeInType == first->fadeInType;
        sameFadeIn = sameFadeIn && song->fadeInTime == first->fadeInTime;
        sameFadeOutType = sameFadeOutType && song->fadeOutType == first->fadeOutType;
        sameFadeOut = sameFadeOut && song->fadeOutTime == first->fadeOutTime;
        sameBalance = sameBalance && song->balance == first->balance;
        allStereo = allStereo && song->channels == 2;
    }
    for (const int field : {kGainField, kFadeInField, kFadeOutField})
        m_labels[static_cast<size_t>(field)]->setEnabled(true);
    for (auto& button : m_fadeButtons)
        button->setEnabled(true);
    // Balance is editable only when every selected song has 2 channels.
    m_labels[kBalanceField]->setEnabled(allStereo);

    // A mixed selection shows an empty field, which returnKeyPressed treats as nothing to apply.
    setFieldText(kGainField, sameGain ? gainText(shownGain(first)) : juce::String());
    const juce::Colour gainColour =
        withNormalized && sameGain ? juce::Colour(kNormalizedGainColour) : juce::Colours::black;
    m_labels[kGainField]->setColour(juce::Label::textColourId, gainColour);
    m_labels[4]->setColour(juce::Label::textColourId, gainColour);
    // State 3 marks differing fade types among the selected songs.
    m_fadeButtons[0]->setState(sameFadeInType ? first->fadeInType : 3);
    m_fadeButtons[1]->setState(sameFadeOutType ? first->fadeOutType : 3);
    setFieldText(kFadeInField,
                 sameFadeIn ? juce::String::formatted("%.1f", double(first->fadeInTime)) : juce::String());
    setFieldText(kFadeOutField,
                 sameFadeOut ? juce::String::formatted("%.1f", double(first->fadeOutTime)) : juce::String());
    setFieldText(kBalanceField, sameBalance ? balanceText(first->balance) : juce::String());
}

void CTVLayerList::updateCommandButtons()
{
    // Every command button needs player mode. Remove also needs a selected row, and Combine,
    // Channel Link and Divide ask the host.
    const bool player = m_host.GetMode() == CTVHost::kPlayerMode;
    m_commandButtons[kAddButton]->setEnabled(player);
    m_commandButtons[kRemoveButton]->setEnabled(player && m_listBox->getNumSelectedRows() > 0);
    m_commandButtons[kCombineButton]->setEnabled(player && m_host.CanCombine());
    m_commandButtons[kChannelLinkButton]->setEnabled(player && m_host.CanLinkChannels());
    m_commandButtons[kDivideButton]->setEnabled(player && m_host.IsPositionInsideSong());
}

void CTVLayerList::songListChanged(CTVHost*, int)
{
    const juce::MessageManagerLock lock;
    m_listBox->updateContent();
    m_listBox->showSelection(m_host.GetSelection());
    showValues();
    updateCommandButtons();
    repaint();
}

void CTVLayerList::selectionChanged(CTVHost*, const juce::SparseSet<int>& rows, int)
{
    m_listBox->showSelection(rows);
    // Scrolls so the last selected row is visible.
    if (!rows.isEmpty())
        m_listBox->scrollToEnsureRowIsOnscreen(rows[rows.size() - 1]);
    showValues();
    updateCommandButtons();
}

void CTVLayerList::showCurrentTrack(int index)
{
    // A valid index selects only that row and scrolls to it. An invalid one keeps the selection,
    // but the list, fields and buttons are still refreshed.
    if (m_host.IsValidTrackIndex(index))
    {
        juce::SparseSet<int> only;
        only.addRange({index, index + 1});
        m_listBox->showSelection(only);
        m_listBox->scrollToEnsureRowIsOnscreen(index);
    }
    m_listBox->updateContent();
    m_listBox->repaint();
    showValues();
    updateCommandButtons();
}

void CTVLayerList::currentTrackChanged(CTVHost*, int index)
{
    if (m_host.GetMode() == CTVHost::kSessionMode)
    {
        // May come from the export's converter thread.
        postMessage(new CurrentTrackMessage(index));
        return;
    }
    showCurrentTrack(index);
}

void CTVLayerList::handleMessage(const juce::Message& message)
{
    // The mode is checked again because it can change between posting and delivery; outside
    // session mode the message is handled like a player-mode change.
    if (const auto* current = dynamic_cast<const CurrentTrackMessage*>(&message))
    {
        // Session mode: the rows' icons follow the converted song.
        if (m_host.GetMode() == CTVHost::kSessionMode)
        {
            // In session mode every row's item is refreshed so its icon follows the converted
            // song; the selection is left alone.
            for (int row = 0; row < m_host.GetTrackCount(); ++row)
                if (CTVListItem* item = m_listBox->getItemForRow(row))
                    item->refresh();
            m_listBox->scrollToEnsureRowIsOnscreen(current->index);
            m_listBox->repaint();
        }
        else
        {
            showCurrentTrack(current->index);
        }
    }
}

void CTVLayerList::transportStateChanged(CTVHost*, int)
{
    const juce::MessageManagerLock lock;
    repaint();
    m_listBox->repaint();
}

void CTVLayerList::positionChanged(CTVHost*)
{
    m_commandButtons[kDivideButton]->setEnabled(m_host.GetMode() == CTVHost::kPlayerMode &&
                                                m_host.IsPositionInsideSong());
}

void CTVLayerList::hostMessage(CTVHost* host, int)
{
    // The message code is ignored; each host message only rechecks whether Divide can be enabled.
    positionChanged(host);
}

void CTVLayerList::positionInsideSongChanged(CTVHost*, bool inside)
{
    m_commandButtons[kDivideButton]->setEnabled(inside && m_host.GetMode() == CTVHost::kPlayerMode);
}

void CTVLayerList::setLocked(bool locked)
{
    // While locked, the fade buttons, labels and list box ignore clicks; the command, repeat and
    // play-mode buttons are left as they are.
    for (auto& button : m_fadeButtons)
        button->setInterceptsMouseClicks(!locked, !locked);
    for (auto& label : m_labels)
        label->setInterceptsMouseClicks(!locked, !locked);
    m_listBox->setInterceptsMouseClicks(!locked, !locked);
}

void CTVLayerList::controlsEnabledChanged(CTVHost*, int mode)
{
    // Any mode other than player mode locks the controls.
    setLocked(mode != CTVHost::kPlayerMode);
    showValues();
    updateCommandButtons();
    // The rows' icons appear and go with the session.
    for (int row = 0; row < m_host.GetTrackCount(); ++row)
        if (CTVListItem* item = m_listBox->getItemForRow(row))
            item->refresh();
}

bool CTVLayerList::canAdvanceToNextTrack(CTVHost*)
{
    return !isDraggingValue();
}

void CTVLayerList::controlChanged(Tavrel::TrackInfo* track, int target)
{
    const juce::SparseSet<int> rows = m_listBox->getSelectedRows();
    // Reacts only when the changed track is the first selected row. The field then shows that
    // track's own value even if other selected songs differ.
    if (rows.isEmpty() || m_host.GetTrack(rows[0]) != track || track == nullptr)
        return;
    switch (target)
    {
    case Tavrel::TrackInfo::kGain:
        // The raw gain is shown in black here, without the session-mode normalize offset that
        // showValues adds.
        setFieldText(kGainField, gainText(track->gain));
        m_labels[kGainField]->setColour(juce::Label::textColourId, juce::Colours::black);
        m_labels[4]->setColour(juce::Label::textColourId, juce::Colours::black);
        break;
    case Tavrel::TrackInfo::kFadeInType:
        m_fadeButtons[0]->setState(track->fadeInType);
        break;
    case Tavrel::TrackInfo::kFadeInTime:
        setFieldText(kFadeInField, juce::String::formatted("%.1f", double(track->fadeInTime)));
        break;
    case Tavrel::TrackInfo::kFadeOutType:
        m_fadeButtons[1]->setState(track->fadeOutType);
        break;
    case Tavrel::TrackInfo::kFadeOutTime:
        setFieldText(kFadeOutField, juce::String::formatted("%.1f", double(track->fadeOutTime)));
        break;
    case Tavrel::TrackInfo::kBalance:
        setFieldText(kBalanceField, balanceText(track->balance));
        break;
    default:
        break;
    }
}
