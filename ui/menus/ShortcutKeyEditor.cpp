/*
 * Shows a modal window that lists every command with a shortcut key, grouped under the menu bar's
 * names and drawn as text in two columns. The constructor builds the lists once, from the menus of
 * a temporary MenuBarManager. It then adds ids up to kLastListedCommand that have a key but appear
 * in no menu, placing each under the menu whose name equals its category. layout turns the lists
 * into positioned texts for a given width, reading the key assignments again on each call, and
 * paint draws exactly what layout returns.
 */
#include "ui/menus/ShortcutKeyEditor.h"

#include "app/commands/CommandManager.h"
#include "app/core/TextFormatting.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/menus/MenuBarManager.h"

namespace Tavrel
{
namespace
{
constexpr juce::CommandID kLastListedCommand = 41;

// Uses font 2 of the stored look-and-feel at this height when there is one, otherwise a plain
// font, then passes it through fontForText; layout measures keys with this same function so that
// its widths match what paint draws.
juce::Font fontOfHeight(float height, const juce::String& text)
{
    juce::Font font(height);
    if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        font = look->getFont(2, height, juce::Font::plain);
    return CTVLookAndFeel::fontForText(text, font);
}
} // namespace

ShortcutKeyEditor::ShortcutKeyEditor()
    : FadingModalWindow(kFadeMs)
{
    CommandManager* commands = CommandManager::GetStoredInstance();
    if (commands == nullptr)
        return;
    // With a null window the manager is used here only to build the names and menus.
    MenuBarManager menus(nullptr);
    m_categories = menus.getMenuBarNames();
    juce::KeyPressMappingSet& mappings = *commands->getKeyMappings();
    // Indexed by command id, so slot 0 stays unused and ids above kLastListedCommand are never
    // marked.
    std::vector<bool> listed(kLastListedCommand + 1, false);
    for (int i = 0; i < m_categories.size(); ++i)
    {
        juce::Array<juce::CommandID> ids;
        collectMenuShortcutCommands(ids, menus.getMenuForIndex(i, m_categories[i]), mappings);
        for (const juce::CommandID id : ids)
            if (id >= 1 && id <= kLastListedCommand)
                listed[static_cast<size_t>(id)] = true;
        // m_commands gets one list per category, empty ones included, so that index c of
        // m_commands matches m_categories[c] in layout.
        m_commands.push_back(ids);
    }
    // Commands of no menu that have a key are listed under the menu named
    // like their category.
    for (juce::CommandID id = 1; id <= kLastListedCommand; ++id)
    {
        if (listed[static_cast<size_t>(id)] || mappings.getKeyPressesAssignedToCommand(id).isEmpty())
            continue;
        const juce::ApplicationCommandInfo* info = commands->getCommandForID(id);
        if (info == nullptr || (info->flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) != 0)
            continue;
        // A command whose category matches no menu name is not listed.
        const int category = m_categories.indexOf(info->categoryName);
        if (category >= 0)
            m_commands[static_cast<size_t>(category)].add(id);
    }
}

void ShortcutKeyEditor::showShortcutKeyEditor(juce::Component* parent)
{
    // Nothing is shown without a parent or a running message manager.
    if (parent == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    show(new ShortcutKeyEditor(), parent, kWidth, kHeight);
}

std::vector<ShortcutKeyEditor::Text> ShortcutKeyEditor::layout(int width) const
{
    std::vector<Text> texts;
    CommandManager* commands = CommandManager::GetStoredInstance();
    if (commands == nullptr)
        return texts;
    const juce::KeyPressMappingSet& mappings = *commands->getKeyMappings();
    // Each column is half the width less 36 px: a width of 600 gives 264 px columns, and the
    // second column starts at x 310.
    const int columnWidth = width / 2 - 36;
    int x = 10;
    int y = 10;
    for (size_t c = 0; c < m_commands.size(); ++c)
    {
        if (m_commands[c].isEmpty())
            continue;
        // Empty categories are skipped before this check, so if category kSecondColumnCategory is
        // empty, the categories after it stay in the left column.
        if (static_cast<int>(c) == kSecondColumnCategory)
        {
            x = width / 2 + 10;
            y = 10;
        }
        texts.push_back(
            {m_categories[static_cast<int>(c)], {x, y, columnWidth, 14}, juce::Justification::centredLeft, 14.0f});
        // A heading takes 24 px, each command row 16 px, and each group ends with an 8 px gap.
        y += 24;
        for (const juce::CommandID id : m_commands[c])
        {
            juce::String name = commands->getNameOfCommand(id);
            // Quit's registered name is replaced by the Exit text that the File menu shows.
            if (id == juce::StandardApplicationCommandIDs::quit)
                name = uiText("Menu_Item_Exit");
            const juce::Rectangle<int> box(x + 8, y, columnWidth - 8, 12);
            const juce::Array<juce::KeyPress> keys = mappings.getKeyPressesAssignedToCommand(id);
            juce::Rectangle<int> nameBox = box;
            if (!keys.isEmpty())
            {
                // Only the first assigned key is shown.
                const juce::String key = describeKeyPress(keys.getFirst().getTextDescription());
                texts.push_back({key, box, juce::Justification::centredRight, 12.0f});
                // A long name is squeezed into what the key leaves, rather
                // than drawn over it.
                const int keyWidth = juce::roundToInt(fontOfHeight(12.0f, key).getStringWidthFloat(key)) + 6;
                nameBox.setWidth(juce::jmax(0, box.getWidth() - keyWidth));
            }
            texts.push_back({name, nameBox, juce::Justification::centredLeft, 12.0f});
            y += 16;
        }
        y += 8;
    }
    return texts;
}

void ShortcutKeyEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    for (const Text& text : layout(getWidth()))
    {
        g.setFont(fontOfHeight(text.fontHeight, text.text));
        // Text that is too long is squeezed horizontally down to 60 % on a single line before it
        // is cut.
        g.drawFittedText(text.text, text.box, text.justification, 1, 0.6f);
    }
}
} // namespace Tavrel
