/*
 * Connects the page's controls to the values PlayerPrefManager stores. Showing the page copies the
 * saved values into the controls, and the change handlers write them back. The two switches go
 * through a toggle that flips the saved flag first and then redraws the face from it, so the face
 * follows what was stored and not the slider's position.
 */
#include "ui/SettingPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIText.h"
#include "services/IntegrationManager.h"
#include "ui/UIManager.h"

void SettingPage::Start() { SetNotificationSlider(); }

void SettingPage::OnEnable() {
    SetCurrentSoundStatusToSlider();
    SetCurrentMusicStatusToSlider();
    SetNotificationSlider();
    SetVibrationSwitch();
    SetCurrentSensitivityToSlider();
}

void SettingPage::SetCurrentSoundStatusToSlider() {
    // The page can be enabled before the preferences exist; the slider then keeps the value it
    // has.
    if (!PlayerPrefManager::instance) return;
    // Without notifying: showing the page writes nothing back.
    if (eng::UISlider* s = soundSlider.Get()) s->SetValueWithoutNotify(PlayerPrefManager::soundStatus());
}

void SettingPage::SetCurrentMusicStatusToSlider() {
    if (!PlayerPrefManager::instance) return;
    if (eng::UISlider* s = musicSlider.Get()) s->SetValueWithoutNotify(PlayerPrefManager::musicStatus());
}

void SettingPage::SetNotificationSlider() {
    if (!PlayerPrefManager::instance) return;
    const bool on = PlayerPrefManager::notification();
    if (eng::UIImage* face = notifiactionButton.Get()) face->sprite = on ? notificationOn : notificationOff;
    // This runs each time the page is shown as well as after a toggle, so reminders still
    // scheduled while the flag is off are cancelled then too.
    if (!on)
        if (auto* services = IntegrationManager::instance) services->CancelAllNotification();
}

void SettingPage::SetCurrentSensitivityToSlider() {
    if (!PlayerPrefManager::instance) return;
    const float v = PlayerPrefManager::steerSensitivity();
    // Set without notifying, so the figure is written separately on the next line.
    if (eng::UISlider* s = sensitivitySlider.Get()) s->SetValueWithoutNotify(v);
    ShowSensitivity(v);
}

void SettingPage::OnSoundchange() {
    if (eng::UISlider* s = soundSlider.Get()) PlayerPrefManager::soundStatus(s->Value());
}

void SettingPage::OnMusicChange() {
    // The setter also brings the playing music to the new level.
    if (eng::UISlider* s = musicSlider.Get()) PlayerPrefManager::musicStatus(s->Value());
}

void SettingPage::notificationChange() {
    // Holds the track between 0 and its maximum: with a maximum of 1, 1.3 becomes 1 and -0.2
    // becomes 0. The saved flag is not touched until the drag ends.
    if (eng::UISlider* s = notificationSlider.Get())
        s->SetValue(std::clamp(s->Value(), 0.0f, maxValueOfNotificationSlider));
}

void SettingPage::OnEndDrag() {
    // The slider ends its drag as it is hidden (the back button, a page change mid-drag): that is
    // not the player letting go of the switch.
    eng::UISlider* s = notificationSlider.Get();
    if (!s || !s->gameObject->ActiveInHierarchy()) return;
    ToggleNotification();
}

void SettingPage::OnNotificationClicked() { ToggleNotification(); }

void SettingPage::ToggleNotification() {
    // The call without an argument reads the flag, the one with an argument saves it. The save
    // must come before the redraw, which reads the flag again.
    PlayerPrefManager::notification(!PlayerPrefManager::notification());
    SetNotificationSlider();
}

void SettingPage::SetVibrationSwitch() {
    if (eng::UIImage* face = vibrationButton.Get())
        face->sprite = PlayerPrefManager::vibration() ? notificationOn : notificationOff;
}

void SettingPage::OnVibrationChange() {
    if (eng::UISlider* s = vibrationSlider.Get())
        s->SetValue(std::clamp(s->Value(), 0.0f, maxValueOfNotificationSlider));
}

void SettingPage::OnVibrationEndDrag() {
    eng::UISlider* s = vibrationSlider.Get();
    // As with the notification switch, a drag cut off by hiding the page must not flip the flag.
    if (!s || !s->gameObject->ActiveInHierarchy()) return;
    ToggleVibration();
}

void SettingPage::OnVibrationClicked() { ToggleVibration(); }

void SettingPage::ToggleVibration() {
    PlayerPrefManager::vibration(!PlayerPrefManager::vibration());
    SetVibrationSwitch();
}

void SettingPage::OnSensitivityChange() {
    eng::UISlider* s = sensitivitySlider.Get();
    if (!s) return;
    PlayerPrefManager::steerSensitivity(s->Value());
    // The figure comes from the stored value, read back after the save, so it matches what the
    // next showing of the page will display.
    ShowSensitivity(PlayerPrefManager::steerSensitivity());
}

void SettingPage::ShowSensitivity(float value) {
    eng::UIText* t = sensitivityText.Get();
    if (!t) return;
    char buf[16];
    // One decimal: 0.5 reads "0.5x" and 1.27 reads "1.3x". The size limit cuts off longer text
    // instead of overrunning the buffer.
    std::snprintf(buf, sizeof buf, "%.1fx", double(value));
    t->text = buf;
}

void SettingPage::OnBackButtonClicked() {
    if (auto* ui = UIManager::instance) ui->ChangePage(ui->mainMenuPage);
}
