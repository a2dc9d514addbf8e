#include "flow/PlayerPrefManager.h"

#include <algorithm>

#include "audio/SoundManager.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/store/SettingsStore.h"

PlayerPrefManager* PlayerPrefManager::instance = nullptr;
eng::Event PlayerPrefManager::currentSnakeChangedEvent;

namespace {
eng::SettingsStore* Store() {
    auto* s = eng::SettingsStore::Current();
    if (!s) {
        // Tests and tools without an engine still get a working (volatile) store.
        static auto fallback = eng::SettingsStore::OpenInMemory();
        s = fallback.get();
    }
    return s;
}
int GetInt(const char* key, int def) { return Store()->GetInt(key, def); }
void SetInt(const char* key, int v) { Store()->SetInt(key, v); }
float GetFloat(const char* key, float def) { return Store()->GetFloat(key, def); }
void SetFloat(const char* key, float v) { Store()->SetFloat(key, v); }
bool GetFlag(const char* key, int def) { return Store()->GetInt(key, def) == 1; }
void SetFlag(const char* key, bool v) { Store()->SetInt(key, v ? 1 : 0); }
} // namespace

void PlayerPrefManager::Awake() {
    if (instance && instance != this) {
        eng::Destroy(gameObject);
        return;
    }
    instance = this;
    gameObject->DontDestroyOnLoad();
}

void PlayerPrefManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

int PlayerPrefManager::highestScore() { return GetInt("highestScore", 0); }
// Never lowers the best, not even one a second copy of the game saved meanwhile.
void PlayerPrefManager::highestScore(int v) { Store()->SetIntAtLeast("highestScore", v); }
int PlayerPrefManager::collectedDiamond() { return GetInt("diamond", 0); }
void PlayerPrefManager::collectedDiamond(int v) { SetInt("diamond", v); }
int PlayerPrefManager::currentSnake() { return GetInt("currentSnake", 0); }
void PlayerPrefManager::currentSnake(int v) {
    const bool changed = v != currentSnake();
    SetInt("currentSnake", v);
    if (changed) currentSnakeChangedEvent.Raise();
}
int PlayerPrefManager::boughtSnakeIndex() { return GetInt("boughtSnakeIndex", 0); }
void PlayerPrefManager::boughtSnakeIndex(int v) { SetInt("boughtSnakeIndex", v); }
float PlayerPrefManager::soundStatus() { return GetFloat("soundStatus", 1.0f); }
void PlayerPrefManager::soundStatus(float v) { SetFloat("soundStatus", v); }
float PlayerPrefManager::musicStatus() { return GetFloat("musicStatus", 1.0f); }
void PlayerPrefManager::musicStatus(float v) {
    SetFloat("musicStatus", v);
    // The run music follows the saved level at once, not only from its next start.
    if (SoundManager::instance) SoundManager::instance->ApplyMusicLevel();
}
bool PlayerPrefManager::notification() { return GetFlag("notification", 1); }
void PlayerPrefManager::notification(bool v) { SetFlag("notification", v); }
bool PlayerPrefManager::isRated() { return GetFlag("isRated", 0); }
void PlayerPrefManager::isRated(bool v) { SetFlag("isRated", v); }
int PlayerPrefManager::pushId() { return GetInt("PushId", 0); }
void PlayerPrefManager::pushId(int v) { SetInt("PushId", v); }
float PlayerPrefManager::steerSensitivity() {
    const float v = GetFloat("steerSensitivity", 1.0f);
    return std::clamp(v, kMinSteerSensitivity, kMaxSteerSensitivity);
}
void PlayerPrefManager::steerSensitivity(float v) {
    SetFloat("steerSensitivity", std::clamp(v, kMinSteerSensitivity, kMaxSteerSensitivity));
}
bool PlayerPrefManager::steerLearned() { return GetFlag("steerLearned", 0); }
void PlayerPrefManager::steerLearned(bool v) { SetFlag("steerLearned", v); }
int PlayerPrefManager::lastOwnedSnake() { return GetInt("lastOwnedSnake", -1); }
void PlayerPrefManager::lastOwnedSnake(int v) { SetInt("lastOwnedSnake", v); }

void PlayerPrefManager::Transaction(const std::function<void()>& fn) { Store()->Transaction(fn); }

void PlayerPrefManager::SetSnakeBought(int value) {
    eng::Log::Info("in set snake bought.....");
    // Index first, then the entry, as the saved format expects; one transaction so that an
    // interruption can never leave a counted entry that reads 0.
    Store()->Transaction([&] {
        const int i = boughtSnakeIndex();
        boughtSnakeIndex(i + 1);
        Store()->SetInt(boughtSnakeString + std::to_string(i), value);
    });
}

int PlayerPrefManager::BoughtSnake(int i) const {
    return Store()->GetInt(boughtSnakeString + std::to_string(i), 0);
}

bool PlayerPrefManager::IsSnakeOwned(int snakeNumber) {
    if (snakeNumber == 0) return true;
    const std::string prefix = instance ? instance->boughtSnakeString : "boughtSnake";
    const int n = std::min(boughtSnakeIndex(), kMaxBoughtSlotsScanned);
    for (int i = 0; i < n; ++i)
        if (Store()->GetInt(prefix + std::to_string(i), 0) == snakeNumber) return true;
    return false;
}
