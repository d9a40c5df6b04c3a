/*
 * Turns a start's command line into absolute file names and sends them to the song list or the
 * main window. It also checks that the settings and recovery folders can be written, and removes
 * what a crashed run left behind. The byte-level commandLineFiles filters out names that are not
 * valid UTF-8 and passes the rest to the string-level one.
 */
#include "ui/app/StartUp.h"

#include "app/core/WideText.h"
#include "app/host/CTVHost.h"
#include "app/songlist/SongListFlows.h"
#include "platform/text/Utf8Text.h"
#include "session/export/DiscBurnSession.h"
#include "ui/main/CTVMainWindow.h"

namespace Tavrel
{
juce::StringArray commandLineFiles(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    juce::StringArray files;
    for (const juce::String& argument : arguments)
    {
        // An absolute name is kept as it is; a relative "a.wav" given in /home/u becomes
        // /home/u/a.wav.
        if (argument.isEmpty() || juce::File::isAbsolutePath(argument))
            files.add(argument);
        else
            files.add(workingDirectory.getChildFile(argument).getFullPathName());
    }
    return files;
}

juce::StringArray commandLineFiles(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                   juce::StringArray& refused)
{
    const bool folderIsText = qm::platform::isValidUtf8(workingFolder);
    // This process's own working directory stands in when the given folder is not valid UTF-8 or
    // not absolute. Relative names reach it only in the second case, since the first case refuses
    // them below.
    const juce::File folder = folderIsText && juce::File::isAbsolutePath(juce::String::fromUTF8(workingFolder.c_str()))
                                  ? juce::File(juce::String::fromUTF8(workingFolder.c_str()))
                                  : juce::File::getCurrentWorkingDirectory();
    juce::StringArray names;
    for (const std::string& argument : arguments)
    {
        // An empty argument does not count as relative here, so it passes on and stays an empty
        // name.
        const bool relative = !argument.empty() && argument.front() != '/';
        // A relative name refused because of its folder is shown joined to that folder with '/',
        // so the user sees the whole path.
        if (!qm::platform::isValidUtf8(argument) || (relative && !folderIsText))
            refused.add(shownBytes(relative && !folderIsText ? workingFolder + "/" + argument : argument));
        else
            names.add(juce::String::fromUTF8(argument.data(), static_cast<int>(argument.size())));
    }
    return commandLineFiles(names, folder);
}

void handleCommandLineFiles(const juce::StringArray& files, CTVHost& host, CTVMainWindow* window)
{
    // Only a single absolute name ending in .qmpl, in any letter case, opens as the song list;
    // a.qmpl together with b.wav both go to the window as a drop.
    if (files.size() == 1 && files[0].endsWithIgnoreCase(".qmpl") && juce::File::isAbsolutePath(files[0]))
    {
        openSonglistFile(juce::File(files[0]), host);
        return;
    }
    if (!files.isEmpty() && window != nullptr)
        window->filesDropped(files, 0, 0);
}

juce::String unwritableSettingsFolder(bool settingsOpen, const juce::File& settingsFile,
                                      const juce::File& recoveryFolder)
{
    // The settings are saved through a temporary file beside them, so their
    // folder must take new files too, not only the file itself.
    const juce::File settingsFolder = settingsFile.getParentDirectory();
    if (!settingsOpen || !settingsFolder.isDirectory() || !settingsFolder.hasWriteAccess())
        return settingsFolder.getFullPathName();
    if (!recoveryFolder.createDirectory().wasOk() || !recoveryFolder.hasWriteAccess())
        return recoveryFolder.getFullPathName();
    return {};
}

void deleteLeftovers(const juce::File& temporaryFolder, const juce::StringArray& folders)
{
    if (temporaryFolder.isDirectory())
        for (const juce::File& image : DiscBurnSession::findLeftoverDiscImages(temporaryFolder))
            image.deleteRecursively(false);
    juce::StringArray searched;
    for (const juce::String& path : folders)
    {
        // Relative and repeated paths are skipped, so each folder is searched at most once.
        if (!juce::File::isAbsolutePath(path) || searched.contains(path))
            continue;
        searched.add(path);
        const juce::File folder(path);
        if (!folder.isDirectory())
            continue;
        for (const juce::File& found : folder.findChildFiles(
                 juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "TavrelTempFile.???.tmp"))
        {
            // A link goes as a link, a folder only when empty (deleteFile
            // never recurses).
            found.deleteFile();
        }
    }
}
} // namespace Tavrel
