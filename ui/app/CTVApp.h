#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/instance/SingleInstance.h"

class CTVHost;
class CTVMainWindow;

namespace Tavrel
{
class DesktopUiServices;
class HandOverQueue;
} // namespace Tavrel

// The application object: makes the process-wide objects in their order,
// the main window, handles the command line (its own and a later start's),
// notices through "AppHasNormallyQuit" that the last run ended abnormally
// (then clears up after it and offers to restore its song list), and takes
// everything down again in the reverse order. Message thread.
class CTVApp : public juce::JUCEApplication
{
public:
    static constexpr const char* kNormalQuitValue = "AppHasNormallyQuit";

    CTVApp();
    ~CTVApp() override;

    const juce::String getApplicationName() override { return "QUILLMARK"; }
    const juce::String getApplicationVersion() override { return "1.0.0.0"; }
    // The process's own guard keeps one instance per user and hands later
    // starts over; the framework's machine-wide lock is not used.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    // `commandLine` is a later start's working directory and arguments, one
    // per line, the folder first.
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // Opens or adds the files of a command line given in that folder.
    void HandleCommandLine(const juce::StringArray& arguments, const juce::File& workingDirectory);
    // The same for arguments and a folder as the system passes them (bytes);
    // names that are not valid text are left out and shown to the user.
    void HandleCommandLine(const std::vector<std::string>& arguments, const std::string& workingFolder);

    CTVMainWindow* getMainWindow() const { return mainWindow.get(); }

    // A later start's working folder and arguments, from the single-instance
    // guard's thread. They wait until start-up has finished (the crash
    // question included) and are then handled on the message thread, one
    // after another, each once no dialog, sheet, edit or session holds the
    // song list (HandOverQueue).
    static void receiveHandOver(std::vector<std::string> items);

    // This start's own arguments (bytes, without the program) and working
    // folder, and what the single-instance guard said; set by the process
    // entry before the framework runs. A start that the guard refused only
    // tells the user why and ends with 1, touching nothing else.
    static void setStart(std::vector<std::string> arguments, std::string workingFolder,
                         qm::platform::InstanceClaim claim);

    // What the user is told about the single-instance guard's answer, in
    // the string table's language; empty when there is nothing to tell.
    static juce::String claimText(const qm::platform::InstanceClaim& claim);

private:
    // A quit signal or a later start woke the message loop.
    void answerWake();
    void checkLastRun();
    // Tells the user what the guard or the controller refused at start-up.
    void showStartProblems();

    void deliverHandOvers();

    bool startedUp = false;
    bool refusedStart = false;
    // The watched read end of the wake-up pipe; -1 when not watched.
    int wakeFd = -1;
    CTVHost* host = nullptr;
    std::unique_ptr<Tavrel::DesktopUiServices> uiServices;
    // From start-up to shut-down; the guard's thread hands over through a
    // list of its own, which is moved here on the message thread.
    std::unique_ptr<Tavrel::HandOverQueue> handOvers;
    std::unique_ptr<CTVMainWindow> mainWindow;
};
