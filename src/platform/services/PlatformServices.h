#pragma once
// The phone services of this device, as the engine offers them: the desktop stand-ins of the
// game-services client, the local-notification service and the share sheet, with the screens they
// show. The engine makes them after the settings store (their tables live in its file) and drops
// them before it; each is installed as the device's service while it lives.
#include <functional>
#include <memory>
#include <string>

#include "platform/gameservices/DesktopGameServices.h"
#include "platform/notify/DesktopNotifications.h"
#include "platform/services/DesktopScreens.h"
#include "platform/share/DesktopShareSheet.h"

namespace eng {

class SettingsStore;

class PlatformServices {
  public:
    // showScreens: window runs without the autopilot (a page that waits for a player would stall
    // headless and autopilot runs; tests turn them on where they look at them).
    // serverUrl: the online leaderboard's; empty keeps the desktop's local profiles and scores.
    PlatformServices(SettingsStore& store, bool showScreens, bool desktopIntegration,
                     const std::string& serverUrl = "");
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // The engine's set (Engine::Services), or null.
    static PlatformServices* Current();

    // Start of every frame, before any behaviour runs.
    void Tick();

    DesktopScreens screens;
    DesktopGameServices gameServices;
    // The online client, installed instead of gameServices when a server is named (not in a
    // browser, which has no such client yet).
    std::unique_ptr<GameServicesClient> online;

    DesktopNotifications notifications;
    DesktopShareSheet shareSheet;

    // The services the game reaches through GameServices, LocalNotifications::Current and
    // ShareSheet::Current: this set's own unless another is put in their place.
    GameServicesClient* installedClient = nullptr;
    GameServicesClient* activeClient = nullptr;
    LocalNotifications* notificationService = &notifications;
    ShareSheet* shareService = &shareSheet;

  private:
    std::function<void()> _tickOnline;
};

} // namespace eng
