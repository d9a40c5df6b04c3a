// Process entry of Quillmark.
#include "platform/instance/SingleInstance.h"
#include "platform/x11/DisplayCheck.h"
#include "ui/app/CTVApp.h"
#include "ui/app/CommandLineRequest.h"

#include <clocale>
#include <cstdio>
#include <filesystem>

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new CTVApp();
}
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "");

    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The usage and the version need no display and touch no running program.
    switch (Tavrel::startRequest(arguments))
    {
    case Tavrel::StartRequest::Help:
        std::fputs(Tavrel::usageText().c_str(), stdout);
        return 0;
    case Tavrel::StartRequest::Version:
        std::fputs(Tavrel::versionText().c_str(), stdout);
        return 0;
    case Tavrel::StartRequest::Run:
        break;
    }
    // The framework makes its windows whether or not it could open the
    // display, and crashes on the first: a start without one ends here, saying
    // which display it tried, before a running program is asked anything.
    if (!qm::platform::canOpenDisplay())
    {
        std::fprintf(stderr, "Quillmark: cannot open display %s\n", qm::platform::displayName().c_str());
        return 1;
    }
    // One program per user: a later start hands its files to the running one.
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    const qm::platform::InstanceClaim claim =
        qm::platform::claimSingleInstance(arguments, folder, &CTVApp::receiveHandOver);
    if (!claim.message.empty())
        std::fprintf(stderr, "Quillmark: %s\n", claim.message.c_str());
    if (claim.role == qm::platform::InstanceRole::HandedOver)
        return 0;
    // A refused start still runs the framework, to tell the user why in a
    // box; it then ends with 1.
    CTVApp::setStart(std::move(arguments), folder, claim);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int status = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    qm::platform::releaseSingleInstance();
    return status;
}
