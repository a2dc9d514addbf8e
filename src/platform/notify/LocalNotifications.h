#pragma once
// Local notifications: channels and notifications scheduled for a moment in calendar time. Times
// are UTC, so a reminder keeps its moment across a daylight-saving change or a time-zone move.
#include <chrono>
#include <string>

namespace eng {

enum class NotificationImportance { Default = 3, High = 4 };

struct NotificationChannel {
    std::string id;
    std::string name;
    NotificationImportance importance = NotificationImportance::Default;
    std::string description;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon; // names of image resources packaged with the game
    std::string largeIcon;
    std::chrono::system_clock::time_point fireTime;
};

class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;

    // Registering an id that exists already replaces its name, importance and description.
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Schedules on that channel; returns the notification's id (> 0), or 0 when it could not be kept.
    // Its row commits with the settings store's keys when called inside a store Transaction.
    virtual int SendNotification(const Notification& notification, const std::string& channelId) = 0;
    // Removes a pending or displayed notification; an id that matches none changes nothing.
    virtual void CancelNotification(int id) = 0;
    // The calendar time the service schedules against.
    virtual std::chrono::system_clock::time_point Now() const = 0;

    // The device's service, or null when it has none.
    static LocalNotifications* Current();
    static void SetCurrent(LocalNotifications* service);
};

} // namespace eng
