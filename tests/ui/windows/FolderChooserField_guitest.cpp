#include <gtest/gtest.h>

#include <functional>

#include "session/parameters/CommonExportParameter.h"
#include "session/parameters/FileExportParameter.h"
#include "tests/support/ModalResponder.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/export/ExportSheet.h"
#include "ui/preferences/OthersPreferenceTab.h"
#include "ui/windows/DialogManager.h"
#include "ui/windows/DialogStacking.h"

// The folder fields of the settings (the preferences' temporary folder, the
// export sheet's destination): their browse button runs the program's
// folder chooser, and what the chooser gives back is the field's folder, its
// recent folders' head and the bound setting.
namespace
{
template <typename T>
T* FindInside(juce::Component& root)
{
    if (auto* found = dynamic_cast<T*>(&root))
        return found;
    for (juce::Component* child : root.getChildren())
        if (T* found = FindInside<T>(*child))
            return found;
    return nullptr;
}

using qm::test::ModalResponder;
using qm::test::PumpUntil;
using Tavrel::DialogManager;

class FolderFields : public qm::test::ExportUiFixture
{
protected:
    FolderFields()
    {
        dialogs = DialogManager::GetInstance();
        Tavrel::DialogStacking::setMainWindow(window.get());
        main.addAndMakeVisible(others);
        exportSheet.setVisible(false);
        main.addChildComponent(exportSheet);
    }
    ~FolderFields() override
    {
        DialogManager::setChooserHookForTests({});
        Tavrel::DialogStacking::setMainWindow(nullptr);
        DialogManager::Release();
    }

    // A field, and the setting it is bound to.
    struct Field
    {
        const char* name;
        juce::FilenameComponent& field;
        std::function<juce::String()> setting;
    };
    std::vector<Field> Fields()
    {
        return {
            {"the temporary folder", others.getFolderChooser(),
             [this] { return others.getCommon().getItemText(Tavrel::CommonExportParameter::kTempDirectory); }},
            {"the destination", exportSheet.getDestination(),
             [this] { return exportSheet.getFile().getItemText(Tavrel::FileExportParameter::kDestination); }},
        };
    }

