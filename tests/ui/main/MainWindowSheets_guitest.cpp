#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/burn/DiscRecorderRegistry.h"
#include "platform/cd/CdDriveRegistry.h"
#include "session/parameters/FileExportParameter.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/ModalStack.h"
#include "tests/support/RegisteredCdImage.h"
#include "tests/support/XInput.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/disc/DiscBurnSheet.h"
#include "ui/disc/DiscOpenSheet.h"
#include "ui/export/ExportSheet.h"
#include "ui/info/InfoEditorSheet.h"
#include "ui/look/UiText.h"
#include "ui/main/CTVMainWindow.h"
#include "ui/main/ExportAndBurnCD.h"
#include "ui/main/MainComponent.h"
#include "ui/preferences/PreferencesSheet.h"
#include "ui/progress/ExportProgressWindow.h"
#include "ui/songlist/CTVLayerList.h"

// The sheets of the program's own main window (the window the program makes,
// with its commands, keys and buttons), driven by real keys and clicks.
namespace
{
namespace fs = std::filesystem;
namespace xinput = qm::test::xinput;
using qm::test::ModalResponder;
using qm::test::PumpUntil;
using Tavrel::MainComponent;

constexpr uint32_t kFiveSeconds = 375; // sectors

// The ways out of a sheet.
enum class Way
{
    Escape,          // the Cancel button's key
    Cancel,          // a click on Cancel
    Confirm,         // a click on the sheet's OK (Export, Burn, Open)
    ConfirmKey,      // the confirming button's key
    ReturnOnTheDisc, // Return in the disc list with a disc chosen
    WindowClose,     // the main window's close: the program ends
    EscapeThenClose, // Escape, then at once the window's close (as a rule, the sheet still sliding out)
};

const char* nameOf(Way way)
{
    switch (way)
    {
    case Way::Escape:
        return "Escape";
    case Way::Cancel:
        return "Cancel clicked";
    case Way::Confirm:
        return "OK clicked";
    case Way::ConfirmKey:
        return "OK's key";
    case Way::ReturnOnTheDisc:
        return "Return on the chosen disc";
    case Way::WindowClose:
        return "the window's close";
    case Way::EscapeThenClose:
        return "Escape and at once the window's close";
    }
    return "?";
}

template <class Sheet>
Sheet& as(CBfcSheet& sheet)
{
    return dynamic_cast<Sheet&>(sheet);
}

// A sheet of the main window, how a user reaches it and every way out.
struct SheetCase
{
    const char* name;
    // The command's key in the main window, and the confirming button's key
    // in the sheet (xdotool names).
    const char* openKeys;
    const char* confirmKeys;
    CBfcSheet* (*sheet)(MainComponent&);
    juce::Button& (*confirm)(CBfcSheet&);
    juce::Button& (*cancel)(CBfcSheet&);
    std::vector<Way> ways;
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<Way> kEveryWay = {Way::Escape,     Way::Cancel,      Way::Confirm,
                                    Way::ConfirmKey, Way::WindowClose, Way::EscapeThenClose};

const SheetCase kSheets[] = {
    {"Export", "ctrl+shift+e", "ctrl+shift+e", [](MainComponent& m) -> CBfcSheet* { return m.getExportSheet(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::ExportSheet>(s).getOkButton(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::ExportSheet>(s).getCancelButton(); }, kEveryWay},
    {"Burn", "ctrl+shift+b", "ctrl+shift+b", [](MainComponent& m) -> CBfcSheet* { return m.getDiscBurnSheet(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::DiscBurnSheet>(s).getBurnButton(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::DiscBurnSheet>(s).getCancelButton(); }, kEveryWay},
    {"Information", "ctrl+shift+i", "ctrl+shift+i",
     [](MainComponent& m) -> CBfcSheet* { return m.getInfoEditorSheet(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::InfoEditorSheet>(s).getOkButton(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::InfoEditorSheet>(s).getCancelButton(); }, kEveryWay},
    {"Preferences", "ctrl+comma", "ctrl+comma", [](MainComponent& m) -> CBfcSheet* { return m.getPreferencesSheet(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::PreferencesSheet>(s).getOkButton(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::PreferencesSheet>(s).getCancelButton(); }, kEveryWay},
    {"OpenDisc",
     "ctrl+alt+o",
     "ctrl+alt+o",
     [](MainComponent& m) -> CBfcSheet* { return m.getDiscOpenSheet(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::DiscOpenSheet>(s).getOpenButton(); },
     [](CBfcSheet& s) -> juce::Button& { return as<Tavrel::DiscOpenSheet>(s).getCancelButton(); },
     {Way::Escape, Way::Cancel, Way::Confirm, Way::ConfirmKey, Way::ReturnOnTheDisc, Way::WindowClose,
      Way::EscapeThenClose}},
};

class MainWindowSheets : public qm::test::ExportUiFixture
{
protected:
    MainWindowSheets()
    {
        // The window registers the commands itself; the fixture's stand-in
        // window is not needed.
        commands->setFirstCommandTarget(nullptr);
        commands->clearCommands();
        window->removeFromDesktop();
        CTVHost::SetQuitHook([this] { ++quits; });
    }
    ~MainWindowSheets() override
    {
        CTVHost::SetQuitHook({});
        main.reset();
        PumpUntil([&] { return exports->getCurrentSessionKind() == 0; }, 60);
        for (const std::string& name : targets)
        {
            qm::platform::DiscRecorderRegistry::Instance().UnregisterImageTarget(name);
            qm::platform::CdDriveRegistry::Instance().UnregisterImage(name);
        }
    }
    // The program's start and end, as far as the window goes.
    void Make()
    {
        main = std::make_unique<CTVMainWindow>(*host);
        ASSERT_TRUE(PumpUntil([&] { return main->isShowing(); }, 10));
        qm::test::PumpPosted();
    }
    MainComponent& Content() { return main->getMainComponent(); }
    juce::Button* ExportButton()
    {
        for (juce::Component* child : Content().getChildren())
            if (auto* pair = dynamic_cast<ExportAndBurnCD*>(child))
                return &pair->getExportButton();
        return nullptr;
    }

    std::map<juce::CommandID, bool> CommandStates()
    {
        std::map<juce::CommandID, bool> states;
        for (int i = 0; i < commands->getNumCommands(); ++i)
            if (const juce::ApplicationCommandInfo* info = commands->getCommandForIndex(i))
                states[info->commandID] = CommandEnabled(info->commandID);
        return states;
    }
    // What keeps a command from the user now: the main component blocking
    // it, or a button of the window that shows another state than its
    // command's. Empty when nothing does.
    std::string CommandsHeldBack()
    {
        std::string held;
        for (const auto& [id, enabled] : CommandStates())
            if (Content().isActionBlocked(id))
                held += "command " + std::to_string(id) + " blocked; ";
        std::function<void(juce::Component&)> walk = [&](juce::Component& component) {
            if (auto* button = dynamic_cast<juce::Button*>(&component);
                button != nullptr && button->getCommandID() != 0 &&
                button->isEnabled() != CommandEnabled(button->getCommandID()))
                held += "the button of command " + std::to_string(button->getCommandID()) + " shows " +
                        (button->isEnabled() ? "on" : "off") + "; ";
            for (juce::Component* child : component.getChildren())
                walk(*child);
        };
        walk(Content());
        return held;
    }
    bool CommandsBack()
    {
        std::string held;
        if (PumpUntil([&] { return (held = CommandsHeldBack()).empty(); }, 10))
            return true;
        ADD_FAILURE() << "the commands are not back: " << held;
        return false;
    }
    // The sheet is gone: its slide-out has ended and no sheet is up.
    static bool Gone(CBfcSheet& sheet)
    {
        return PumpUntil([&] { return !sheet.isUp() && CBfcSheet::getOpenSheetCount() == 0; }, 20);
    }
    static bool Opened(CBfcSheet* sheet)
    {
        return sheet != nullptr && PumpUntil([&] { return sheet->getState() == CBfcSheet::kOpen; }, 20);
    }

    // A blank disc in an image target of the program's disc writer, as a
    // user puts in a new one: what an earlier burn wrote goes.
    void BlankDisc()
    {
        if (targets.empty())
        {
            std::string registered;
            ASSERT_TRUE(qm::platform::DiscRecorderRegistry::Instance().RegisterImageTarget(
                folder.file("target").string(), {}, &registered));
            targets.push_back(registered);
            exports->getDiscBurnProxy()->SetRecreate(true);
        }
        for (const char* extension : {".cue", ".bin", ".cdt"})
            fs::remove(targets.front() + extension);
    }

    // Readies the sheet's confirming way and returns what tells that its
    // work is done: the export written and its box answered, the burn
    // written and its question answered, the disc's songs added.
    std::function<bool()> ReadyToConfirm(const SheetCase& sheetCase, CBfcSheet& sheet, Way way)
    {
        const std::string name = sheetCase.name;
        if (name == "Export")
        {
            const juce::File destination(folder.file("out-" + std::to_string(++exportsDone)).string());
            EXPECT_TRUE(destination.createDirectory());
            EXPECT_TRUE(as<Tavrel::ExportSheet>(sheet).getFile().setItemText(
                destination.getFullPathName(), Tavrel::FileExportParameter::kDestination));
            answer = std::make_unique<ModalResponder>(ModalResponder::pressButton("OK"), 60);
            answer->acceptOnly([](juce::Component& modal) { return dynamic_cast<juce::AlertWindow*>(&modal); });
            return [this, destination] {
                return answer->answered() && exports->getCurrentSessionKind() == 0 &&
                       destination.getNumberOfChildFiles(juce::File::findFiles) == host->GetTrackCount();
            };
        }
        if (name == "Burn")
        {
            // The question after the write, once it shows in the progress
            // window: no second disc.
            answer =
                std::make_unique<ModalResponder>(ModalResponder::pressButton(Tavrel::uiText("Button_DontBurn")), 60);
            answer->acceptOnly([this](juce::Component& modal) {
                auto* burn = dynamic_cast<Tavrel::DiscBurnProgressWindow*>(Content().getProgressWindow());
                return burn != nullptr && &modal == burn->getWindow() && burn->getButtonRow().isShowing();
            });
            const std::string cue = targets.front() + ".cue";
            return
                [this, cue] { return answer->answered() && exports->getCurrentSessionKind() == 0 && fs::exists(cue); };
        }
        if (name == "OpenDisc")
        {
            auto& open = as<Tavrel::DiscOpenSheet>(sheet);
            EXPECT_TRUE(PumpUntil([&] { return open.getShownDiscCount() == 1; }, 20)) << "the disc is listed";
            open.getTable().selectRow(0);
            if (way == Way::ReturnOnTheDisc)
            {
                EXPECT_TRUE(xinput::focus(open.getTable()));
            }
            const int songs = host->GetTrackCount() + 2;
            return [this, songs] { return host->GetTrackCount() == songs; };
        }
        return [] { return true; };
    }

    std::unique_ptr<CTVMainWindow> main;
    std::unique_ptr<ModalResponder> answer;
    std::vector<std::string> targets;
    int quits = 0;
    int exportsDone = 0;
};

// Each sheet of the main window, opened by its command's key and closed
// every way a user closes it. Once the sheet has slid out no command is
// blocked, every button that follows a command shows that command's state
// (after Escape or Cancel the commands' states are those from before the
// sheet), and a click on Export opens the export sheet. After the window's
// close the program ends and starts again: nothing of the sheet is left and
// the new window's Export opens the sheet. The information, Open Disc and
// Preferences sheets once left the commands off, and the buttons grey, until
// the next change of the commands' states.
class EveryWayOut : public MainWindowSheets, public ::testing::WithParamInterface<SheetCase>
{
};

TEST_P(EveryWayOut, GivesTheCommandsBack)
{
    const SheetCase& c = GetParam();
    Named({"one", "two"}, 4.0); // a disc's shortest track
    // Both chosen: the information sheet chooses every song when none is,
    // which would change the commands' states by itself.
    juce::SparseSet<int> both;
    both.addRange({0, 2});
    host->SetSelection(both, 0);
    const qm::test::RegisteredCdImage disc(folder, "disc", {{true, kFiveSeconds}, {true, kFiveSeconds}});
    Make();

    for (const Way way : c.ways)
    {
        SCOPED_TRACE(nameOf(way));
        if (std::string(c.name) == "Burn")
            BlankDisc();
        ASSERT_TRUE(CommandsBack()) << "before the sheet";
        const std::map<juce::CommandID, bool> before = CommandStates();

        ASSERT_TRUE(xinput::focus(Content()));
        ASSERT_TRUE(xinput::key(Content(), c.openKeys));
        CBfcSheet* sheet = c.sheet(Content());
        ASSERT_TRUE(Opened(sheet)) << qm::test::DescribeModalStack();
        const bool confirming = way == Way::Confirm || way == Way::ConfirmKey || way == Way::ReturnOnTheDisc;
        const std::function<bool()> done = confirming ? ReadyToConfirm(c, *sheet, way) : nullptr;

        switch (way)
        {
        case Way::Escape:
        case Way::EscapeThenClose:
            ASSERT_TRUE(xinput::key(*sheet, "Escape"));
            break;
        case Way::Cancel:
            ASSERT_TRUE(xinput::click(c.cancel(*sheet), c.cancel(*sheet).getLocalBounds().getCentre()));
            break;
        case Way::Confirm:
            ASSERT_TRUE(xinput::click(c.confirm(*sheet), c.confirm(*sheet).getLocalBounds().getCentre()));
            break;
        case Way::ConfirmKey:
            ASSERT_TRUE(xinput::key(*sheet, c.confirmKeys));
            break;
        case Way::ReturnOnTheDisc:
            ASSERT_TRUE(xinput::key(*sheet, "Return"));
            break;
        case Way::WindowClose:
            break;
        }

        if (way == Way::WindowClose || way == Way::EscapeThenClose)
        {
            // The window's close as the window manager sends it: the program
            // ends and its window goes, the sheet with it.
            const int quitsBefore = quits;
            ASSERT_NE(main->getPeer(), nullptr);
            main->getPeer()->handleUserClosingWindow();
            EXPECT_EQ(quits, quitsBefore + 1) << "the close quits";
            main.reset();
            EXPECT_EQ(CBfcSheet::getOpenSheetCount(), 0);
            EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr) << qm::test::DescribeModalStack();
            EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating());
            // The next start.
            Make();
            ASSERT_FALSE(HasFatalFailure());
        }
        else
        {
            if (done)
            {
                EXPECT_TRUE(PumpUntil(done, 60)) << "the confirmed work\n" << qm::test::DescribeModalStack();
            }
            answer.reset();
            ASSERT_TRUE(Gone(*sheet)) << qm::test::DescribeModalStack();
            EXPECT_TRUE(CommandsBack());
            if (way == Way::Escape || way == Way::Cancel)
            {
                EXPECT_EQ(CommandStates(), before) << "as if the sheet had never been opened";
            }
        }

        // A click on Export opens the export sheet.
        juce::Button* exportButton = ExportButton();
        ASSERT_NE(exportButton, nullptr);
        EXPECT_TRUE(exportButton->isEnabled());
        ASSERT_TRUE(xinput::click(*exportButton, exportButton->getLocalBounds().getCentre()));
        ASSERT_TRUE(Opened(Content().getExportSheet())) << "Export opened nothing";
        ASSERT_TRUE(xinput::key(*Content().getExportSheet(), "Escape"));
        ASSERT_TRUE(Gone(*Content().getExportSheet()));
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindowSheets, EveryWayOut, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// A double click on a sheet's Cancel: the first click closes the sheet, and
// the second lands on the picture that slides out. It must not reach the
// song list the picture still covers, whose background clears the selection
// it is clicked on. Rounds whose second click came only once the slide had
// ended (a loaded machine) say nothing and are repeated.
TEST_F(MainWindowSheets, ASecondClickOnTheSlidingPictureReachesNothingUnderIt)
{
    Named({"one", "two"}, 1.0);
    Make();
    // The sheet's up state at each press of a mouse button.
    struct Presses final : public juce::MouseListener
    {
        Presses() { juce::Desktop::getInstance().addGlobalMouseListener(this); }
        ~Presses() override { juce::Desktop::getInstance().removeGlobalMouseListener(this); }
        void mouseDown(const juce::MouseEvent&) override { upAtPress.push_back(sheet != nullptr && sheet->isUp()); }
        CBfcSheet* sheet = nullptr;
        std::vector<bool> upAtPress;
    } presses;
    int judged = 0;
    for (int round = 0; round < 8 && judged < 3 && !HasFailure(); ++round)
    {
        SCOPED_TRACE(round);
        juce::SparseSet<int> first;
        first.addRange({0, 1});
        host->SetSelection(first, 0);
        ASSERT_TRUE(xinput::focus(Content()));
        ASSERT_TRUE(xinput::key(Content(), "ctrl+comma"));
        auto* sheet = Content().getPreferencesSheet();
        ASSERT_TRUE(Opened(sheet));
        juce::Button& cancel = sheet->getCancelButton();
        const juce::Point<int> point = Content().getLocalPoint(&cancel, cancel.getLocalBounds().getCentre());
        presses.sheet = sheet;
        presses.upAtPress.clear();
        ASSERT_TRUE(xinput::moveTo(cancel, cancel.getLocalBounds().getCentre()));
        ASSERT_TRUE(xinput::xdotool("click --repeat 2 --delay 80 1"));
        ASSERT_TRUE(Gone(*sheet));
        qm::test::PumpPosted();
        // What the second click would have met: the song list.
        juce::Component* under = Content().getComponentAt(point);
        ASSERT_TRUE(under != nullptr && Content().getSongListPanel().isParentOf(under));
        ASSERT_EQ(presses.upAtPress.size(), 2u) << "both presses came";
        if (!presses.upAtPress[1])
            continue;
        ++judged;
        EXPECT_TRUE(host->GetSelection() == first)
            << "the second click reached the list: " << host->GetSelection().size() << " songs chosen";
    }
    EXPECT_GT(judged, 0) << "no second click came while the picture slid out";
}
} // namespace
