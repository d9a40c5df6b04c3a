#include "ui/windows/DialogManager.h"

#include "app/core/CTVPreferences.h"
#include "app/core/TextFormatting.h"
#include "app/host/CTVHost.h"
#include "ui/look/UiText.h"
#include "ui/picture/EmbeddedImagePreviewComponent.h"
#include "ui/windows/DialogPlacement.h"
#include "ui/windows/DialogStacking.h"
#include "ui/windows/MessageBoxes.h"

#include <memory>

namespace Tavrel
{
namespace
{
DialogManager::ChooserHook& chooserHook()
{
    static DialogManager::ChooserHook hook;
    return hook;
}

constexpr const char* kSongListExtension = ".qmpl";

// The framework's chooser dialog as a modal dialog of the main window, kept
// in front of it. Its New Folder button opens the program's own box (a
// dialog of the main window, placed and whole like every box, with the
// keyboard in its name field); the chooser itself has the keyboard in its
// file-name field when it first becomes active (in its list where the field
// takes no typing).
class ChooserDialogBox : public juce::FileChooserDialogBox
{
public:
    ChooserDialogBox(const juce::String& title, juce::FileBrowserComponent& browser)
        : juce::FileChooserDialogBox(title, {}, browser, false,
                                     browser.findColour(juce::AlertWindow::backgroundColourId)),
          m_browser(browser)
    {
        DialogStacking::markAsDialog(*this, true);
        if (juce::TextButton* button = findNewFolderButton(*this))
            button->onClick = [this] { createNewFolder(); };
        // The field keeps Escape to itself: with the keyboard there, Escape
        // still cancels the chooser, as Cancel does.
        if (juce::TextEditor* field = fileNameField())
            field->onEscapeKey = [this] { exitModalState(0); };
    }

    // Centres the dialog over the window and keeps it there, at its size,
    // until the window manager has shown it so.
    void placeOver(juce::Component* window, int width, int height) { m_placement.placeOver(window, width, height); }

    void moved() override
    {
        juce::FileChooserDialogBox::moved();
        m_placement.windowBoundsChanged();
    }

    void resized() override
    {
        juce::FileChooserDialogBox::resized();
        m_placement.windowBoundsChanged();
    }

    void activeWindowStatusChanged() override
    {
        juce::FileChooserDialogBox::activeWindowStatusChanged();
        if (!isActiveWindow())
            return;
        m_placement.windowActivated();
        if (!hasKeyboardFocus(true) || hasKeyboardFocus(false))
            focusFileNameField();
    }

    // The framework gives the keyboard to the window itself when it makes
    // it modal or active (before or after the window manager has shown it):
    // it goes on to the field, where typing a name has an effect.
    void focusGained(FocusChangeType cause) override
    {
        juce::FileChooserDialogBox::focusGained(cause);
        focusFileNameField();
    }

    void inputAttemptWhenModal() override
    {
        juce::FileChooserDialogBox::inputAttemptWhenModal();
        DialogStacking::keepDialogsInFront();
    }

private:
    // The framework's New Folder button, found by its text.
    static juce::TextButton* findNewFolderButton(juce::Component& root)
    {
        for (juce::Component* child : root.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*>(child);
                button != nullptr && button->getButtonText() == juce::translate("New Folder"))
                return button;
            if (juce::TextButton* found = findNewFolderButton(*child))
                return found;
        }
        return nullptr;
    }

    // Gives the keyboard to the file-name field, or to the list where the
    // field takes no typing (several files are chosen).
    void focusFileNameField()
    {
        juce::Component* target = dynamic_cast<juce::Component*>(m_browser.getDisplayComponent());
        if (juce::TextEditor* field = fileNameField(); field != nullptr && field->isShowing() && !field->isReadOnly())
            target = field;
        if (target != nullptr && target->isShowing())
            target->grabKeyboardFocus();
    }

