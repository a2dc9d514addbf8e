#pragma once
// The desktop's local-notification service. Channels and scheduled notifications are tables of the
// settings file (notify_channels, notify_pending; fire times in UTC seconds), so a reminder outlives
// the game. A notification whose time has come is shown once: at the next start when it fell due
// while the game was closed, else in the frame it falls due. It is shown as a banner over the game
// and, where the desktop runs a notification daemon (notify-send on PATH), through it too. Ids grow
// and are never reused, so a stale id cancels nothing.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/notify/LocalNotifications.h"
#include "platform/services/DesktopScreens.h"

struct sqlite3;

namespace eng {

class DesktopNotifications : public LocalNotifications {
  public:
    struct Pending {
        int id = 0;
        std::string channelId, title, text;
        int64_t fireUtcSeconds = 0;
        bool shown = false;
    };

    // db: the settings file's connection, or null for a session in memory. useDaemon: hand shown
    // notifications to the desktop's daemon as well (window runs).
    DesktopNotifications(sqlite3* db, DesktopScreens& screens, bool useDaemon);
    ~DesktopNotifications() override;

    void RegisterChannel(const NotificationChannel& channel) override;
    int SendNotification(const Notification& notification, const std::string& channelId) override;
    void CancelNotification(int id) override;
    std::chrono::system_clock::time_point Now() const override;

    // Start of every frame: shows what has fallen due (the first call: what fell due while closed).
    void Tick();

    // Everything kept, in id order (shown ones too, until cancelled).
    std::vector<Pending> All() const;
    std::vector<NotificationChannel> Channels() const;
    // How many notifications this session has shown.
    int ShownCount() const { return _shownCount; }
    // The ids this session was asked to cancel, in order.
    const std::vector<int>& CancelRequests() const { return _cancelRequests; }

  private:
    void ShowDue();
    void Daemon(const std::string& title, const std::string& text);
    sqlite3* _db = nullptr;
    bool _ownDb = false;
    bool _tablesReady = false;
    DesktopScreens& _screens;
    bool _useDaemon;
    std::string _daemonPath; // empty: none found
    int64_t _nextDue = 0;    // earliest fire time not yet shown; 0 when unknown, INT64_MAX when none
    int _shownCount = 0;
    std::vector<int> _cancelRequests;
};

} // namespace eng
