#include <gtest/gtest.h>

#include <optional>

#include "session/parameters/CommonExportParameter.h"
#include "tests/support/BusyCores.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/WindowManager.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/export/ExportParameterDialog.h"
#include "ui/look/UiText.h"
#include "ui/windows/DialogManager.h"
#include "ui/windows/DialogStacking.h"
#include "ui/windows/MessageBoxes.h"

// The program's dialogs under real window managers, each test a run of its
// own (its own process and X server): with the machine made busy by the test
// itself, every dialog opens whole, and the keyboard is in its first field,
// so that typing without a click has an effect.
namespace
{
using namespace qm::test::desktop;
using qm::test::ModalResponder;
using qm::test::PumpUntil;

class DialogsUnderWindowManagers : public qm::test::ExportUiFixture
{
protected:
    explicit DialogsUnderWindowManagers(const char* locale = qm::test::LanguageSwitch::kEnglish)
        : ExportUiFixture(locale)
    {
    }
    ~DialogsUnderWindowManagers() override
    {
        Tavrel::DialogStacking::setMainWindow(nullptr);
        if (dialogs != nullptr)
            Tavrel::DialogManager::Release();
    }

    // Starts the window manager ("openbox" with a panel's margin, or "xfwm4"
    // without its compositor), makes the test's window the main window every
    // dialog belongs to, and waits until it has the keyboard, as a user's
    // main window has when a dialog is opened from it.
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
        ASSERT_TRUE(MainWindowTakesTheKeyboard()) << "the main window never took the keyboard";
    }

    // Brings the main window to the front until it has the keyboard.
    bool MainWindowTakesTheKeyboard()
    {
        return PumpUntil(
            [&] {
                window->toFront(true);
                return PumpUntil([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 2);
            },
            30);
    }

    static std::string IdOf(const juce::Component& window)
    {
        const juce::ComponentPeer* peer = window.getPeer();
        return peer != nullptr ? std::to_string(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle())) : "0";
    }

    // The window manager has the dialog, and the dialog shows everything in
    // it (its message, fields, rows and buttons) inside its window as the
    // server has it: a window cut short to a size it had while it was being
    // built leaves its lower part, with the buttons, off the screen.
    static bool Whole(const juce::Component& dialog, std::string& seen)
    {
        const std::string id = IdOf(dialog);
        const juce::Rectangle<int> shown = clientBounds(id);
        seen = "shown at " + shown.toString().toStdString() + ", laid out for " +
               dialog.getLocalBounds().toString().toStdString();
        if (qm::test::runCommandOutput("xprop -id " + id + " WM_STATE").find("Normal") == std::string::npos)
            return false;
        bool buttons = false;
        for (const juce::Component* child : dialog.getChildren())
        {
            if (!child->isVisible())
                continue;
            buttons = buttons || dynamic_cast<const juce::Button*>(child) != nullptr;
            if (!shown.withZeroOrigin().contains(child->getBounds()))
            {
                seen += ", " + child->getName().toStdString() + " at " + child->getBounds().toString().toStdString();
                return false;
            }
        }
        return buttons;
    }

    // The keyboard is in a text field of the dialog (and the dialog's window
    // has it from the window manager).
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

    std::optional<qm::test::ScopedEnv> noAccessibility;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<juce::ChildProcess> typing;
    Tavrel::DialogManager* dialogs = nullptr;
};

struct DialogsUnderWindowManagersInJapanese : public DialogsUnderWindowManagers
{
    DialogsUnderWindowManagersInJapanese()
        : DialogsUnderWindowManagers(qm::test::LanguageSwitch::kJapanese)
    {
    }
};

// The export sheet's option dialog, opened again and again on a busy
// machine: every time whole, with OK and Cancel on the screen.
TEST_F(DialogsUnderWindowManagersInJapanese, OptionDialogOpensWholeOnABusyMachine)
{
    ASSERT_NO_FATAL_FAILURE(Under("openbox"));
    const qm::test::BusyCores busy(4);
    Tavrel::CommonExportParameter common;
    for (int open = 0; open < 5; ++open)
    {
        SCOPED_TRACE(open);
        std::string seen;
        ModalResponder responder([&](juce::Component& modal, ModalResponder& r) {
            EXPECT_TRUE(PumpUntil([&] { return Whole(modal, seen); }, 20)) << seen;
            ModalResponder::pressKey("Escape")(modal, r);
        });
        Tavrel::ExportParameterDialog dialog(Tavrel::uiText("Export_Title"), Tavrel::uiText("Export_Option"));
        dialog.addComboBoxRow(Tavrel::uiText("Export_Normalize"), &common,
                              Tavrel::CommonExportParameter::kNormalizeMode);
        EXPECT_FALSE(dialog.runModal());
        EXPECT_TRUE(responder.answered());
    }
}

