/*
 * Runs the application object's start, its answers to later starts and its shutdown. main hands
 * the start arguments, folder and instance claim to setStart before the framework runs. initialise
 * then either shows why the start was refused and quits with 1, or builds the singletons, the
 * host, the UI services, the hand-over queue and the main window, handles the start files and
 * checks the last run. Later starts' items reach receiveHandOver, wait in a locked global list and
 * are passed to the queue by answerWake once startedUp is set. shutdown releases what initialise
 * made, with a shorter path for a refused start.
 */
#include "ui/app/CTVApp.h"

#include "app/commands/CommandManager.h"
#include "app/core/CTVPreferences.h"
#include "app/core/CTVResourceManager.h"
#include "app/devices/CTVAudioDeviceManager.h"
#include "app/host/CTVHost.h"
#include "app/songlist/SongListFlows.h"
#include "engine/audiofile/media/CAudioDecodeTempFileManager.h"
#include "platform/instance/SingleInstance.h"
#include "platform/thread/QuitSignals.h"
#include "session/manager/ExportManager.h"
#include "session/parameters/CommonExportParameter.h"
#include "ui/app/DesktopUiServices.h"
#include "ui/app/HandOverQueue.h"
#include "ui/app/StartUp.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/main/CTVMainWindow.h"
#include "ui/main/MainComponentCommand.h"
#include "ui/widgets/LabelWithInlineEditor.h"
#include "ui/windows/DialogManager.h"
#include "ui/windows/MessageBoxes.h"

#include <mutex>

namespace
{
// Guards g_handOvers: receiveHandOver appends to it while deliverHandOvers swaps it out.
std::mutex g_handOverLock;
std::vector<std::vector<std::string>> g_handOvers;

// Filled once by setStart before the framework starts; initialise and showStartProblems read them.
std::vector<std::string> g_startArguments;
std::string g_startFolder;
qm::platform::InstanceClaim g_startClaim;

// Fetches a UI string, puts path where "%1" stands and turns each "##" into a line break; "Folder
// %1##kept" with path /x reads "Folder /x" and "kept" on two lines.
juce::String boxText(const char* key, const juce::String& path = {})
{
    return Tavrel::uiText(key).replace("%1", path).replace("##", "\n");
}
} // namespace

// None gives an empty text, which callers treat as nothing to show. The two file problems give
// their text, prefixed by a failed role's verdict and a blank line.
juce::String CTVApp::claimText(const qm::platform::InstanceClaim& claim)
{
    using qm::platform::InstanceProblem;
    const juce::String path = juce::String::fromUTF8(claim.path.c_str());
    juce::String text;
    switch (claim.problem)
    {
    case InstanceProblem::None:
        return {};
    case InstanceProblem::FolderNotPrivate:
        text = boxText("Other_InstanceFolderNotPrivate", path);
        break;
    case InstanceProblem::FileNotOurs:
        text = boxText("Other_InstanceFileNotOurs", path);
        break;
    case InstanceProblem::NoAnswer:
        // Returns at once, so NoAnswer never gets the failed-role prefix below.
        return boxText("Other_InstanceNoAnswer");
    }
    // Only a held lock tells that a program runs; a lock that is not ours
    // tells nothing.
    if (claim.role == qm::platform::InstanceRole::Failed)
        text = boxText(claim.otherRunning ? "Other_InstanceAlreadyRunning" : "Other_InstanceStartEnds") + "\n\n" + text;
    return text;
}

void CTVApp::setStart(std::vector<std::string> arguments, std::string workingFolder, qm::platform::InstanceClaim claim)
{
    g_startArguments = std::move(arguments);
    g_startFolder = std::move(workingFolder);
    g_startClaim = std::move(claim);
}

// Only queues and wakes; the items are handled later on the message loop by answerWake.
void CTVApp::receiveHandOver(std::vector<std::string> items)
{
    {
        std::lock_guard<std::mutex> guard(g_handOverLock);
        g_handOvers.push_back(std::move(items));
    }
    qm::platform::wakeMessageLoop();
}

// Before initialise made the queue this returns and the items stay in the global list for a later
// call. Swapping under the lock keeps it held briefly; items arriving meanwhile land in the
// emptied list.
void CTVApp::deliverHandOvers()
{
    if (handOvers == nullptr)
        return;
    std::vector<std::vector<std::string>> arrived;
    {
        std::lock_guard<std::mutex> guard(g_handOverLock);
        arrived.swap(g_handOvers);
    }
    for (std::vector<std::string>& items : arrived)
        handOvers->add(std::move(items));
    handOvers->deliver();
}

CTVApp::CTVApp() = default;
CTVApp::~CTVApp() = default;

