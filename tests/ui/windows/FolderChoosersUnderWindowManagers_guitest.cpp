#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "session/parameters/CommonExportParameter.h"
#include "session/parameters/FileExportParameter.h"
#include "tests/support/BusyCores.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/WindowManager.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/export/ExportSheet.h"
#include "ui/preferences/OthersPreferenceTab.h"
#include "ui/preferences/PreferencesSheet.h"
#include "ui/windows/DialogManager.h"
#include "ui/windows/DialogStacking.h"

// The folder fields of the preferences (the temporary folder) and of the
// export sheet (the destination) under real window managers, in both
// languages, with the machine made busy by the test itself. Each field's
// browse button, pressed again and again from its open sheet, opens a
// chooser over the main window with the keyboard in its file-name field: a
// path typed at once (no click) and Return choose that folder, Escape
// closes the chooser and leaves the field's folder as it was.
namespace
{
using namespace qm::test::desktop;
using qm::test::ModalResponder;
using qm::test::PumpUntil;

constexpr const char* kChooserProperty = "isCancelled";

// A folder field, the sheet it sits on and the setting it is bound to.
struct FolderField
{
    const char* name;
    CBfcSheet& sheet;
    juce::FilenameComponent& field;
    std::function<juce::String()> setting;
    std::function<void()> showPage;
};

class FolderChoosersUnderWindowManagers : public qm::test::ExportUiFixture
{
protected:
    explicit FolderChoosersUnderWindowManagers(const char* locale)
        : ExportUiFixture(locale)
    {
        preferences = std::make_unique<Tavrel::PreferencesSheet>();
        exportSheet = std::make_unique<Tavrel::ExportSheet>(kChooserProperty);
        for (CBfcSheet* sheet :
             {static_cast<CBfcSheet*>(preferences.get()), static_cast<CBfcSheet*>(exportSheet.get())})
        {
            sheet->setVisible(false);
            main.addChildComponent(*sheet);
        }
    }
    ~FolderChoosersUnderWindowManagers() override
    {
        for (CBfcSheet* sheet :
             {static_cast<CBfcSheet*>(preferences.get()), static_cast<CBfcSheet*>(exportSheet.get())})
            if (sheet->getState() == CBfcSheet::kOpen)
                sheet->close();
        qm::test::PumpPosted();
        preferences.reset();
        exportSheet.reset();
        Tavrel::DialogStacking::setMainWindow(nullptr);
        if (dialogs != nullptr)
            Tavrel::DialogManager::Release();
    }

    // Starts the window manager ("openbox" with a panel's margin, or
    // "xfwm4" without its compositor), makes the test's window the main
    // window every dialog belongs to, and waits until it has the keyboard,
    // as a user's main window has when a sheet is opened from it.
    void Under(const std::string& name)
    {
        const bool xfwm4 = name == "xfwm4";
        if (xfwm4)
            noAccessibility.emplace("NO_AT_BRIDGE", "1");
        manager = std::make_unique<WindowManager>(xfwm4 ? xfwm4WithoutCompositor() : openboxWithPanel(home.path()),
                                                  (home.path() / "wm.pid").string());
        ASSERT_TRUE(manager->ready()) << name;
        Tavrel::DialogStacking::setMainWindow(window.get());
        dialogs = Tavrel::DialogManager::GetInstance();
        ASSERT_TRUE(PumpUntil(
            [&] {
                window->toFront(true);
                return PumpUntil([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 2);
            },
            30))
            << "the main window never took the keyboard";
    }

    std::vector<FolderField> Fields()
    {
        return {
            {"the temporary folder", *preferences, preferences->getOthersTab().getFolderChooser(),
             [this] {
                 return preferences->getOthersTab().getCommon().getItemText(
                     Tavrel::CommonExportParameter::kTempDirectory);
             },
             [this] { preferences->getTabs().setCurrentTabIndex(1); }},
            {"the destination", *exportSheet, exportSheet->getDestination(),
             [this] { return exportSheet->getFile().getItemText(Tavrel::FileExportParameter::kDestination); }, [] {}},
        };
    }

    static std::string IdOf(const juce::Component& window)
    {
        const juce::ComponentPeer* peer = window.getPeer();
        return peer != nullptr ? std::to_string(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle())) : "0";
    }

    // The dialog is centred over the main window, as the server has both
    // (a frame's caption may move a centre by its height).
    bool OverTheMainWindow(const juce::Component& dialog, std::string& seen) const
    {
        const juce::Rectangle<int> shown = clientBounds(IdOf(dialog));
        const juce::Rectangle<int> owner = clientBounds(IdOf(*window));
        seen = "shown at " + shown.toString().toStdString() + ", the main window at " + owner.toString().toStdString();
        const juce::Point<int> offset = shown.getCentre() - owner.getCentre();
        return !shown.isEmpty() && std::abs(offset.x) <= 40 && std::abs(offset.y) <= 40;
    }

    // The keyboard is in a text field of the dialog (and the dialog's
    // window has it from the window manager).
    static bool TypingGoesToAField(const juce::Component& dialog)
    {
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        return dialog.getPeer() != nullptr && dialog.getPeer()->isFocused() &&
               dynamic_cast<const juce::TextEditor*>(focused) != nullptr && dialog.isParentOf(focused);
    }

