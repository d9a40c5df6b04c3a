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
// in front of it. Its New Folder button (in a save chooser and in a chooser
// of folders) opens the program's own box (a dialog of the main window,
// placed and whole like every box, with the keyboard in its name field); the
// chooser itself has the keyboard in its file-name field when it first
// becomes active (in its list where the field takes no typing).
class ChooserDialogBox : public juce::FileChooserDialogBox, private juce::ComponentListener
{
public:
    ChooserDialogBox(const juce::String& title, juce::FileBrowserComponent& browser, bool folders)
        : juce::FileChooserDialogBox(title, {}, browser, false,
                                     browser.findColour(juce::AlertWindow::backgroundColourId)),
          m_browser(browser),
          m_folders(folders)
    {
        DialogStacking::markAsDialog(*this, true);
        m_newFolder = findNewFolderButton(*this);
        if (m_newFolder != nullptr)
        {
            m_newFolder->onClick = [this] { createNewFolder(); };
            // The framework shows its New Folder button in save choosers
            // alone, and hides it again at every change of the selection:
            // a chooser of folders keeps it shown while the folder it shows
            // exists.
            if (m_folders)
            {
                m_newFolder->addComponentListener(this);
                componentVisibilityChanged(*m_newFolder);
            }
        }
        if (juce::TextEditor* field = fileNameField())
        {
            // The field keeps Escape to itself: with the keyboard there,
            // Escape still cancels the chooser, as Cancel does.
            field->onEscapeKey = [this] { exitModalState(0); };
            // The field keeps Return too, and the browser only moves into a
            // folder named there: in a chooser of folders Return chooses
            // the folder the field names (the folder shown while it is
            // empty), as OK does. A name that ends in the separator still
            // moves into that folder, and a name of no folder is left to
            // the browser.
            if (m_folders)
                field->onReturnKey = [this, field, browse = field->onReturnKey] {
                    if (namesFolderToChoose(field->getText()))
                        exitModalState(1);
                    else if (browse)
                        browse();
                };
        }
    }

    ~ChooserDialogBox() override
    {
        if (m_newFolder != nullptr && m_folders)
            m_newFolder->removeComponentListener(this);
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
    void componentVisibilityChanged(juce::Component& component) override
    {
        if (&component == m_newFolder && !component.isVisible() && m_browser.getRoot().isDirectory())
            component.setVisible(true);
    }

    // The field's text names an existing folder to choose (empty: the folder
    // shown), not one to move into.
    bool namesFolderToChoose(const juce::String& text) const
    {
        return !text.endsWithChar(juce::File::getSeparatorChar()) && m_browser.getSelectedFile(0).isDirectory();
    }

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
    const bool m_folders;
    juce::TextButton* m_newFolder = nullptr;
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
    ChooserDialogBox box(request.title, browser, folders);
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

bool DialogManager::browseForFolder(juce::File& folder, const juce::String& title, const juce::File& start)
{
    ChooserRequest request;
    request.title = title;
    request.start = start;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    juce::Array<juce::File> results;
    if (!runChooser(request, results) || results.isEmpty())
        return false;
    folder = results.getFirst();
    return true;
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