// The question before another song list opens, answered with Escape again
// and again under xfwm4 on a busy machine: Cancel every time, never Save.
// The window manager's focus changes bring the framework new key maps while
// the box is up, and the buttons' shortcut characters (保 and キ) have no key.
TEST_F(DialogsUnderWindowManagersInJapanese, EscapeOnTheSaveQuestionAnswersCancelUnderXfwm4)
{
    ASSERT_NO_FATAL_FAILURE(Under("xfwm4"));
    const qm::test::BusyCores busy(4);
    for (int open = 0; open < 15; ++open)
    {
        SCOPED_TRACE(open);
        ModalResponder responder(ModalResponder::pressKey("Escape"));
        const int answer =
            showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon, Tavrel::uiText("Common_ConfirmationDialogTitle"),
                               Tavrel::uiText("Songlist_SaveBeforeOpening"), Tavrel::uiText("Button_Save"),
                               Tavrel::uiText("Button_DontSave"), Tavrel::uiText("Button_Cancel"), {});
        EXPECT_TRUE(responder.answered());
        EXPECT_EQ(answer, 0) << (answer == 1 ? "Save" : "Don't Save");
        // The next box comes once the key has been handled, from the main
        // window with the keyboard again, as a user opens it.
        EXPECT_TRUE(PumpUntil([&] { return responder.keySent(); }, 20));
        EXPECT_TRUE(MainWindowTakesTheKeyboard()) << "the main window never took the keyboard back";
    }
}

// The Save As chooser's New Folder box, opened again and again on a busy
// machine: every time whole, and a name typed at once (no click) followed by
// Return makes that folder.
TEST_F(DialogsUnderWindowManagers, NewFolderBoxOpensWholeAndTakesTheName)
{
    ASSERT_NO_FATAL_FAILURE(Under("openbox"));
    const qm::test::BusyCores busy(4);
    const juce::File lists(juce::String(home.file("lists").string()));
    ASSERT_TRUE(lists.createDirectory().wasOk());
    host->SetSonglistPath(lists.getChildFile("open.qmpl").getFullPathName());
    for (int open = 0; open < 3; ++open)
    {
        SCOPED_TRACE(open);
        const juce::File made = lists.getChildFile("Folder " + juce::String(open + 1));
        std::unique_ptr<ModalResponder> box;
        std::unique_ptr<ModalResponder> closer;
        ModalResponder chooser([&](juce::Component& dialog, ModalResponder& r) {
            box = std::make_unique<ModalResponder>([&](juce::Component& modal, ModalResponder&) {
                std::string seen;
                EXPECT_TRUE(PumpUntil([&] { return Whole(modal, seen); }, 20)) << seen;
                ASSERT_TRUE(PumpUntil([&] { return TypingGoesToAField(modal); }, 20))
                    << "the name field does not have the keyboard";
                TypeAndReturn(made.getFileName());
            });
            box->acceptOnly([&dialog](juce::Component& modal) { return &modal != &dialog; });
            // Once the box has gone, the chooser is closed by its key: the
            // keyboard is back in the chooser.
            closer = std::make_unique<ModalResponder>(ModalResponder::pressKey("Escape"));
            closer->acceptOnly([&dialog, &box](juce::Component& modal) { return &modal == &dialog && box->gone(); });
            ModalResponder::pressButton(juce::translate("New Folder"))(dialog, r);
        });
        juce::File chosen;
        EXPECT_FALSE(dialogs->browseForSaveAsFile(chosen));
        EXPECT_TRUE(made.isDirectory());
    }
}

// The first chooser of a run under xfwm4 takes the file name typed at once,
// without a click: Return saves under that name.
TEST_F(DialogsUnderWindowManagers, FirstChooserTakesTypingUnderXfwm4)
{
    ASSERT_NO_FATAL_FAILURE(Under("xfwm4"));
    const juce::File lists(juce::String(home.file("lists").string()));
    ASSERT_TRUE(lists.createDirectory().wasOk());
    host->SetSonglistPath(lists.getChildFile("open.qmpl").getFullPathName());
    ModalResponder chooser([&](juce::Component& modal, ModalResponder& r) {
        if (!PumpUntil([&] { return TypingGoesToAField(modal); }, 20))
            return r.fail("the chooser's file-name field does not have the keyboard");
        TypeAndReturn("typed");
    });
    juce::File chosen;
    EXPECT_TRUE(dialogs->browseForSaveAsFile(chosen));
    EXPECT_EQ(chosen.getFullPathName(), lists.getChildFile("typed.qmpl").getFullPathName());
}
} // namespace
