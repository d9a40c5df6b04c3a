/*
 * Builds the main window's menu bar from a fixed table of command ids per menu, taking the menu
 * names from the UI text and the command manager from its stored instance. getMenuForIndex walks
 * one menu's list: zero becomes a separator, the negative ids become submenus (recent song lists
 * and the peak-hold and clip-hold families), and every other id becomes a command item whose name,
 * key and enabled state come from the command manager. The recent-list submenu is rebuilt from the
 * host's stored list each time the File menu is built. collectMenuShortcutCommands walks a built
 * menu, submenus included, to gather the commands that have a key; the shortcut key editor lists
 * its results.
 */
#include "ui/menus/MenuBarManager.h"

#include <initializer_list>
#include <iterator>

#include "app/commands/CommandIds.h"
#include "app/commands/CommandManager.h"
#include "app/core/TextFormatting.h"
#include "app/host/CTVHost.h"
#include "ui/look/UiText.h"

namespace Tavrel
{

MenuBarManager::MenuBarManager(juce::Component* mainWindow)
    : m_mainWindow(mainWindow)
{
    // Watching the manager lets command changes refresh the menus; without a stored manager the
    // bar watches nothing.
    if (CommandManager* commands = CommandManager::GetStoredInstance())
        setApplicationCommandManagerToWatch(commands);
}

MenuBarManager::~MenuBarManager()
{
    // Watching stops before destruction so the manager holds no listener pointing at this object.
    setApplicationCommandManagerToWatch(nullptr);
}

juce::StringArray MenuBarManager::getMenuBarNames()
{
    // The five names are in the order of kMenuLayout, because getMenuForIndex uses the bar index
    // directly as an index into that array.
    return {uiText("Menu_Name_File"), uiText("Menu_Name_Edit"), uiText("Menu_Name_View"), uiText("Menu_Name_Controls"),
            uiText("Menu_Name_Help")};
}

juce::String MenuBarManager::describeRecentFile(const juce::File& file)
{
    return file.getFileName() + " : " + formatDateTime(file.getLastModificationTime(), DateTimeStyle::Menu);
}

juce::PopupMenu MenuBarManager::getRecentSongListMenu()
{
    juce::PopupMenu menu;
    CommandManager* commands = CommandManager::GetStoredInstance();
    const CTVHost* host = CTVHost::GetStoredInstance();
    if (commands == nullptr || host == nullptr)
        return menu;
    const juce::StringArray& recent = host->GetRecentSongLists();
    // Entry i always gets id kCommandOpenRecentFirst + i, and the loop ends when the list or that
    // id range runs out, so entries beyond the range are never shown.
    for (int i = 0; i < recent.size() && kCommandOpenRecentFirst + i <= kCommandOpenRecentLast; ++i)
    {
        // A relative path is skipped and leaves the same gap in ids: if entry 1 is relative, entry
        // 2 still gets kCommandOpenRecentFirst + 2.
        if (!juce::File::isAbsolutePath(recent[i]))
            continue;
        const juce::File file(recent[i]);
        // A list deleted since keeps its place: the next entry keeps its id.
        if (!file.existsAsFile())
            continue;
        menu.addCommandItem(commands, kCommandOpenRecentFirst + i, describeRecentFile(file));
    }
    return menu;
}

namespace
{
// What a menu holds, top to bottom: commands by id, separators and the
// submenus, in the order of MenuBarManager::MenuIndex.
constexpr juce::CommandID kSeparator = 0;
// The negative ids exist only in this table; the switch in getMenuForIndex turns each one into a
// submenu, so they never reach the command manager.
constexpr juce::CommandID kRecentListsMenu = -1;
constexpr juce::CommandID kPeakHoldMenu = -2;
constexpr juce::CommandID kClipHoldMenu = -3;
// JUCE's standard quit id, which the switch labels with the Exit text.
constexpr juce::CommandID kExit = juce::StandardApplicationCommandIDs::quit;

// One list per menu, indexed by the menu bar index; a new menu needs both a list here and a name
// in getMenuBarNames.
const std::initializer_list<juce::CommandID> kMenuLayout[] = {
    // File
    {kCommandNew, kCommandOpen, kCommandOpenAutoSaved, kRecentListsMenu, kCommandSave, kCommandSaveAs, kSeparator,
     kCommandAdd, kCommandOpenDisc, kCommandOpenFolder, kSeparator, kCommandRemoveSongs, kCommandCropSongs, kSeparator,
     kCommandExport, kCommandBurnDisc, kSeparator, kExit},
    // Edit
    {kCommandUndo, kCommandRedo, kSeparator, kCommandSelectAll, kCommandInvertSelection, kSeparator, kCommandDivide,
     kSeparator, kCommandCombine, kCommandChannelLink, kSeparator, kCommandBatchEdit, kSeparator, kCommandPreferences},
    // View
    {kPeakHoldMenu, kClipHoldMenu, kSeparator, kCommandFileInfo},
    // Controls
    {kCommandPlayPause, kCommandStop, kSeparator, kCommandPlayFrom, kCommandPlayTo, kSeparator, kCommandNextSong,
     kCommandPreviousSong},
    // Help
    {kCommandUsersGuide, kCommandEditShortcutKeys, kCommandAbout},
};

// Adds every id from first to last inclusive, in id order, so each family has to occupy a
// contiguous id range.
juce::PopupMenu familyMenu(CommandManager* commands, juce::CommandID first, juce::CommandID last)
{
    juce::PopupMenu menu;
    for (juce::CommandID id = first; id <= last; ++id)
        menu.addCommandItem(commands, id);
    return menu;
}
} // namespace

juce::PopupMenu MenuBarManager::getMenuForIndex(int index, const juce::String&)
{
    juce::PopupMenu menu;
    CommandManager* commands = CommandManager::GetStoredInstance();
    // With no manager, or with an index outside the layout, the menu comes back empty rather than
    // reading past the array.
    if (commands == nullptr || index < 0 || index >= static_cast<int>(std::size(kMenuLayout)))
        return menu;
    for (const juce::CommandID id : kMenuLayout[index])
    {
        switch (id)
        {
        case kSeparator:
            menu.addSeparator();
            break;
        case kRecentListsMenu: {
            const juce::PopupMenu recent = getRecentSongListMenu();
            // When no recent list passed the checks, the submenu is still shown but disabled, so
            // the File menu keeps the same shape.
            menu.addSubMenu(uiText("Menu_Item_OpenRecent"), recent, recent.getNumItems() > 0);
            break;
        }
        case kPeakHoldMenu:
            menu.addSubMenu(uiText("Menu_Item_PeakHold"),
                            familyMenu(commands, kCommandPeakHoldFirst, kCommandPeakHoldLast));
            break;
        case kClipHoldMenu:
            menu.addSubMenu(uiText("Menu_Item_ClipHold"),
                            familyMenu(commands, kCommandClipHoldFirst, kCommandClipHoldLast));
            break;
        case kExit:
            menu.addCommandItem(commands, kExit, uiText("Menu_Item_Exit"));
            break;
        case kCommandPlayPause: {
            // The menu says what the command will do now.
            const CTVHost* host = CTVHost::GetStoredInstance();
            // With no host, playback counts as stopped and the item reads Play.
            const bool playing = host != nullptr && host->GetTransportState() == CTVHost::kPlaying;
            menu.addCommandItem(commands, id, uiText(playing ? "Menu_Item_Pause" : "Menu_Item_Play"));
            break;
        }
        default:
            // The item's name, key and enabled state come from the command's registered info.
            menu.addCommandItem(commands, id);
            break;
        }
    }
    return menu;
}

void collectMenuShortcutCommands(juce::Array<juce::CommandID>& ids, const juce::PopupMenu& menu,
                                 const juce::KeyPressMappingSet& mappings)
{
    // The walk is depth first and appends ids in menu order, so the editor lists commands in the
    // order the menus show them.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            collectMenuShortcutCommands(ids, *item.subMenu, mappings);
            continue;
        }
        // Separators have id 0, and items that are not command items have no manager; both are
        // skipped.
        if (item.commandManager == nullptr || item.itemID == 0)
            continue;
        const juce::ApplicationCommandInfo* info = item.commandManager->getCommandForID(item.itemID);
        // Commands flagged as hidden from the key editor stay out, and so do commands with no key
        // assigned.
        if (info == nullptr || (info->flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) != 0)
            continue;
        if (mappings.getKeyPressesAssignedToCommand(item.itemID).isEmpty())
            continue;
        ids.add(item.itemID);
    }
}
} // namespace Tavrel
