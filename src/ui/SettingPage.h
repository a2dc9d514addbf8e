#pragma once
// The settings page (UIManager's settingPage), reached from the menu's Settings button. For now it
// shows its rows and leads back to the menu page; the menu then picks its sub page again.
#include "platform/engine/Behaviour.h"

class SettingPage : public eng::Behaviour {
  public:
    // The back button: the menu page.
    void OnBackButtonClicked();
};