void CTVApp::initialise(const juce::String&)
{
    // Quit signals and later starts' hand-overs wake the message loop
    // through a pipe it watches; one during start-up is answered once the
    // loop runs.
    qm::platform::installQuitSignalHandlers();
    // A refused start registers the wake callback so a quit signal can end the box, loads only
    // resources and the look, shows claimText and quits with return value 1.
    if (g_startClaim.role == qm::platform::InstanceRole::Failed)
    {
        // Another program may be running: nothing of its settings or
        // recovery files is touched, only the reason is shown.
        refusedStart = true;
        // A quit signal ends the box's modal loop as it ends the main
        // window's.
        wakeFd = qm::platform::messageWakeFd();
        if (wakeFd >= 0)
            juce::LinuxEventLoop::registerFdCallback(wakeFd, [this](int) { answerWake(); });
        CTVResourceManager::GetInstance();
        if (CTVLookAndFeel* look = CTVLookAndFeel::GetInstance())
            juce::LookAndFeel::setDefaultLookAndFeel(look);
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, getApplicationName(), claimText(g_startClaim));
        setApplicationReturnValue(1);
        quit();
        return;
    }
    // The host is made before the main window, which takes it by reference; without a host no
    // window is made and HandleCommandLine does nothing.
    wakeFd = qm::platform::messageWakeFd();
    if (wakeFd >= 0)
        juce::LinuxEventLoop::registerFdCallback(wakeFd, [this](int) { answerWake(); });
    CTVResourceManager::GetInstance();
    CTVPreferences::GetInstance();
    if (CTVLookAndFeel* look = CTVLookAndFeel::GetInstance())
        juce::LookAndFeel::setDefaultLookAndFeel(look);
    Tavrel::DialogManager::GetInstance();
    // The decoding layer needs no start.
    if (CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetInstance())
        devices->LoadSettings();
    Tavrel::ExportManager::GetInstance();
    host = CTVHost::GetInstance();
    if (host != nullptr)
        host->loadPlayerPreferences();

    // The core's questions and choosers are answered by the user interface
    // from here on.
    uiServices = std::make_unique<Tavrel::DesktopUiServices>();
    Tavrel::UiServices::install(uiServices.get());
    // Each hand-over's first item is the working folder and the rest are arguments; an empty one
    // is ignored.
    handOvers = std::make_unique<Tavrel::HandOverQueue>([this](const std::vector<std::string>& items) {
        if (!items.empty())
            HandleCommandLine(std::vector<std::string>(items.begin() + 1, items.end()), items[0]);
    });
    if (host != nullptr)
        mainWindow = std::make_unique<CTVMainWindow>(*host);

    // Start problems are told before the start files are handled and before the crash question.
    showStartProblems();
    HandleCommandLine(g_startArguments, g_startFolder);
    // There is no input method to switch off here; the in-place editors
    // still keep no undo history of their own.
    LabelWithInlineEditor::setUseUndoDisabledEditors(true);
    checkLastRun();
    // Set only here so answerWake delivers no hand-over mid-start; the call below then delivers
    // those that came meanwhile.
    startedUp = true;
    // Hand-overs that came while starting up.
    deliverHandOvers();
}

void CTVApp::showStartProblems()
{
    // Told once; the program then runs without them.
    const CTVPreferences* preferences = CTVPreferences::GetStoredInstance();
    const juce::String unwritable =
        Tavrel::unwritableSettingsFolder(preferences != nullptr && preferences->IsOpen(),
                                         CHfcPreferences::GetSettingsFile(), CTVHost::GetRecoveryFolder());
    if (unwritable.isNotEmpty())
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                         boxText("Other_SettingsNotKept", unwritable));
    const juce::String guard = claimText(g_startClaim);
    if (guard.isNotEmpty())
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, getApplicationName(), guard);
    // Where the settings or recovery folder cannot be written, a refused
    // recovery file was told of with the folder: no file was planted there.
    if (host != nullptr && host->GetRefusedRecoveryFile().isNotEmpty() && unwritable.isEmpty())
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                         boxText("Other_InstanceFileNotOurs", host->GetRefusedRecoveryFile()));
}

