#include "platform/services/PlatformServices.h"

#include "platform/engine/Log.h"
#include "platform/gameservices/OnlineGameServices.h"
#include "platform/loop/Engine.h"
#include "platform/store/SettingsStore.h"

namespace eng {

// The device's services are the engine's: each accessor reaches the live set through it.
GameServicesClient* GameServices::Installed() {
    const PlatformServices* s = PlatformServices::Current();
    return s ? s->installedClient : nullptr;
}
// Null is stored as given: Installed then returns null and does not fall back to gameServices.
void GameServices::Install(GameServicesClient* client) {
    if (PlatformServices* s = PlatformServices::Current()) s->installedClient = client;
}
void GameServices::Activate(GameServicesClient* client) {
    if (PlatformServices* s = PlatformServices::Current()) s->activeClient = client;
}
GameServicesClient* GameServices::Active() {
    const PlatformServices* s = PlatformServices::Current();
    return s ? s->activeClient : nullptr;
}

LocalNotifications* LocalNotifications::Current() {
    const PlatformServices* s = PlatformServices::Current();
    return s ? s->notificationService : nullptr;
}
void LocalNotifications::SetCurrent(LocalNotifications* service) {
    if (PlatformServices* s = PlatformServices::Current()) s->notificationService = service;
}

ShareSheet* ShareSheet::Current() {
    const PlatformServices* s = PlatformServices::Current();
    return s ? s->shareService : nullptr;
}
void ShareSheet::SetCurrent(ShareSheet* sheet) {
    if (PlatformServices* s = PlatformServices::Current()) s->shareService = sheet;
}

// The services take a reference to screens, which must stay declared before them so that it is
// built first and destroyed last.
PlatformServices::PlatformServices(SettingsStore& store, bool showScreens, bool desktopIntegration,
                                   const std::string& serverUrl)
    : gameServices(store.Database(), screens, showScreens),
      notifications(store.Database(), screens, desktopIntegration), shareSheet(screens, desktopIntegration) {
    if (!serverUrl.empty()) {
        auto client = std::make_unique<OnlineGameServices>(store.Database(), screens, showScreens, serverUrl);
        OnlineGameServices* c = client.get();
        // The raw pointer keeps the concrete type, and moving the unique_ptr below leaves the
        // object's address unchanged.
        _tickOnline = [c] { c->Tick(); };
        online = std::move(client);
    }
    installedClient = online ? online.get() : static_cast<GameServicesClient*>(&gameServices);
}

PlatformServices::~PlatformServices() {
    // Whatever is torn down after this finds no services (the engine's pointer to them is cleared first).
    installedClient = activeClient = nullptr;
    // The callback holds a raw pointer into online, so it goes first.
    _tickOnline = nullptr;
    online.reset();
    screens.Reset();
}

PlatformServices* PlatformServices::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->Services() : nullptr;
}

void PlatformServices::Tick() {
    notifications.Tick();
    gameServices.Tick();
    // Empty when no server URL was given.
    if (_tickOnline) _tickOnline();
    screens.Tick();
}

} // namespace eng
