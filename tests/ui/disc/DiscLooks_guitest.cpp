#include <gtest/gtest.h>

#include "platform/burn/DiscRecorderRegistry.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/RegisteredCdImage.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/GuiTestHelpers.h"
#include "tests/ui/export/ExportUiFixture.h"
#include "ui/disc/DiscBurnSheet.h"
#include "ui/disc/DiscOpenSheet.h"
#include "ui/main/ExportAndBurnCD.h"

// Pictures of the disc sheets and their questions in both languages, kept
// for the developer to look at (QM_RENDER_DIR names a folder for copies).
namespace
{

struct Scene final : public qm::test::ExportUiFixture
{
    explicit Scene(const char* locale)
        : qm::test::ExportUiFixture(locale)
    {
        background.setBounds(0, 0, 699, 533);
        main.addAndMakeVisible(background);
    }
    void TestBody() override {}
    using ExportUiFixture::exports;
    using ExportUiFixture::folder;
    using ExportUiFixture::language;
    using ExportUiFixture::main;

    void Keep(juce::Component& c, const std::string& name)
    {
        const juce::Image image = qm::test::screenshots::snapshot(c, "DiscLooks", name);
        qm::test::KeepRender(image, juce::String(name) + (language.isJapanese() ? "-ja" : "-en"));
    }

    // Opens the sheet and waits until it has slid in: its buttons answer,
    // and a box it shows stays in front of it.
    static bool Open(CBfcSheet& sheet)
    {
        return sheet.open() && qm::test::PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }, 10);
    }
    // Closes the sheet and waits until it has slid out.
    static bool Close(CBfcSheet& sheet)
    {
        return sheet.close() &&
               qm::test::PumpUntil([&] { return !juce::Desktop::getInstance().getAnimator().isAnimating(&sheet); }, 10);
    }

    BackGroundComponent background;
};

TEST(DiscLooks, Pictures)
{
    for (const char* locale : {qm::test::LanguageSwitch::kEnglish, qm::test::LanguageSwitch::kJapanese})
    {
        SCOPED_TRACE(locale);
        Scene scene(locale);
        {
            Tavrel::DiscOpenSheet sheet;
            sheet.setVisible(false);
            scene.main.addChildComponent(sheet);
            // Without a disc the sheet shows its "no disc" text from the
            // start; a snapshot paints what is there now.
            ASSERT_TRUE(Scene::Open(sheet));
            EXPECT_TRUE(sheet.getNoDiscLabel().isVisible());
            qm::test::PumpPosted();
            scene.Keep(scene.main, "disc-open-empty");
            ASSERT_TRUE(Scene::Close(sheet));

            qm::test::RegisteredCdImage first(scene.folder, "alpha", {{true, 375}, {true, 375}},
                                              qm::test::AlbumTitlePacks("Alpha", 2));
            // "日本語" in the disc's double-byte code.
            qm::test::RegisteredCdImage second(scene.folder, "jp", {{true, 375}, {true, 375}},
                                               qm::test::AlbumTitlePacks("\x93\xfa\x96\x7b\x8c\xea", 2, 0x80));
            ASSERT_TRUE(Scene::Open(sheet));
            ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet.getShownDiscCount() == 2; }, 10));
            sheet.getTable().selectRow(1);
            qm::test::PumpPosted();
            scene.Keep(scene.main, "disc-open-two");
            ASSERT_TRUE(Scene::Close(sheet));
        }
        std::string target;
        ASSERT_TRUE(qm::platform::DiscRecorderRegistry::Instance().RegisterImageTarget(
            scene.folder.file("blank").string(), {}, &target));
        scene.exports->getDiscBurnProxy()->SetRecreate(true);
        {
            Tavrel::DiscBurnSheet sheet("isCancelled");
            sheet.setVisible(false);
            scene.main.addChildComponent(sheet);
            ASSERT_TRUE(Scene::Open(sheet));
            ASSERT_TRUE(
                qm::test::PumpUntil([&] { return sheet.getDiscStateLabel().getText().startsWith("CD-R"); }, 10));
            qm::test::PumpPosted();
            scene.Keep(scene.main, "disc-burn-blank");
            ASSERT_TRUE(Scene::Close(sheet));
        }
        qm::platform::DiscRecorderRegistry::Instance().UnregisterImageTarget(target);

        // The erase question, over a rewritable disc, pictured from inside
        // its loop. The button is pressed once the sheet has slid in: a
        // sheet that ends its slide under the box takes up its modal state
        // again in front of the box, which no key reaches then.
        qm::platform::ImageRecorderOptions rewritable;
        rewritable.rewritable = true;
        ASSERT_TRUE(qm::platform::DiscRecorderRegistry::Instance().RegisterImageTarget(scene.folder.file("rw").string(),
                                                                                       rewritable, &target));
        scene.exports->getDiscBurnProxy()->SetRecreate(true);
        {
            Tavrel::DiscBurnSheet sheet("isCancelled");
            sheet.setVisible(false);
            scene.main.addChildComponent(sheet);
            ASSERT_TRUE(Scene::Open(sheet));
            ASSERT_TRUE(
                qm::test::PumpUntil([&] { return sheet.getDiscStateLabel().getText().startsWith("CD-RW"); }, 10));
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& self) {
                scene.Keep(modal, "erase-question");
                qm::test::ModalResponder::pressKey("Escape")(modal, self);
            });
            // The open sheet is modal itself: only the box over it is answered.
            responder.acceptOnly([&](juce::Component& modal) { return &modal != &sheet; });
            sheet.getEraseButton().triggerClick();
            ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.gone(); }, 30));
            EXPECT_EQ(responder.seen().title, CBJXResource::GetString("DiscErase_Title"));
            ASSERT_TRUE(Scene::Close(sheet));
        }
        qm::platform::DiscRecorderRegistry::Instance().UnregisterImageTarget(target);

        // The gap warning, on a drive without raw P-W writing.
        qm::platform::ImageRecorderOptions trackAtOnce;
        trackAtOnce.modes = {true, false, false, false};
        ASSERT_TRUE(qm::platform::DiscRecorderRegistry::Instance().RegisterImageTarget(
            scene.folder.file("tao").string(), trackAtOnce, &target));
        scene.exports->getDiscBurnProxy()->SetRecreate(true);
        {
            Tavrel::DiscBurnSheet sheet("isCancelled");
            sheet.setVisible(false);
            scene.main.addChildComponent(sheet);
            qm::test::ModalResponder responder([&](juce::Component& modal, qm::test::ModalResponder& self) {
                scene.Keep(modal, "gap-warning");
                qm::test::ModalResponder::pressKey("Return")(modal, self);
            });
            // The sheet is modal once it has slid in, before the warning comes.
            responder.acceptOnly([&](juce::Component& modal) { return &modal != &sheet; });
            ASSERT_TRUE(sheet.open());
            ASSERT_TRUE(qm::test::PumpUntil([&] { return responder.gone(); }, 30));
            ASSERT_TRUE(qm::test::PumpUntil([&] { return sheet.getState() == CBfcSheet::kOpen; }, 10));
            ASSERT_TRUE(Scene::Close(sheet));
        }
        qm::platform::DiscRecorderRegistry::Instance().UnregisterImageTarget(target);
    }
}
} // namespace
