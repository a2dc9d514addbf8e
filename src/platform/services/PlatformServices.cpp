#include "platform/services/PlatformServices.h"

#include "platform/engine/Log.h"
#include "platform/gameservices/OnlineGameServices.h"
#include "platform/store/SettingsStore.h"

namespace eng {
namespace {
PlatformServices* gCurrent = nullptr;
GameServicesClient* gInstalledClient = nullptr;
GameServicesClient* gActiveClient = nullptr;
LocalNotifications* gNotifications = nullptr;
ShareSheet* gShareSheet = nullptr;
} // namespace

GameServicesClient* GameServices::Installed() { return gInstalledClient; }
void GameServices::Install(GameServicesClient* client) { gInstalledClient = client; }
void GameServices::Activate(GameServicesClient* client) { gActiveClient = client; }
GameServicesClient* GameServices::Active() { return gActiveClient; }

LocalNotifications* LocalNotifications::Current() { return gNotifications; }
void LocalNotifications::SetCurrent(LocalNotifications* service) { gNotifications = service; }

ShareSheet* ShareSheet::Current() { return gShareSheet; }
void ShareSheet::SetCurrent(ShareSheet* sheet) { gShareSheet = sheet; }

PlatformServices::PlatformServices(SettingsStore& store, bool showScreens, bool desktopIntegration,
                                   const std::string& serverUrl)
    : gameServices(store.Database(), screens, showScreens),
      notifications(store.Database(), screens, desktopIntegration), shareSheet(screens, desktopIntegration) {
    gCurrent = this;
    if (!serverUrl.empty()) {
        auto client = std::make_unique<OnlineGameServices>(store.Database(), screens, showScreens, serverUrl);
        OnlineGameServices* c = client.get();
        _tickOnline = [c] { c->Tick(); };
        online = std::move(client);
    }
    if (online)
        GameServices::Install(online.get());
    else
        GameServices::Install(&gameServices);
    LocalNotifications::SetCurrent(&notifications);
    ShareSheet::SetCurrent(&shareSheet);
}

PlatformServices::~PlatformServices() {
    for (GameServicesClient* mine :
         {static_cast<GameServicesClient*>(&gameServices), static_cast<GameServicesClient*>(online.get())}) {
        if (GameServices::Installed() == mine) GameServices::Install(nullptr);
        if (GameServices::Active() == mine) GameServices::Activate(nullptr);
    }
    _tickOnline = nullptr;
    online.reset();
    if (LocalNotifications::Current() == &notifications) LocalNotifications::SetCurrent(nullptr);
    if (ShareSheet::Current() == &shareSheet) ShareSheet::SetCurrent(nullptr);
    screens.Reset();
    if (gCurrent == this) gCurrent = nullptr;
}

PlatformServices* PlatformServices::Current() { return gCurrent; }

void PlatformServices::Tick() {
    notifications.Tick();
    gameServices.Tick();
    if (_tickOnline) _tickOnline();
    screens.Tick();
}

} // namespace eng
