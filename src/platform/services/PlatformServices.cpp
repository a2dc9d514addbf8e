/*
 * Holds the program-wide pointers to the device's services and aims them at one PlatformServices
 * set while it lives. The constructor registers the set's members, the destructor withdraws them,
 * and callers reach them through the static getters. The pointers own nothing and are null when no
 * service is registered.
 */
#include "platform/services/PlatformServices.h"

#include "platform/store/SettingsStore.h"

namespace eng {
namespace {
PlatformServices* gCurrent = nullptr;
GameServicesClient* gInstalledClient = nullptr;
// Separate from the installed client: the constructor below installs its client but leaves
// activation to a call of Activate.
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

// The services take a reference to screens, which is declared first in the class and so is built
// before them and destroyed after them.
PlatformServices::PlatformServices(SettingsStore& store, bool showScreens, bool desktopIntegration)
    : gameServices(store.Database(), screens, showScreens),
      notifications(store.Database(), screens, desktopIntegration), shareSheet(screens, desktopIntegration) {
    gCurrent = this;
    GameServices::Install(&gameServices);
    LocalNotifications::SetCurrent(&notifications);
    ShareSheet::SetCurrent(&shareSheet);
}

PlatformServices::~PlatformServices() {
    // Each pointer is cleared only if it still names this set's member, so a service registered
    // later by someone else stays.
    if (GameServices::Installed() == &gameServices) GameServices::Install(nullptr);
    if (GameServices::Active() == &gameServices) GameServices::Activate(nullptr);
    if (LocalNotifications::Current() == &notifications) LocalNotifications::SetCurrent(nullptr);
    if (ShareSheet::Current() == &shareSheet) ShareSheet::SetCurrent(nullptr);
    screens.Reset();
    if (gCurrent == this) gCurrent = nullptr;
}

PlatformServices* PlatformServices::Current() { return gCurrent; }

void PlatformServices::Tick() {
    notifications.Tick();
    gameServices.Tick();
    screens.Tick();
}

} // namespace eng
