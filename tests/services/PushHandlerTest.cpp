// The reminder on the desktop notification service, with the wall clock set by the test: one
// reminder pending 24 hours after the latest start, kept in UTC, shown once when it fell due while
// the game was closed, none while notifications are switched off.
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "flow/PlayerPrefManager.h"
#include "services/IntegrationManager.h"
#include "services/PushHandler.h"
#include "services/ServicesFixture.h"

namespace {

constexpr int64_t kDay = 86400;

class PushHandlerTest : public ServicesFixture {
  protected:
    std::vector<eng::DesktopNotifications::Pending> Pending() { return Notifications().All(); }
};

TEST_F(PushHandlerTest, TheFirstLaunchCancelsIdZeroAndSchedulesOneReminderADayAhead) {
    EXPECT_EQ(Notifications().CancelRequests(), (std::vector<int>{0}));
    const auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].fireUtcSeconds, kFirstLaunch + kDay);
    EXPECT_EQ(pending[0].title, "Quillaby");
    EXPECT_EQ(pending[0].text, "Ready For Quillaby.");
    EXPECT_EQ(pending[0].channelId, "10");
    EXPECT_EQ(PlayerPrefManager::pushId(), pending[0].id);
    EXPECT_TRUE(Logged("send push : " + std::to_string(pending[0].id)));

    const auto channels = Notifications().Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].id, "10");
    EXPECT_EQ(channels[0].name, "notifications");
    EXPECT_EQ(channels[0].description, "notifications");
    EXPECT_EQ(channels[0].importance, eng::NotificationImportance::High);
}

TEST_F(PushHandlerTest, ItsLinesGoToTheLogInOrderAtTheirLevels) {
    using L = eng::LogLevel;
    std::vector<std::pair<L, std::string>> push;
    eng::Log::SetListener([&](L level, const std::string& line) {
        if (line.rfind("Push ", 0) == 0 || line.rfind("Send push", 0) == 0 || line.rfind("send push", 0) == 0)
            push.emplace_back(level, line);
    });
    Relaunch(kFirstLaunch + 60);
    const std::vector<std::pair<L, std::string>> expected = {
        {L::Error, "Push Create channel ....."},
        {L::Error, "Push Create Succes."},
        {L::Error, "Send push....."},
        {L::Info, "send push : 2"},
        {L::Error, "Send push succes"},
    };
    EXPECT_EQ(push, expected);
}

TEST_F(PushHandlerTest, TwoLaunchesAnHourApartLeaveOneReminderADayAfterTheSecond) {
    const int first = PlayerPrefManager::pushId();
    Relaunch(kFirstLaunch + 3600);
    EXPECT_EQ(Notifications().CancelRequests(), (std::vector<int>{first}));
    const auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].id, first);
    EXPECT_EQ(pending[0].fireUtcSeconds, kFirstLaunch + 3600 + kDay);
    EXPECT_EQ(PlayerPrefManager::pushId(), pending[0].id);
    EXPECT_EQ(Notifications().ShownCount(), 0);
}

TEST_F(PushHandlerTest, TheReminderKeepsItsMomentAcrossADaylightSavingChange) {
    // The local clocks go forward overnight; the reminder is due 24 real hours later all the same.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    Relaunch(kFirstLaunch);
    const auto pending = Pending();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].fireUtcSeconds - kFirstLaunch, kDay);
}

TEST_F(PushHandlerTest, AReminderDueWhileClosedIsShownOnceAtTheNextStart) {
    Relaunch(kFirstLaunch + kDay + 600);
    EXPECT_EQ(Notifications().ShownCount(), 1);
    EXPECT_TRUE(Screens().BannerShown());
    EXPECT_EQ(Screens().BannerText(), "Quillaby: Ready For Quillaby.");
    const auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u) << "the shown one is cancelled, a new one scheduled";
    EXPECT_EQ(pending[0].fireUtcSeconds, kFirstLaunch + kDay + 600 + kDay);

    StepSeconds(eng::DesktopScreens::kBannerSeconds + 0.5f);
    EXPECT_FALSE(Screens().BannerShown()) << "the banner goes by itself";

    Relaunch(kFirstLaunch + kDay + 1200);
    EXPECT_EQ(Notifications().ShownCount(), 0) << "shown once only";
    EXPECT_FALSE(Screens().BannerShown());
}

TEST_F(PushHandlerTest, AReminderFallingDueWhileTheGameRunsIsShownThen) {
    SetClock(kFirstLaunch + kDay - 1);
    Step(2);
    EXPECT_EQ(Notifications().ShownCount(), 0);
    SetClock(kFirstLaunch + kDay);
    Step(1);
    EXPECT_EQ(Notifications().ShownCount(), 1);
    Step(3);
    EXPECT_EQ(Notifications().ShownCount(), 1);
}

TEST_F(PushHandlerTest, WithNotificationsSwitchedOffNoReminderIsKept) {
    ASSERT_EQ(Pending().size(), 1u);
    // The settings page cancels while it shows the switch off.
    PlayerPrefManager::notification(false);
    IntegrationManager::instance->CancelAllNotification();
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(PlayerPrefManager::pushId(), 0);
    Step(2);
    EXPECT_TRUE(Pending().empty());

    Relaunch(kFirstLaunch + 3600);
    EXPECT_TRUE(Pending().empty()) << "no reminder is scheduled at a start while off";
    EXPECT_FALSE(Logged("Send push....."));

    // Switched on while the game runs: a reminder a day from that moment.
    SetClock(kFirstLaunch + 5000);
    PlayerPrefManager::notification(true);
    Step(1);
    ASSERT_EQ(Pending().size(), 1u);
    EXPECT_EQ(Pending()[0].fireUtcSeconds, kFirstLaunch + 5000 + kDay);
    EXPECT_EQ(PlayerPrefManager::pushId(), Pending()[0].id);

    // Switched off without the settings page's call: the switch alone stops it.
    PlayerPrefManager::notification(false);
    Step(1);
    EXPECT_TRUE(Pending().empty());

    PlayerPrefManager::notification(true);
    Relaunch(kFirstLaunch + 7200);
    ASSERT_EQ(Pending().size(), 1u) << "on at a start, the start schedules it";
    EXPECT_EQ(Pending()[0].fireUtcSeconds, kFirstLaunch + 7200 + kDay);
}

TEST_F(PushHandlerTest, TheReminderAndItsSavedIdCommitTogether) {
    // A kill between scheduling and saving the id is a transaction that never commits: neither the
    // new row nor the id may stay.
    const auto before = Pending();
    const int savedId = PlayerPrefManager::pushId();
    EXPECT_THROW(eng::SettingsStore::Current()->Transaction([&] {
        Notifications().CancelNotification(savedId);
        eng::Notification n;
        n.title = "Quillaby";
        n.fireTime = Notifications().Now();
        PlayerPrefManager::pushId(Notifications().SendNotification(n, PushHandler::channelId));
        throw std::runtime_error("killed");
    }),
                 std::runtime_error);
    const auto after = Pending();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].id, before[0].id);
    EXPECT_EQ(PlayerPrefManager::pushId(), savedId);
}

} // namespace
