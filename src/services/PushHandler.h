#pragma once
// Keeps one reminder notification pending: at every start it registers the game's channel, cancels
// the reminder of the previous start and schedules a new one 24 hours ahead. Cancelling the old
// reminder, scheduling the new one and saving its id under "PushId" commit together, so a kill in
// between never leaves two reminders. With notifications switched off in the settings no reminder
// is scheduled and the pending one is cancelled; switched on again, a reminder is scheduled from
// that moment.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/notify/LocalNotifications.h"

class PushHandler : public eng::Behaviour {
  public:
    static constexpr const char* channelId = "10";
    // 24 hours: the reminder of every start.
    static constexpr float reminderSeconds = 86400;

    // The reminder's text; the scene may set another.
    std::string Message = "Ready For Quillaby.";
    // The channel as registered, built when first started.
    eng::NotificationChannel androidNotificationChannel;

    void Start() override;
    // Follows the notification switch while the game runs.
    void Update() override;

    void CreateNotificationChannel();
    // Replaces the pending reminder by one that fires `duration` seconds from now.
    void SendCruiseRefillNotification(float duration);
    // Cancels the pending reminder and forgets its id (notifications switched off).
    static void CancelReminder();

  private:
    bool _wanted = true; // the switch as last acted on
};
