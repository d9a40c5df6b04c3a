#pragma once

// What is modal right now, for the failure messages of tests that wait on a
// modal window. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

namespace qm::test
{
// The class name of a component as written in the source.
inline std::string ClassName(const juce::Component& c)
{
    const char* mangled = typeid(c).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    return name;
}

// One line per modal component, the foremost first: its class, its name and
// whether it is showing; "nothing is modal" when the stack is empty.
inline std::string DescribeModalStack()
{
    auto* modals = juce::ModalComponentManager::getInstanceWithoutCreating();
    const int count = modals != nullptr ? modals->getNumModalComponents() : 0;
    if (count == 0)
        return "nothing is modal";
    std::string text = "modal, foremost first:";
    for (int i = 0; i < count; ++i)
    {
        juce::Component* c = modals->getModalComponent(i);
        if (c == nullptr)
            continue;
        text += "\n  " + ClassName(*c) + " \"" + c->getName().toStdString() + "\"" +
                (c->isShowing() ? "" : " (not showing)");
    }
    return text;
}
} // namespace qm::test
