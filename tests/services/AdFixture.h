#pragma once
// The real scene with the desktop ad network set for quick tests (loads in half a second, videos
// of a second), game overs and continues counted, and a lost run reached as a player reaches it.
#include <string>

#include "platform/ads/DesktopAdNetwork.h"
#include "services/GoogleAdMobController.h"
#include "ui/UiFixture.h"

inline constexpr const char* kRequesting = "Requesting Rewarded Ad.";
inline constexpr const char* kNotReady = "Rewarded ad is not ready yet.";

class AdFixture : public UiFixture {
  protected:
    // Tests set the network's settings here, before the scene is built.
    virtual void ConfigureAds(eng::DesktopAdSettings&) {}
    void Configure(SceneConfig& c) override {
        c.services.desktopAds.loadSeconds = 0.5f;
        c.services.desktopAds.videoSeconds = 1;
        ConfigureAds(c.services.desktopAds);
    }
    void SetUp() override {
        UiFixture::SetUp();
        _gameOvers = GamePlayManager::onGameOverEvent.Subscribe([this] { ++gameOvers; });
        _continues = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ++continues; });
    }
    void TearDown() override {
        _gameOvers.Reset();
        _continues.Reset();
        UiFixture::TearDown();
    }

    GoogleAdMobController& Ads() { return *GoogleAdMobController::inst; }
    // Steps until the current video has loaded.
    void WaitForLoadedAd() {
        for (int i = 0; i < 600 && !(Ads().rewardedAd && Ads().rewardedAd->IsLoaded()); ++i) Step(1);
        ASSERT_TRUE(Ads().rewardedAd && Ads().rewardedAd->IsLoaded());
    }
    // A run lost at play count n, through the game-over sequence, until the offer is up or the
    // run is over.
    void LoseAt(int n) {
        if (!Gpm().isGameStart) PressPlay();
        gameOvers = 0; // Play clears the previous run with a game over of its own
        GamePlayManager::gamePlayCount = n;
        Gpm().StartGameOver();
        for (int i = 0; i < 300 && !Shown(Hud().rewardedPopUP) && !Shown(Menu().gameOverPage); ++i) Step(1);
    }
    bool Offered() { return Shown(Hud().rewardedPopUP); }
    void Watch() { Tap("WatchButton", Hud().rewardedPopUP.Get()); }
    bool Playing() { return Gpm().isGameStart && !Gpm().isGameOver; }
    bool Over() { return Gpm().isGameOver && Shown(Menu().gameOverPage); }

    int gameOvers = 0;
    int continues = 0;

  private:
    eng::Subscription _gameOvers, _continues;
};
