#pragma once
// Shares the game's store link through the device's share sheet, addressed to one social app. The
// request is made when first started and reused by every share; each share fills all of its fields
// again.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/share/ShareSheet.h"

class NativeShareHandler : public eng::Behaviour {
  public:
    // The app-store page prefix and the app's package id (the ad controller's), set by the scene.
    std::string storePagePrefix;
    std::string bundleId;

    eng::ShareRequest nativeShare;

    void Start() override;
    // Bound to the share control.
    void ShareLink();

  private:
    bool _created = false;
};
