#include "ui/windows/DialogManager.h"

#include "app/core/CTVPreferences.h"
#include "app/core/TextFormatting.h"
#include "app/host/CTVHost.h"
#include "ui/look/UiText.h"
#include "ui/picture/EmbeddedImagePreviewComponent.h"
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
// in front of it.
class ChooserDialogBox : public juce::FileChooserDialogBox
{
public:
    ChooserDialogBox(const juce::String& title, juce::FileBrowserComponent& browser)
        : juce::FileChooserDialogBox(title, {}, browser, false,
                                     browser.findColour(juce::AlertWindow::backgroundColourId))
    {
        DialogStacking::markAsDialog(*this, true);
    }

    // Centres the dialog over the window and keeps it there, at its size,
    // until the window manager has shown it so.
    void placeOver(juce::Component* window, int width, int height)
    {
        centreAroundComponent(window, width, height);
        m_placed = getBounds();
        m_placedShown = false;
        m_corrections = 0;
    }

    void moved() override
    {
        juce::FileChooserDialogBox::moved();
        // While a window manager takes the window over, the framework can
        // read its place from the server when it is inside the window
        // manager's frame and the frame is still at the screen's corner; no
        // later event need correct that. Its next change of the window's
        // bounds would then put it at the corner for good. The place is
        // checked once the current event has been handled.
        if (getBounds() != m_placed)
            checkPlaceLater();
    }

    // The same for the size: a window manager that takes the window over
    // under load can keep the size the framework made the window with
    // before it was placed (300 x 300), and the framework then takes it on.
    void resized() override
    {
        juce::FileChooserDialogBox::resized();
        if (getBounds() != m_placed)
            checkPlaceLater();
    }

    // Once it is active, the window manager has shown it: whether it shows
    // it where it was put decides whether later moves are the user's.
    void activeWindowStatusChanged() override
    {
        juce::FileChooserDialogBox::activeWindowStatusChanged();
        if (isActiveWindow())
            checkPlaceLater();
    }

    void inputAttemptWhenModal() override
    {
        juce::FileChooserDialogBox::inputAttemptWhenModal();
        DialogStacking::keepDialogsInFront();
    }

private:
    void checkPlaceLater()
    {
        if (m_placedShown || m_checkPending)
            return;
        m_checkPending = true;
        juce::MessageManager::callAsync([self = juce::Component::SafePointer<ChooserDialogBox>(this)] {
            if (self != nullptr)
                self->checkPlace();
        });
    }

    void checkPlace()
    {
        m_checkPending = false;
        juce::Point<int> onScreen;
        bool managed = false;
        if (m_placedShown || !isShowing() || !DialogStacking::readScreenPosition(*this, onScreen, managed))
            return;
        if (managed && onScreen == m_placed.getPosition() && getLocalBounds() == m_placed.withZeroOrigin())
        {
            // Shown where it was put: a later move is the user's (a window
            // manager lets windows without a title bar be dragged too).
            m_placedShown = true;
            if (getPosition() != m_placed.getPosition())
                setTopLeftPosition(m_placed.getPosition()); // brings the framework's idea up to date
            return;
        }
        // Not shown yet where it was put: the framework's idea is out of date,
        // or the window manager placed the window itself. Put again, a few
        // times at most (a window manager may hold it elsewhere).
        if (getBounds() != m_placed && m_corrections < 3)
        {
            ++m_corrections;
            setBounds(m_placed);
        }
    }

    juce::Rectangle<int> m_placed;
    bool m_placedShown = false;
    bool m_checkPending = false;
    int m_corrections = 0;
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
    request.withPreview = true;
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
