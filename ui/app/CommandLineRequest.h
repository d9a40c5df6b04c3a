#pragma once

#include <string>
#include <vector>

namespace Tavrel
{
// What a start's command line asks for before anything else happens.
enum class StartRequest
{
    // Start the program with the arguments as file names.
    Run,
    // Print the usage and end.
    Help,
    // Print the version and end.
    Version,
};

// "--help" or "-h" as the first argument asks for the usage, "--version" for
// the version; anything else (those words after a file name included) is a
// file name. Arguments come without the program's own name.
StartRequest startRequest(const std::vector<std::string>& arguments);

// The usage: what the arguments do and the environment variables the program
// reads. Ends with a newline.
std::string usageText();

// "Quillmark <version>", ending with a newline.
std::string versionText();
} // namespace Tavrel