// shutdown writes 1 to kNormalQuitValue. Here any value but 0, including -1 for a missing entry,
// is reset to 0 and nothing more happens. A 0 means the last run never reached shutdown, so
// leftovers are deleted and restoring is offered. After a clean quit: 1 becomes 0. After a crash:
// 0 stays, and the box appears.
void CTVApp::checkLastRun()
{
    Tavrel::CommonExportParameter common;
    common.loadFromRegistry();
    const juce::String temporaryFolder = common.getItemText(Tavrel::CommonExportParameter::kTempDirectory);
    CAudioDecodeTempFileManager::GetInstance();

    CTVPreferences* preferences = CTVPreferences::GetStoredInstance();
    if (preferences == nullptr || !preferences->IsOpen())
        return;
    if (preferences->GetInt(kNormalQuitValue, -1) != 0)
    {
        preferences->SetInt(kNormalQuitValue, 0);
        return;
    }
    juce::StringArray folders = common.getRecentFolders();
    // The temporary folder goes first in the list; a relative one is passed as an empty File.
    folders.insert(0, temporaryFolder);
    Tavrel::deleteLeftovers(juce::File::isAbsolutePath(temporaryFolder) ? juce::File(temporaryFolder) : juce::File(),
                            folders);
    const bool restore = showOkCancelBox(juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                         Tavrel::uiText("Other_RecentlyCrashed").replace("##", "\n"),
                                         Tavrel::uiText("Button_Restore"), Tavrel::uiText("Button_DontRestore"));
    if (restore && host != nullptr)
        Tavrel::restoreLastSession(*host);
}

// A refused start undoes only the wake callback, the look-and-feel and the resources, the only
// things its path made.
void CTVApp::shutdown()
{
    if (refusedStart)
    {
        if (wakeFd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(wakeFd);
        wakeFd = -1;
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        CTVLookAndFeel::Release();
        CTVResourceManager::Release();
        return;
    }
    if (wakeFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(wakeFd);
    wakeFd = -1;
    // The main window is reset before the UI services are uninstalled and the host released. The
    // host saves its player preferences before its release. The clean-quit mark is written while
    // preferences are still open.
    qm::platform::releaseSingleInstance();
    // Hand-overs still waiting go with the program.
    handOvers.reset();
    mainWindow.reset();
    Tavrel::UiServices::install(nullptr);
    uiServices.reset();
    if (host != nullptr)
        host->savePlayerPreferences();
    CTVHost::Release();
    host = nullptr;
    CAudioDecodeTempFileManager::DeleteTempFiles();
    // Writing 1 tells the next checkLastRun that this run ended normally.
    if (CTVPreferences* preferences = CTVPreferences::GetStoredInstance();
        preferences != nullptr && preferences->IsOpen())
        preferences->SetInt(kNormalQuitValue, 1);
    Tavrel::ExportManager::Release();
    if (CTVAudioDeviceManager* devices = CTVAudioDeviceManager::GetStoredInstance())
        devices->SaveSettings();
    CTVAudioDeviceManager::Release();
    Tavrel::DialogManager::Release();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    CTVLookAndFeel::Release();
    CTVPreferences::Release();
    CTVResourceManager::Release();
}

void CTVApp::HandleCommandLine(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    if (host == nullptr)
        return;
    Tavrel::handleCommandLineFiles(Tavrel::commandLineFiles(arguments, workingDirectory), *host, mainWindow.get());
}

void CTVApp::HandleCommandLine(const std::vector<std::string>& arguments, const std::string& workingFolder)
{
    if (host == nullptr)
        return;
    juce::StringArray refused;
    // Names that commandLineFiles refuses are listed one per line in a single box; the accepted
    // files are still handled.
    const juce::StringArray files = Tavrel::commandLineFiles(arguments, workingFolder, refused);
    if (!refused.isEmpty())
        showOkMessageBox(juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                         boxText("Other_InvalidFileNames", refused.joinIntoString("\n")));
    Tavrel::handleCommandLineFiles(files, *host, mainWindow.get());
}

void CTVApp::anotherInstanceStarted(const juce::String& commandLine)
{
    // The first line is the folder; a relative or empty one falls back to the current working
    // directory.
    juce::StringArray lines = juce::StringArray::fromLines(commandLine);
    if (lines.isEmpty())
        return;
    const juce::String folder = lines[0];
    lines.remove(0);
    HandleCommandLine(lines, juce::File::isAbsolutePath(folder) ? juce::File(folder)
                                                                : juce::File::getCurrentWorkingDirectory());
}

void CTVApp::systemRequestedQuit()
{
    Tavrel::ExportManager* exports = Tavrel::ExportManager::GetStoredInstance();
    // While an export session kind is nonzero, quitting goes through the quit-safely command
    // instead of ending at once; with no command manager nothing happens.
    if (exports != nullptr && exports->getCurrentSessionKind() != 0)
    {
        if (Tavrel::CommandManager* commands = Tavrel::CommandManager::GetStoredInstance())
            commands->invokeDirectly(Tavrel::kCommandQuitSafely, false);
        return;
    }
    quit();
}

void CTVApp::answerWake()
{
    // Draining first stops the watched descriptor from staying readable and calling again; a quit
    // signal is acted on before pending hand-overs are delivered.
    qm::platform::drainMessageWake();
    if (qm::platform::takeQuitSignal())
        systemRequestedQuit();
    if (startedUp)
        deliverHandOvers();
}
