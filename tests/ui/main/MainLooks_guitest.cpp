#include <gtest/gtest.h>

#include <cstdlib>

#include "app/commands/CommandManager.h"
#include "tests/session/ScriptedExportSession.h"
#include "tests/support/DrawnOnScreen.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Waits.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/app/DesktopUiServices.h"
#include "ui/main/CTVMainWindow.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainComponentCommand.h"
#include "ui/menus/MenuBarManager.h"
#include "ui/progress/ExportProgressWindow.h"

// Pictures of the main window in both languages (songs, each menu open, a
// typed number, a burn's progress window, the dialogs), kept as test
// artefacts for the developer to look at:
//   QM_RENDER_DIR=/tmp/renders tests/support/own-display.sh
//     build/asan/tests/test_ui_gui --gtest_filter='MainLooks*'
namespace
{
struct MainScene final : public qm::test::ExportUiFixture
{
    explicit MainScene(const char* locale)
        : qm::test::ExportUiFixture(locale)
    {
        // The window registers the commands itself.
        commands->setFirstCommandTarget(nullptr);
        commands->clearCommands();
    }
    void TestBody() override {}
    std::string Suffix() const { return language.isJapanese() ? "-ja" : "-en"; }
    void Keep(juce::Component& component, const std::string& name)
    {
        const std::string full = name + Suffix();
        qm::test::KeepRender(qm::test::screenshots::snapshot(component, "MainLooks", full), full);
    }
    juce::File KeepScreen(const std::string& name)
    {
        const std::string full = name + Suffix();
        const juce::File shot = qm::test::screenshots::captureScreen("MainLooks", full);
        if (const char* folder = std::getenv("QM_RENDER_DIR"))
            shot.copyFileTo(juce::File(juce::String(folder)).getChildFile(full + ".png"));
        return shot;
    }
    using ExportUiFixture::exports;
    using ExportUiFixture::host;
    using ExportUiFixture::Named;
    using ExportUiFixture::window;
};

TEST(MainLooks, WindowNumbersSessionAndDialogs)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        MainScene scene(locale);
        // The fixture's stand-in window is not needed here.
        scene.window->removeFromDesktop();
        scene.Named({"Morning Song", juce::String::fromUTF8("夜の歌"), "A Very Long Song Name That Goes On And On"});
        CTVMainWindow main(*scene.host);
        scene.host->SetSelection(juce::SparseSet<int>(), 0);
        qm::test::PumpPosted();
        ASSERT_TRUE(qm::test::PumpUntilAnimationsEnd());
        scene.Keep(main, "main-window");

        // Each of its menus open, with the commands' own names and keys.
        auto* bar = dynamic_cast<juce::MenuBarComponent*>(main.getMenuBarComponent());
        ASSERT_NE(bar, nullptr);
        const int menus = main.getMenuBarManager().getMenuBarNames().size();
        // A menu open is one more window on the desktop.
        const auto windows = [] { return juce::Desktop::getInstance().getNumComponents(); };
        const int closed = windows();
        for (int i = 0; i < menus; ++i)
        {
            bar->showMenu(i);
            EXPECT_TRUE(qm::test::PumpUntil([&] { return windows() > closed; }, 5)) << i;
            // Pictured once the screen has the menu drawn over a main window
            // that has painted again where the last menu was: the area of
            // the two windows. The picture shows the menu: it is open, on the
            // screen as it paints itself, and still open once pictured.
            juce::Component* menu = qm::test::OpenMenu();
            ASSERT_NE(menu, nullptr) << "menu " << i << " closed by itself";
            EXPECT_TRUE(qm::test::PumpUntilScreenStill(main.getScreenBounds().getUnion(menu->getScreenBounds()))) << i;
            ASSERT_TRUE(qm::test::PumpUntilDrawnOnScreen(*menu)) << i;
            const juce::File shot = scene.KeepScreen("menu-" + std::to_string(i));
            ASSERT_EQ(qm::test::OpenMenu(), menu) << "menu " << i << " closed while it was pictured";
            EXPECT_TRUE(qm::test::CaptureShows(shot, *menu)) << i;
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE(qm::test::PumpUntil([&] { return windows() == closed; }, 5)) << i;
            main.repaint();
        }

        // A typed song number with the song's name under it.
        Tavrel::MainComponent& content = main.getMainComponent();
        content.keyPressed(juce::KeyPress('2', juce::ModifierKeys(), '2'));
        EXPECT_TRUE(qm::test::PumpUntilStill(content.getSongIndexLabel()) &&
                    qm::test::PumpUntilStill(content.getSongNameLabel()))
            << "the number and the name fade in";
        scene.Keep(main, "typed-number");
        content.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_TRUE(qm::test::PumpUntil([&] { return !content.getSongNameLabel().isVisible(); }, 10));
        EXPECT_TRUE(qm::test::PumpUntilAnimationsEnd());

        // A burn's progress window over the main window.
        auto session = std::make_unique<ScriptedExportSession>("DiscBurn_Title", [](ScriptedExportSession& s) {
            s.notifyStarted();
            s.notifyProgress(37.0, "DiscBurn_CreateTemp", {});
            s.step = 1;
            s.waitForStop();
            s.notifyFinished(true);
        });
        ScriptedExportSession* burn = session.get();
        ASSERT_TRUE(scene.exports->startSession(std::move(session)));
        ASSERT_TRUE(qm::test::PumpUntil([&] { return burn->step == 1; }, 10));
        // Pictured once the progress window is drawn at the step's progress.
        Tavrel::ExportProgressWindow* progress = main.getMainComponent().getProgressWindow();
        ASSERT_TRUE(progress != nullptr && progress->getWindow() != nullptr);
        ASSERT_TRUE(qm::test::PumpUntil([&] { return progress->getWindow()->isShowing(); }, 10));
        EXPECT_TRUE(qm::test::PumpUntilScreenStill(progress->getWindow()->getScreenBounds()));
        scene.KeepScreen("burn-progress");
        scene.exports->cancelSession();
        ASSERT_TRUE(qm::test::PumpUntil([&] { return scene.exports->getCurrentSessionKind() == 0; }, 10));
        qm::test::PumpPosted();

        // The file information dialog and the key-mapping editor.
        juce::SparseSet<int> all;
        all.addRange({0, 3});
        scene.host->SetSelection(all, 0);
        {
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder&) {
                qm::test::PumpPosted();
                EXPECT_TRUE(qm::test::PumpUntilStill(modal));
                scene.Keep(modal, "file-info");
                modal.exitModalState(0);
            });
            ASSERT_TRUE(Tavrel::CommandManager::GetStoredInstance()->invokeDirectly(Tavrel::kCommandFileInfo, false));
            EXPECT_TRUE(responder.answered());
        }
        {
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder&) {
                qm::test::PumpPosted();
                EXPECT_TRUE(qm::test::PumpUntilStill(modal));
                scene.Keep(modal, "key-mappings");
                modal.exitModalState(0);
            });
            Tavrel::DesktopUiServices services;
            services.showKeyMappingEditor(*Tavrel::CommandManager::GetStoredInstance()->getKeyMappings(), &main,
                                          CBJXResource::GetString("Menu_Item_EditShortcutKeys"));
            EXPECT_TRUE(responder.answered());
        }
    }
}
} // namespace
