#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavrel
{
// A setting's folder as the framework's file field shows it (the path in an
// editable box that lists the recent folders, a browse button beside it),
// whose browse button opens the program's folder chooser (DialogManager)
// rather than the framework's plain one: a dialog of the main window, placed
// over it, with the keyboard in its file-name field, Escape to cancel and a
// New Folder button. A chosen folder becomes the field's text and heads its
// recent folders, and the field's listeners are told later, as a typed path
// tells them; a cancelled chooser changes nothing. Message thread.
class FolderChooserField : public juce::FilenameComponent
{
public:
    explicit FolderChooserField(const juce::String& name);

    // What the browse button does: runs the folder chooser modally, under
    // the framework's title for a folder field. Nothing without the dialog
    // manager (it lives from start-up to shut-down).
    void browse();

    // Where the chooser starts: the field's folder, its nearest existing
    // parent when it is gone, none (the framework's default folder) when
    // nothing of it exists.
    juce::File getChooserStart();

    // The look-and-feel makes the browse button anew: it is taken over
    // again.
    void lookAndFeelChanged() override;

private:
    void takeOverBrowseButton();
};
} // namespace Tavrel
