/*
 * Gives the game typed access to its saved settings and keeps the list of bought snakes. Each
 * getter or setter goes through Store() to the settings store, so values are not cached here and
 * the static accessors work without an instance. The bought list is a count plus numbered entries,
 * which SetSnakeBought appends to, BuySnake pays for and IsSnakeOwned searches. Awake keeps one
 * instance across scenes and then runs CheckSavedValues, which sets damaged values aside so that
 * later reads fall back to defaults.
 */
#include "flow/PlayerPrefManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundManager.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/compat/CharConv.h"
#include "platform/store/SettingsStore.h"

PlayerPrefManager* PlayerPrefManager::instance = nullptr;
eng::Event PlayerPrefManager::currentSnakeChangedEvent;

namespace {
// Asks for the current store on each call. The fallback is opened once and kept, so values written
// to it can be read back later.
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
    // Set before the check, which takes the entry prefix from the instance.
    instance = this;
    gameObject->DontDestroyOnLoad();
    CheckSavedValues();
}

void PlayerPrefManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

int PlayerPrefManager::highestScore() { return GetInt("highestScore", 0); }
// Never lowers the best, not even one a second copy of the game saved meanwhile.
void PlayerPrefManager::highestScore(int v) { Store()->SetIntAtLeast("highestScore", v); }
int PlayerPrefManager::collectedDiamond() { return GetInt("diamond", 0); }
void PlayerPrefManager::collectedDiamond(int v) { SetInt("diamond", v); }
int PlayerPrefManager::AddDiamonds(int change) {
    // One store operation instead of a read and a write here, with the new balance as its result.
    return Store()->AddInt("diamond", change, 0, 0, std::numeric_limits<int>::max());
}
int PlayerPrefManager::currentSnake() { return GetInt("currentSnake", 0); }
void PlayerPrefManager::currentSnake(int v) {
    // Compared before the write, which would make both equal; saving the same number again raises
    // no event.
    const bool changed = v != currentSnake();
    SetInt("currentSnake", v);
    if (changed) currentSnakeChangedEvent.Raise();
}
int PlayerPrefManager::boughtSnakeIndex() {
    eng::SettingsStore* store = Store();
    // Without a saved count the entries are counted up to the first gap: with 0, 1 and 3 present
    // the answer is 2.
    if (store->HasKey("boughtSnakeIndex")) return store->GetInt("boughtSnakeIndex", 0);
    const std::string prefix = instance ? instance->boughtSnakeString : "boughtSnake";
    int n = 0;
    while (n < kMaxBoughtSlotsScanned && store->HasKey(prefix + std::to_string(n))) ++n;
    return n;
}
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
bool PlayerPrefManager::vibration() { return GetFlag("vibration", 1); }
void PlayerPrefManager::vibration(bool v) { SetFlag("vibration", v); }
bool PlayerPrefManager::isRated() { return GetFlag("isRated", 0); }
void PlayerPrefManager::isRated(bool v) { SetFlag("isRated", v); }
int PlayerPrefManager::pushId() { return GetInt("PushId", 0); }
void PlayerPrefManager::pushId(int v) { SetInt("PushId", v); }
float PlayerPrefManager::steerSensitivity() {
    // Clamped here as well as on saving, since the stored float need not lie in the range.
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
    // interruption can never leave a counted entry that reads 0, and so that the list appended to is
    // the one on disk, as another copy of the game may have left it.
    Store()->Transaction([&] {
        // IsSnakeOwned answers true for 0, so 0 skips that test and is appended; any other number
        // is stored once.
        if (value != 0 && IsSnakeOwned(value)) return;
        const int i = boughtSnakeIndex();
        // With a count of 2 the new count is 3 and the value goes to entry 2.
        boughtSnakeIndex(i + 1);
        Store()->SetInt(boughtSnakeString + std::to_string(i), value);
    });
}

PlayerPrefManager::Purchase PlayerPrefManager::BuySnake(int snakeNumber, int price) {
    Purchase outcome = Purchase::Bought;
    Store()->Transaction([&] {
        // Ownership comes before the price, so an owned snake is never charged. Checks and payment
        // share one transaction: a balance of 100 buys at price 100 and leaves 0.
        if (IsSnakeOwned(snakeNumber)) {
            outcome = Purchase::AlreadyOwned;
        } else if (collectedDiamond() < price || !instance) {
            outcome = Purchase::TooFewDiamonds;
        } else {
            // Opens a transaction of its own inside this one, so the store has to allow nesting.
            instance->SetSnakeBought(snakeNumber);
            AddDiamonds(-price);
        }
    });
    return outcome;
}

