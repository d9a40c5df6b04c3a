#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class CTVHost;
class CTVMainWindow;

namespace Tavrel
{
// The files a command line names: one per argument (the arguments come as
// an array, so names with blanks, tabs or quotes stay whole), relative names
// made absolute against the folder the command was given in, an empty
// argument kept as an empty name.
juce::StringArray commandLineFiles(const juce::StringArray& arguments, const juce::File& workingDirectory);

// The same for arguments and a working folder as the system passes them
// (bytes). A name that is not valid UTF-8 names no file: it is left out and
// added to `refused`, shown with its odd bytes as \xHH, for the user to be
// told. Relative names are refused too when the working folder's own name is
// not valid UTF-8.
juce::StringArray commandLineFiles(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                   juce::StringArray& refused);

// One song-list file is opened as the list; any other files go to the main
// window as if dropped on it; none does nothing.
void handleCommandLineFiles(const juce::StringArray& files, CTVHost& host, CTVMainWindow* window);

// The folder that keeps this run's settings or recovery files and cannot be
// written (the settings' folder first), or an empty path when both can.
// `settingsOpen` says whether the settings file opened; the recovery folder
// is made when it does not exist yet.
juce::String unwritableSettingsFolder(bool settingsOpen, const juce::File& settingsFile,
                                      const juce::File& recoveryFolder);

// After a crash: removes the leftover disc images of the temporary folder
// (whole, without following links) and the leftover temporary files
// "TavrelTempFile.???.tmp" of each folder (not recursively; a folder of that
// name only when empty, a link as a link). Errors are left silently.
void deleteLeftovers(const juce::File& temporaryFolder, const juce::StringArray& folders);
} // namespace Tavrel
