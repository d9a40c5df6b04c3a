// The framework's own floor for the idle-cost benchmark: an application with
// one empty window of the main window's size and nothing else, built from the
// framework as packaged (without the program's patches of
// cmake/juce-patches/), so it shows what an unpatched framework application
// pays for a shown window at rest. It ends on SIGTERM like any framework
// application.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class EmptyWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "QmBenchWindow"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow>("QmBenchWindow", juce::Colours::white,
                                                        juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar(true);
        window->centreWithSize(700, 580);
        window->setVisible(true);
    }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION(EmptyWindowApp)
