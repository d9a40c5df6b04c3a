/*
 * Decides from a start's arguments whether to run, print the usage or print the version, and
 * supplies the texts printed for the last two. The version text takes QM_VERSION, which the build
 * must define, or compilation stops.
 */
#include "ui/app/CommandLineRequest.h"

#ifndef QM_VERSION
#error "QM_VERSION is set by the build from the project's version"
#endif

namespace Tavrel
{
StartRequest startRequest(const std::vector<std::string>& arguments)
{
    // No arguments at all is a plain run with no files.
    if (arguments.empty())
        return StartRequest::Run;
    const std::string& first = arguments.front();
    // Only the first argument is looked at. For {"song.qmpl", "--help"} the first is a file name,
    // so the result is Run and "--help" is later taken as a file.
    if (first == "--help" || first == "-h")
        return StartRequest::Help;
    if (first == "--version")
        return StartRequest::Version;
    return StartRequest::Run;
}

std::string usageText()
{
    return "Usage: Quillmark [FILE...]\n"
           "       Quillmark --help | -h | --version\n"
           "\n"
           "Starts Quillmark. A song list (.qmpl) named alone is opened; any other files\n"
           "are added to the song list. When Quillmark is already running, the files go to\n"
           "the running program and this start ends. A file named like an option is given\n"
           "with its folder (./--help).\n"
           "\n"
           "Environment:\n"
           "  DISPLAY                the X display to open (:0.0 when unset)\n"
           "  XDG_CONFIG_HOME        where the settings (Quillmark/) and the song list's\n"
           "                         recovery files (Tavrel/) live; ~/.config when unset\n"
           "  XDG_RUNTIME_DIR        where the running program is found (quillmark/);\n"
           "                         /tmp/quillmark-<uid> when unset\n"
           "  QUILLMARK_CD_IMAGES    cue sheets to treat as CD drives, separated by ':'\n"
           "  QUILLMARK_BURN_IMAGES  disc-image targets to treat as blank CD-Rs,\n"
           "                         separated by ':'\n";
}

std::string versionText()
{
    return std::string("Quillmark ") + QM_VERSION + "\n";
}
} // namespace Tavrel