    static juce::Button* BrowseButton(juce::FilenameComponent& field)
    {
        for (juce::Component* child : field.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                return button;
        return nullptr;
    }
    // Presses the browse button as a click does (its handler runs from the
    // message loop) and lets what it posts run.
    static void Browse(juce::FilenameComponent& field)
    {
        juce::Button* button = BrowseButton(field);
        ASSERT_NE(button, nullptr) << "no browse button";
        button->triggerClick();
        qm::test::PumpPosted();
        qm::test::PumpPosted();
    }
    juce::File Folder(const juce::String& name)
    {
        const juce::File f = juce::File(juce::String(home.path().string())).getChildFile(name);
        EXPECT_TRUE(f.createDirectory().wasOk());
        return f;
    }
    static void Hold(juce::FilenameComponent& field, const juce::File& folder)
    {
        field.setCurrentFile(folder, true, juce::sendNotificationSync);
        qm::test::PumpPosted();
    }

    DialogManager* dialogs = nullptr;
    Tavrel::OthersPreferenceTab others;
    Tavrel::ExportSheet exportSheet{"isCancelled"};
};

// The browse button asks the program's chooser for one folder, under the
// framework's title for a folder field, starting at the field's folder (its
// nearest existing parent once it is gone). A confirmed folder is the
// field's, heads its recent folders and reaches the setting; a cancelled
// chooser changes nothing.
TEST_F(FolderFields, BrowseRunsTheProgramsFolderChooser)
{
    std::vector<DialogManager::ChooserRequest> requests;
    juce::File answer;
    DialogManager::setChooserHookForTests(
        [&](const DialogManager::ChooserRequest& request, juce::Array<juce::File>& results) {
            requests.push_back(request);
            if (answer == juce::File())
                return false;
            results.add(answer);
            return true;
        });
    for (const Field& f : Fields())
    {
        SCOPED_TRACE(f.name);
        const juce::File kept = Folder(juce::String(f.name) + " kept");
        // Held while it exists (the setting takes existing folders only),
        // then removed with its parent.
        const juce::File gone = Folder(juce::String(f.name) + " kept/gone/deeper");
        const juce::File picked = Folder(juce::String(f.name) + " picked");
        const struct
        {
            juce::File held;
            juce::File start;
            juce::File answer; // none: cancelled
            juce::File after;
            bool removeHeld;
        } cases[] = {
            {kept, kept, juce::File(), kept, false},
            {gone, kept, juce::File(), gone, true},
            {kept, kept, picked, picked, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.held.getFullPathName() + " answered by " + c.answer.getFullPathName());
            Hold(f.field, c.held);
            if (c.removeHeld)
            {
                ASSERT_TRUE(c.held.getParentDirectory().deleteRecursively());
            }
            requests.clear();
            answer = c.answer;
            ASSERT_NO_FATAL_FAILURE(Browse(f.field));
            ASSERT_EQ(requests.size(), 1u) << "the program's chooser was not asked";
            const DialogManager::ChooserRequest& r = requests.front();
            EXPECT_EQ(r.title, juce::translate("Choose a new directory"));
            EXPECT_EQ(r.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
            EXPECT_EQ(r.start, c.start);
            EXPECT_FALSE(r.withPreview);
            EXPECT_EQ(f.field.getCurrentFileText(), c.after.getFullPathName());
            EXPECT_EQ(f.field.getRecentlyUsedFilenames()[0], c.after.getFullPathName());
            EXPECT_TRUE(PumpUntil([&] { return f.setting() == c.after.getFullPathName(); }, 5)) << f.setting();
        }
    }
}

// The real chooser of a folder field, answered in its file-name field by
// Return: the folder the field names is chosen (the folder shown while the
// field is empty); a name that ends in the separator moves into that folder
// and a name of no folder chooses nothing, and Escape then leaves the
// field's folder as it was. The New Folder button is there throughout, and
// makes its folder in the folder shown.
TEST_F(FolderFields, ReturnInTheChoosersFieldChoosesTheFolderItNames)
{
    juce::FilenameComponent& field = others.getFolderChooser();
    const juce::File start = Folder("start");
    const juce::File inner = Folder("start/inner");
    const juce::File elsewhere = Folder("elsewhere");
    const juce::String separator = juce::File::getSeparatorString();
    const struct
    {
        juce::String typed;
        juce::File chosen; // none: the chooser stays
        juce::File shownAfter;
    } cases[] = {
        {"", start, {}},
        {elsewhere.getFullPathName(), elsewhere, {}},
        {"inner", inner, {}},
        {"inner" + separator, {}, inner},
        {start.getChildFile("missing").getFullPathName(), {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        Hold(field, start);
        bool newFolderShown = false;
        bool stayed = false;
        juce::File shown;
        ModalResponder chooser([&](juce::Component& modal, ModalResponder& r) {
            juce::FileBrowserComponent* browser = FindInside<juce::FileBrowserComponent>(modal);
            juce::TextEditor* name = browser != nullptr ? FindInside<juce::TextEditor>(*browser) : nullptr;
            if (name == nullptr)
                return r.fail("no file-name field in the chooser");
            name->setText(c.typed, true);
            name->grabKeyboardFocus();
            if (c.chosen != juce::File())
                return ModalResponder::pressKey("Return")(modal, r);
            // A chooser that closes on the key may be deleted with it.
            const juce::Component::SafePointer<juce::Component> dialog(&modal);
            const juce::Component::SafePointer<juce::FileBrowserComponent> list(browser);
            EXPECT_TRUE(qm::test::xinput::key(modal, "Return"));
            stayed = dialog != nullptr && list != nullptr && dialog->isCurrentlyModal(false);
            if (!stayed)
                return;
            shown = list->getRoot();
            for (juce::Button* button : ModalResponder::buttonsOf(*dialog))
                if (button->getButtonText() == juce::translate("New Folder"))
                    newFolderShown = button->isVisible();
            ModalResponder::pressKey("Escape")(*dialog, r);
        });
        ASSERT_NO_FATAL_FAILURE(Browse(field));
        ASSERT_TRUE(PumpUntil([&] { return chooser.gone() || HasFailure(); }, 30));
        ASSERT_FALSE(HasFailure());
        qm::test::PumpPosted();
        if (c.chosen != juce::File())
        {
            EXPECT_EQ(field.getCurrentFileText(), c.chosen.getFullPathName());
            continue;
        }
        EXPECT_TRUE(stayed) << "Return closed the chooser";
        EXPECT_TRUE(newFolderShown);
        if (c.shownAfter != juce::File())
        {
            EXPECT_EQ(shown, c.shownAfter);
        }
        EXPECT_EQ(field.getCurrentFileText(), start.getFullPathName()) << "Escape changed the folder";
    }

    // New Folder, pressed in the chooser, asks for a name and makes that
    // folder in the folder shown.
    Hold(field, start);
    std::unique_ptr<ModalResponder> box;
    std::unique_ptr<ModalResponder> closer;
    ModalResponder chooser([&](juce::Component& dialog, ModalResponder& r) {
        box = std::make_unique<ModalResponder>([&](juce::Component& modal, ModalResponder& b) {
            auto* alert = dynamic_cast<juce::AlertWindow*>(&modal);
            juce::TextEditor* name = alert != nullptr ? alert->getTextEditor("Folder Name") : nullptr;
            if (name == nullptr)
                return b.fail("the New Folder box has no name field");
            name->setText("made", false);
            ModalResponder::pressButton(juce::translate("Create Folder"))(modal, b);
        });
        box->acceptOnly([&dialog](juce::Component& modal) { return &modal != &dialog; });
        // Once the box has gone, the chooser is closed by its key.
        closer = std::make_unique<ModalResponder>(ModalResponder::pressKey("Escape"));
        closer->acceptOnly([&dialog, &box](juce::Component& modal) { return &modal == &dialog && box->gone(); });
        ModalResponder::pressButton(juce::translate("New Folder"))(dialog, r);
    });
    ASSERT_NO_FATAL_FAILURE(Browse(field));
    ASSERT_TRUE(PumpUntil([&] { return (chooser.gone() && closer != nullptr && closer->gone()) || HasFailure(); }, 30));
    EXPECT_TRUE(start.getChildFile("made").isDirectory());
    EXPECT_EQ(field.getCurrentFileText(), start.getFullPathName());
}
} // namespace
