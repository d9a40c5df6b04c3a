#include "ui/windows/FolderChooserField.h"

#include "ui/windows/DialogManager.h"

namespace Tavrel
{
FolderChooserField::FolderChooserField(const juce::String& name)
    : juce::FilenameComponent(name, juce::File(), true, true, false, juce::String(), juce::String(), juce::String())
{
    // The base made its browse button while it was being built, when this
    // class's override could not run yet.
    takeOverBrowseButton();
}

void FolderChooserField::lookAndFeelChanged()
{
    juce::FilenameComponent::lookAndFeelChanged();
    takeOverBrowseButton();
}

void FolderChooserField::takeOverBrowseButton()
{
    // The field's children are its path box and the browse button.
    for (juce::Component* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            button->onClick = [this] { browse(); };
}

juce::File FolderChooserField::getChooserStart()
{
    juce::File location = getLocationToBrowse();
    while (!location.isDirectory() && location.getParentDirectory() != location)
        location = location.getParentDirectory();
    return location.isDirectory() ? location : juce::File();
}

void FolderChooserField::browse()
{
    DialogManager* dialogs = DialogManager::GetStoredInstance();
    if (dialogs == nullptr)
        return;
    // The field may go while the chooser runs (its window closed).
    const juce::Component::SafePointer<FolderChooserField> self(this);
    juce::File chosen;
    if (!dialogs->browseForFolder(chosen, juce::translate("Choose a new directory"), getChooserStart()) ||
        self == nullptr || chosen == juce::File())
        return;
    setCurrentFile(chosen, true);
}
} // namespace Tavrel