namespace {

// A saved value's type and range. Ints keep their range as integers (a double cannot hold every
// bound exactly); anyInt takes every int, as the flags do (2 is a flag that reads off, not damage).
struct SavedValue {
    std::string key;
    char type; // 'i' int, 'f' float
    long long minInt = 0, maxInt = std::numeric_limits<int>::max();
    float minFloat = 0, maxFloat = 1;
    std::string fallback; // what a get gives instead, for the message
    bool anyInt = false;
};

SavedValue Int(std::string key, long long min, long long max, std::string fallback) {
    return {std::move(key), 'i', min, max, 0, 0, std::move(fallback)};
}
// maxInt stays 0 here and is not used: Expected and InRange go by anyInt for the upper bound.
SavedValue AnyInt(std::string key, std::string fallback) {
    SavedValue v{std::move(key), 'i', 0, 0, 0, 0, std::move(fallback)};
    v.minInt = std::numeric_limits<int>::min();
    v.anyInt = true;
    return v;
}
SavedValue Float(std::string key, float min, float max, std::string fallback) {
    return {std::move(key), 'f', 0, 0, min, max, std::move(fallback)};
}

std::string Expected(const SavedValue& v) {
    if (v.type == 'f')
        return "a number from " + eng::compat::ShortestText(v.minFloat) + " to " +
               eng::compat::ShortestText(v.maxFloat);
    if (v.anyInt) return "an integer from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
    return "an integer from " + std::to_string(v.minInt) + " to " + std::to_string(v.maxInt);
}

bool InRange(eng::SettingsStore& store, const SavedValue& v) {
    // The type test comes first because the integer read below dereferences its result without a
    // check.
    if (store.TypeOf(v.key) != v.type) return false;
    if (v.type == 'i') {
        // Read as 64 bits, so a stored 3000000000 is seen as too large rather than cut to an int.
        const long long i = *store.GetInt64(v.key);
        return i >= v.minInt && i <= (v.anyInt ? INT_MAX : v.maxInt);
    }
    // The NaN fallback makes a float that cannot be read fail the range test.
    const float f = store.GetFloat(v.key, std::numeric_limits<float>::quiet_NaN());
    return !std::isnan(f) && f >= v.minFloat && f <= v.maxFloat;
}

} // namespace

// Walks the fixed keys, then the bought count, then the entries under that count. A key that is
// absent is passed over, since its getter has a default.
void PlayerPrefManager::CheckSavedValues() {
    eng::SettingsStore& store = *Store();
    constexpr long long kInt = std::numeric_limits<int>::max();
    constexpr float kFloat = std::numeric_limits<float>::max();
    const SavedValue values[] = {
        Int("highestScore", 0, kInt, "0"),
        Int("diamond", 0, kInt, "0"),
        Int("currentSnake", 0, kInt, "0"),
        Float("soundStatus", 0, 1, "1"),
        Float("musicStatus", 0, 1, "1"),
        AnyInt("notification", "1 (on)"),
        AnyInt("isRated", "0 (off)"),
        AnyInt("PushId", "0"),
        // Read clamped into its range, so any float will do.
        Float("steerSensitivity", -kFloat, kFloat, "1"),
    };
    const std::string prefix = instance ? instance->boughtSnakeString : "boughtSnake";
    int lines = 0, more = 0;
    auto setAside = [&](const SavedValue& v, const std::string& usedInstead) {
        bool moved = false;
        std::string held;
        // Checked again where nobody else writes: another copy may have moved or mended it already.
        store.Transaction([&] {
            // Leaves held empty, which ends the report below without a line.
            if (!store.HasKey(v.key) || InRange(store, v)) return;
            held = store.Describe(v.key);
            moved = store.SetAside(v.key, held + ", expected " + Expected(v));
            // A persistent store that did not move the value gives no warning; a volatile one
            // still does, without the note about a kept copy.
            if (!moved && store.Persistent()) held.clear();
        });
        if (held.empty()) return;
        // Past the limit, values are still set aside but only counted, for one closing line.
        if (++lines > kMaxDamageLines) {
            ++more;
            return;
        }
        eng::Log::Warning(
            "settings: key '" + v.key + "' held " + held + ", expected " + Expected(v) + "; " + usedInstead +
            " is used until the game next saves it" +
            (moved ? " (the old value is kept in table prefs_damaged of " + store.Path() + ")" : ""));
    };
    for (const auto& v : values) setAside(v, v.fallback);
    // The count first: the entries it covers are checked next.
    const SavedValue index = Int("boughtSnakeIndex", 0, kMaxBoughtSlotsScanned, "0");
    if (store.HasKey(index.key) && !InRange(store, index)) {
        // Counted before the bad count is moved. A count of -3 with entries 0 and 1 stored reports
        // 2, and once the key is gone boughtSnakeIndex finds the same 2 by its own scan.
        int stored = 0;
        while (stored < kMaxBoughtSlotsScanned && store.HasKey(prefix + std::to_string(stored))) ++stored;
        setAside(index, std::to_string(stored) + " (the entries stored)");
    }
    const int n = boughtSnakeIndex();
    for (int i = 0; i < n; ++i) {
        const SavedValue entry = Int(prefix + std::to_string(i), 0, kInt, "0");
        if (store.HasKey(entry.key)) setAside(entry, "0 (no skin)");
    }
    if (more > 0)
        eng::Log::Warning("settings: \u2026 and " + std::to_string(more) +
                          " more damaged values set aside in " + store.Path());
}

// Reads one slot without a bounds check: a number past the count gives 0 when no entry is saved
// there.
int PlayerPrefManager::BoughtSnake(int i) const {
    return Store()->GetInt(boughtSnakeString + std::to_string(i), 0);
}

bool PlayerPrefManager::IsSnakeOwned(int snakeNumber) {
    // Snake 0 belongs to the player without any entry.
    if (snakeNumber == 0) return true;
    const std::string prefix = instance ? instance->boughtSnakeString : "boughtSnake";
    // The cap bounds the search whatever count is saved; a count of 0 or less searches nothing.
    const int n = std::min(boughtSnakeIndex(), kMaxBoughtSlotsScanned);
    for (int i = 0; i < n; ++i)
        if (Store()->GetInt(prefix + std::to_string(i), 0) == snakeNumber) return true;
    return false;
}