    // Types the text and presses Return as a user does, into whatever has
    // the keyboard, from a process of its own (the loop runs meanwhile).
    void TypeAndReturn(const juce::String& text)
    {
        typing = std::make_unique<juce::ChildProcess>();
        EXPECT_TRUE(typing->start(
            juce::StringArray{"/bin/sh", "-c", "xdotool type --delay 30 \"$0\" && xdotool key Return", text}, 0));
    }

    // Presses the field's browse button with its sheet open; the chooser
    // that comes over the sheet is checked and answered by typing `typed`
    // and Return, or by Escape when `typed` is empty.
    void Answer(FolderField& f, const juce::String& typed)
    {
        juce::Button* browse = nullptr;
        for (juce::Component* child : f.field.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                browse = button;
        ASSERT_NE(browse, nullptr) << "no browse button";
        ModalResponder chooser([&](juce::Component& modal, ModalResponder& r) {
            std::string seen;
            EXPECT_TRUE(PumpUntil([&] { return OverTheMainWindow(modal, seen); }, 20)) << seen;
            if (!PumpUntil([&] { return TypingGoesToAField(modal); }, 20))
                return r.fail("the chooser's file-name field does not have the keyboard");
            if (typed.isEmpty())
                ModalResponder::pressKey("Escape")(modal, r);
            else
                TypeAndReturn(typed);
        });
        chooser.acceptOnly([&f](juce::Component& modal) { return &modal != &f.sheet; });
        browse->triggerClick();
        EXPECT_TRUE(PumpUntil([&] { return chooser.gone() || chooser.timedOut() || HasFailure(); }, 60));
    }

    // Opens each field's sheet and its chooser again and again: a typed
    // folder is taken, Escape keeps it.
    void ChooseFolders(const std::string& windowManager)
    {
        ASSERT_NO_FATAL_FAILURE(Under(windowManager));
        const qm::test::BusyCores busy(4);
        for (FolderField& f : Fields())
        {
            SCOPED_TRACE(f.name);
            ASSERT_TRUE(f.sheet.open());
            ASSERT_TRUE(PumpUntil([&] { return f.sheet.getState() == CBfcSheet::kOpen; }, 20));
            f.showPage();
            qm::test::PumpPosted();
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                const juce::File folder(
                    juce::String(home.file(std::string(f.name).substr(4) + " " + std::to_string(round)).string()));
                ASSERT_TRUE(folder.createDirectory().wasOk());
                ASSERT_NO_FATAL_FAILURE(Answer(f, folder.getFullPathName()));
                ASSERT_FALSE(HasFailure());
                EXPECT_EQ(f.field.getCurrentFileText(), folder.getFullPathName());
                EXPECT_EQ(f.field.getRecentlyUsedFilenames()[0], folder.getFullPathName());
                EXPECT_TRUE(PumpUntil([&] { return f.setting() == folder.getFullPathName(); }, 10))
                    << "the setting holds " << f.setting();

                ASSERT_NO_FATAL_FAILURE(Answer(f, {}));
                ASSERT_FALSE(HasFailure());
                qm::test::PumpPosted();
                EXPECT_EQ(f.field.getCurrentFileText(), folder.getFullPathName()) << "Escape changed the folder";
                EXPECT_EQ(f.setting(), folder.getFullPathName());
            }
            ASSERT_TRUE(f.sheet.close());
            ASSERT_TRUE(PumpUntil([&] { return f.sheet.getState() == CBfcSheet::kClosed; }, 20));
        }
    }

    std::unique_ptr<Tavrel::PreferencesSheet> preferences;
    std::unique_ptr<Tavrel::ExportSheet> exportSheet;
    std::optional<qm::test::ScopedEnv> noAccessibility;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<juce::ChildProcess> typing;
    Tavrel::DialogManager* dialogs = nullptr;
};

struct FolderChoosersInEnglish : public FolderChoosersUnderWindowManagers
{
    FolderChoosersInEnglish()
        : FolderChoosersUnderWindowManagers(qm::test::LanguageSwitch::kEnglish)
    {
    }
};

struct FolderChoosersInJapanese : public FolderChoosersUnderWindowManagers
{
    FolderChoosersInJapanese()
        : FolderChoosersUnderWindowManagers(qm::test::LanguageSwitch::kJapanese)
    {
    }
};

TEST_F(FolderChoosersInEnglish, TakeATypedPathAndEscapeUnderOpenbox)
{
    ChooseFolders("openbox");
}

TEST_F(FolderChoosersInEnglish, TakeATypedPathAndEscapeUnderXfwm4)
{
    ChooseFolders("xfwm4");
}

TEST_F(FolderChoosersInJapanese, TakeATypedPathAndEscapeUnderOpenbox)
{
    ChooseFolders("openbox");
}

TEST_F(FolderChoosersInJapanese, TakeATypedPathAndEscapeUnderXfwm4)
{
    ChooseFolders("xfwm4");
}
} // namespace
