#pragma once
// The real scene on the real desktop services (game services, notifications, share sheet) with
// their tables in the test's settings file, and a wall clock the test sets. Relaunch ends the
// program's session and starts a new one on the same data folder, as a player reopening the game.
#include <chrono>
#include <memory>
#include <string>

#include "platform/engine/WallClock.h"
#include "platform/services/PlatformServices.h"
#include "platform/store/SettingsStore.h"
#include "services/GPGSIds.h"
#include "ui/UiFixture.h"

class ServicesFixture : public UiFixture {
  protected:
    using Clock = std::chrono::system_clock;
    // 2026-03-28 12:00 UTC, the day before the clocks go forward in much of Europe.
    static constexpr int64_t kFirstLaunch = 1774699200;

    void SetUp() override {
        SetClock(kFirstLaunch);
        UiFixture::SetUp();
    }
    void TearDown() override {
        UiFixture::TearDown();
        eng::WallClock::Set({});
    }

    void SetClock(int64_t utcSeconds) {
        now = utcSeconds;
        eng::WallClock::Set([this] { return Clock::time_point(std::chrono::seconds(now)); });
    }

    // Closes the game and starts it again at that time. screens: the services may show their pages
    // (as in a window); logLines then holds the new session's lines only.
    void Relaunch(int64_t atUtcSeconds, bool screens = false);

    eng::PlatformServices& Services();
    eng::DesktopGameServices& Games() { return Services().gameServices; }
    eng::DesktopNotifications& Notifications() { return Services().notifications; }
    eng::DesktopScreens& Screens() { return Services().screens; }
    eng::GameObject* ServicesCanvas() { return GetScene().Find("Services Canvas"); }
    const std::string& Board() const { return GPGSIds::leaderboard_high_score__quillaby; }

    // A run that ends with this score, through the real game over.
    void PlayRunScoring(int score) {
        PressPlay();
        GameData::instance->score = score;
        Gpm().InstantGameOver();
        Step(2); // the client answers in a later frame
    }

    int64_t now = kFirstLaunch;
};
