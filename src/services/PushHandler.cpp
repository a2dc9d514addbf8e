/*
 * Sends, replaces and cancels the one reminder according to the saved notification switch. Start
 * acts on the switch once; Update acts again only when it differs from _wanted. The saved id
 * carries over from one start to the next: it names the reminder to cancel, and 0 means none.
 */
#include "services/PushHandler.h"

#include <chrono>

#include "flow/PlayerPrefManager.h"
#include "platform/engine/Log.h"
#include "platform/store/SettingsStore.h"

namespace {
// The saved-id steps commit as one transaction when there is a store.
template <class F> void Together(F&& fn) {
    if (eng::SettingsStore* store = eng::SettingsStore::Current())
        store->Transaction(fn);
    else
        fn();
}
} // namespace

void PushHandler::Start() {
    CreateNotificationChannel();
    _wanted = PlayerPrefManager::notification();
    if (_wanted)
        SendCruiseRefillNotification(reminderSeconds);
    else
        CancelReminder();
}

void PushHandler::Update() {
    const bool wanted = PlayerPrefManager::notification();
    if (wanted == _wanted) return;
    _wanted = wanted;
    if (wanted)
        SendCruiseRefillNotification(reminderSeconds);
    else
        CancelReminder();
}

void PushHandler::CreateNotificationChannel() {
    eng::Log::Routine(eng::LogLevel::Error, "Push Create channel .....");
    androidNotificationChannel = {channelId, "notifications", eng::NotificationImportance::High,
                                  "notifications"};
    if (eng::LocalNotifications* service = eng::LocalNotifications::Current())
        service->RegisterChannel(androidNotificationChannel);
    eng::Log::Routine(eng::LogLevel::Error, "Push Create Succes.");
}

void PushHandler::SendCruiseRefillNotification(float duration) {
    eng::Log::Routine(eng::LogLevel::Error, "Send push.....");
    eng::LocalNotifications* service = eng::LocalNotifications::Current();
    // Declared outside the lambda so that the log line after the transaction can read it.
    int id = 0;
    Together([&] {
        // Must come before the new id is saved: once pushId is overwritten, nothing here could
        // name the old reminder to cancel it.
        if (service) service->CancelNotification(PlayerPrefManager::pushId());
        eng::Notification n;
        n.title = "Quillaby";
        n.text = Message;
        n.smallIcon = "icon_small";
        n.largeIcon = "notifiacation_icon_larg";
        const auto now = service ? service->Now() : std::chrono::system_clock::now();
        n.fireTime = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(duration));
        // Without a service the saved id becomes 0, which CancelReminder takes as nothing pending.
        id = service ? service->SendNotification(n, channelId) : 0;
        PlayerPrefManager::pushId(id);
    });
    eng::Log::Info("send push : " + std::to_string(id));
    eng::Log::Routine(eng::LogLevel::Error, "Send push succes");
}

void PushHandler::CancelReminder() {
    eng::LocalNotifications* service = eng::LocalNotifications::Current();
    const int id = PlayerPrefManager::pushId();
    if (id == 0) return; // none pending (ids start at 1)
    Together([&] {
        if (service) service->CancelNotification(id);
        // Forgotten even without a service, so the next call returns at the check for 0.
        PlayerPrefManager::pushId(0);
    });
    eng::Log::Info("reminder off: no reminder is kept");
}
