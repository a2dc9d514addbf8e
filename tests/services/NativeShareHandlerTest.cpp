// Sharing from the game-over page on the desktop share sheet: the store link to the clipboard, the
// request's other fields kept, a short confirmation.
#include "flow/PlayerPrefManager.h"
#include "services/IntegrationManager.h"
#include "services/ServicesFixture.h"

namespace {

class NativeShareHandlerTest : public ServicesFixture {};

TEST_F(NativeShareHandlerTest, TheShareControlSharesTheStoreLinkEachTimeWithTheSameContent) {
    PlayerPrefManager::isRated(true); // no rating popup over the page
    PlayRunScoring(3);
    ASSERT_TRUE(Shown(Menu().gameOverPage));
    const std::string link = config.services.store.storePagePrefix + config.services.store.bundleId;
    for (int i = 1; i <= 2; ++i) {
        Tap("ShareButton", Menu().gameOverPage.Get());
        eng::DesktopShareSheet& sheet = Services().shareSheet;
        EXPECT_EQ(sheet.ShareCount(), i);
        EXPECT_EQ(sheet.Clipboard(), link);
        EXPECT_EQ(sheet.LastShared().subject, "Share App Link");
        EXPECT_EQ(sheet.LastShared().title, "Quillaby");
        EXPECT_EQ(sheet.LastShared().targetPackage, "com.facebook.katana");
        EXPECT_EQ(sheet.LastShared().targetClass, "");
        EXPECT_EQ(Screens().ToastText(), "Link copied to the clipboard");
    }
    StepSeconds(eng::DesktopScreens::kToastSeconds + 0.5f);
    EXPECT_FALSE(Screens().ToastShown());

    IntegrationManager::instance->ShareOnFacebook();
    EXPECT_EQ(Services().shareSheet.ShareCount(), 3) << "the facade's share is the handler's";
}

} // namespace