    // The browser's file-name field (its one text field).
    juce::TextEditor* fileNameField() const
    {
        for (juce::Component* child : m_browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                return field;
        return nullptr;
    }

    // Asks for the new folder's name (in the framework's texts, which the
    // string table translates) and makes the folder in the folder shown.
    // The keyboard then goes back where it was in the chooser.
    void createNewFolder()
    {
        const juce::File parent = m_browser.getRoot();
        if (!parent.isDirectory())
            return;
        const juce::Component::SafePointer<juce::Component> focused = juce::Component::getCurrentlyFocusedComponent();
        const juce::String name = askFolderName();
        if (name.isNotEmpty() && !parent.getChildFile(name).createDirectory().wasOk())
            showOkMessageBox(juce::MessageBoxIconType::WarningIcon, juce::translate("New Folder"),
                             juce::translate("Couldn't create the folder!"));
        m_browser.refresh();
        if (focused != nullptr && focused->isShowing() && isParentOf(focused))
            focused->grabKeyboardFocus();
        else
            focusFileNameField();
    }

    // The name confirmed in the box, as a legal file name; empty when the
    // box was cancelled.
    static juce::String askFolderName()
    {
        const juce::String nameField = "Folder Name";
        CustomAlertWindow box(juce::translate("New Folder"), juce::translate("Please enter the name for the folder"),
                              juce::MessageBoxIconType::NoIcon);
        box.addTextEditor(nameField, {}, {}, false);
        box.addButton(juce::translate("Create Folder"), 1, juce::KeyPress(juce::KeyPress::returnKey));
        box.addButton(juce::translate("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        if (box.runModalLoop() != 1)
            return {};
        return juce::File::createLegalFileName(box.getTextEditorContents(nameField));
    }

    juce::FileBrowserComponent& m_browser;
    DialogPlacement m_placement{*this, DialogPlacement::Size::held};
};
} // namespace

void DialogManager::setChooserHookForTests(ChooserHook hook)
{
    chooserHook() = std::move(hook);
}

juce::String DialogManager::valueName(int mode)
{
    return "FileChooser_InitialPath_" + juce::String(mode);
}

DialogManager::DialogManager()
{
    CTVPreferences* preferences = CTVPreferences::GetInstance();
    for (int mode = 0; mode < kModeCount; ++mode)
        m_initialPaths.add(preferences != nullptr ? preferences->GetString(valueName(mode), {}) : juce::String());
    CTVPreferences::Release();
}

DialogManager::~DialogManager()
{
    CTVPreferences* preferences = CTVPreferences::GetInstance();
    if (preferences != nullptr)
        for (int mode = 0; mode < kModeCount; ++mode)
            preferences->SetString(valueName(mode), m_initialPaths[mode]);
    CTVPreferences::Release();
}

juce::File DialogManager::getStartingLocation(int mode) const
{
    if (mode < 0 || mode >= kModeCount)
        return {};
    juce::String path = m_initialPaths[mode];
    if (mode == kOpenSongList)
        if (const CTVHost* host = CTVHost::GetStoredInstance(); host != nullptr && host->GetSonglistPath().isNotEmpty())
            path = host->GetSonglistPath();
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    juce::File location(path);
    if (!location.isDirectory())
        location = location.getParentDirectory();
    return location.isDirectory() ? location : juce::File();
}

bool DialogManager::runChooser(const ChooserRequest& request, juce::Array<juce::File>& results)
{
    ++m_chooserCount;
    if (const ChooserHook& hook = chooserHook())
        return hook(request, results);
    // The preview outlives the browser, which holds it.
    std::unique_ptr<EmbeddedImagePreviewComponent> preview;
    if (request.withPreview)
        preview = std::make_unique<EmbeddedImagePreviewComponent>();
    // The framework's dialog, built here rather than through its chooser so
    // that it is a modal dialog of the main window and centred over it.
    const bool files = (request.flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    const bool folders = (request.flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
    const juce::String patterns = request.patterns.containsNonWhitespaceChars() ? request.patterns : "*";
    juce::WildcardFileFilter filter(files ? patterns : juce::String(), folders ? "*" : juce::String(), {});
    juce::FileBrowserComponent browser(request.flags, request.start, &filter, preview.get());
    ChooserDialogBox box(request.title, browser);
    const int width = preview != nullptr ? 400 + preview->getWidth() : 600;
    const int height = 500;
    juce::Component::SafePointer<juce::Component> focused = juce::Component::getCurrentlyFocusedComponent();
    box.placeOver(DialogStacking::getMainWindow(), width, height);
    const bool confirmed = box.runModalLoop() != 0;
    box.setVisible(false);
    if (focused != nullptr && focused->isShowing())
        focused->grabKeyboardFocus();
    if (!confirmed)
        return false;
    for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
        results.add(browser.getSelectedFile(i));
    return true;
}

bool DialogManager::browseForFiles(juce::Array<juce::File>& results, int mode)
{
    ChooserRequest request;
    request.start = getStartingLocation(mode);
    const int openFile = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    switch (mode)
    {
    case kOpenSongList:
        request.title = uiText("Menu_Item_Open");
        request.patterns = juce::String("*") + kSongListExtension;
        request.flags = openFile;
        break;
    case kAddAudioFiles:
        request.title = uiText("Menu_Item_Add");
        request.patterns = getAudioFileWildcards();
        request.flags = openFile | juce::FileBrowserComponent::canSelectMultipleItems;
        break;
    case kOpenFolder:
        request.title = uiText("Menu_Item_OpenFolder");
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
        break;
    case kSelectPicture:
        request.title = uiText("Menu_Item_SelectPicture");
        request.patterns = getWildcardForFileType();
        request.flags = openFile;
        request.withPreview = true;
        break;
    default:
        return false;
    }
    return runChooser(request, results);
}

bool DialogManager::browseForFile(juce::File& file, int mode)
{
    juce::Array<juce::File> results;
    if (!browseForFiles(results, mode) || results.isEmpty())
        return false;
    file = results.getFirst();
    return true;
}

bool DialogManager::browseForFolders(juce::Array<juce::File>& folders)
{
    ChooserRequest request;
    request.title = uiText("Menu_Item_OpenFolder");
    request.start = getStartingLocation(kOpenFolder);
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    return runChooser(request, folders);
}

juce::File DialogManager::withSongListExtension(const juce::File& file)
{
    // The extension is added, never put in place of another: "Live 1.5"
    // keeps its ".5".
    if (file.getFileName().endsWithIgnoreCase(kSongListExtension))
        return file;
    return file.getSiblingFile(file.getFileName() + kSongListExtension);
}

bool DialogManager::browseForSaveAsFile(juce::File& file)
{
    ChooserRequest request;
    request.title = uiText("Menu_Item_SaveAs");
    request.patterns = juce::String("*") + kSongListExtension;
    if (const CTVHost* host = CTVHost::GetStoredInstance();
        host != nullptr && juce::File::isAbsolutePath(host->GetSonglistPath()))
        request.start = juce::File(host->GetSonglistPath());
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Array<juce::File> results;
    if (!runChooser(request, results) || results.isEmpty())
    {
        file = juce::File();
        return false;
    }
    file = withSongListExtension(results.getFirst());
    if (!file.exists())
        return true;
    const juce::String question = uiText("Songlist_AlreadyExists")
                                      .replace("%1", file.getFileName())
                                      .replace("%2", file.getParentDirectory().getFullPathName());
    return showOkCancelBox(juce::MessageBoxIconType::WarningIcon, uiText("Common_WarningDialogTitle"), question,
                           uiText("Button_Replace"), uiText("Button_Cancel"));
}
} // namespace Tavrel
