#pragma once
// The settings page (UIManager's settingPage), reached from the menu's Settings button: the effect
// and music levels, the notification and vibration switches and the steering sensitivity. Every change is
// saved at once; nothing is kept here. Each time the page is shown it re-reads the saved values.
//
// The notification switch is a slider track with an image face. The saved flag is its state: a drag
// that ends, or a tap, flips the flag and redraws the face; the slider's value is only clamped while
// dragged and never moved back. A drag that ends because the page was hidden changes nothing. The
// vibration switch works the same way, with the same faces.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/render/Sprite.h"

namespace eng {
class UIImage;
class UISlider;
class UIText;
} // namespace eng

class SettingPage : public eng::Behaviour {
  public:
    // Controls and art, set by the scene.
    eng::Ref<eng::UISlider> soundSlider;        // effect level, 0 to 1
    eng::Ref<eng::UISlider> musicSlider;        // music level, 0 to 1
    eng::Ref<eng::UISlider> notificationSlider; // the switch's track
    eng::Ref<eng::UIImage> notifiactionButton;  // the switch's face, showing the saved flag
    eng::SpriteRef notificationOff;
    eng::SpriteRef notificationOn;
    float maxValueOfNotificationSlider = 1;  // the highest value the switch's track holds while dragged
    eng::Ref<eng::UISlider> vibrationSlider; // the vibration switch's track
    eng::Ref<eng::UIImage> vibrationButton;  // its face, showing the saved flag
    // The steering sensitivity, PlayerPrefManager's range (0.5 to 2), and its figure.
    eng::Ref<eng::UISlider> sensitivitySlider;
    eng::Ref<eng::UIText> sensitivityText;

    void Start() override;
    void OnEnable() override;

    void SetCurrentSoundStatusToSlider();
    void SetCurrentMusicStatusToSlider();
    // The face follows the saved flag; with notifications off, every scheduled reminder is cancelled.
    void SetNotificationSlider();
    void SetCurrentSensitivityToSlider();
    void OnSoundchange();
    void OnMusicChange();
    void notificationChange();
    void OnEndDrag();
    void OnNotificationClicked();
    void OnSensitivityChange();
    void SetVibrationSwitch();
    void OnVibrationChange();
    void OnVibrationEndDrag();
    void OnVibrationClicked();
    // The back button: the menu page.
    void OnBackButtonClicked();

  private:
    void ToggleNotification();
    void ToggleVibration();
    void ShowSensitivity(float value);
};
