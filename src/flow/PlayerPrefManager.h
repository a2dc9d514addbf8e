#pragma once
// The one accessor of the saved progress and settings. Every property reads the settings store on
// get and writes it through on set; nothing is cached. Keys and encodings are the saved format:
//   "highestScore" int 0, "diamond" int 0, "currentSnake" int 0, "soundStatus" float 1,
//   "musicStatus" float 1, "notification" flag 1, "isRated" flag 0, "boughtSnakeIndex" int 0,
//   boughtSnakeString + i int 0 (the i-th bought skin), "PushId" int 0, "steerSensitivity" float 1,
//   "steerLearned" flag 0 (the player has steered once; the first-run hint stays away),
//   "lastOwnedSnake" int -1 (the last owned skin chosen; -1 when none was saved),
//   "vibration" flag 1 (short buzzes where the device has them).
// A flag is stored as int 1 or 0 and reads true only when the stored int is exactly 1.
//
// Several copies of the game may play on one data folder at once; each key has a rule for that, so no
// copy undoes what another saved:
//   "highestScore"      never goes down: raised to the run's score on disk, in one transaction.
//   "diamond"           changes only by recorded amounts (a run's earnings, a price), each added to the
//                       value on disk in one BEGIN IMMEDIATE transaction; a purchase checks and spends
//                       against the value on disk, never a copy (AddDiamonds, BuySnake).
//   "boughtSnakeIndex", boughtSnakeString + i
//                       a union: a purchase re-reads the list on disk in its transaction and appends only
//                       a skin it does not hold yet, so no copy's skin is lost and none is listed twice.
//   every other key     last-writer-wins (a setting the player changed last is the one kept).
// Every get reads what another copy committed (the store looks before each read), so a balance shown or
// spent is the saved one.
//
// Saved values are checked when the game starts (CheckSavedValues): one of the wrong type or out of the
// range below is moved aside by the store (table prefs_damaged, with the time) and reported once in one
// line; the default is used and is written only when the game next changes that key.
//   "highestScore", "diamond", "currentSnake", boughtSnakeString + i   int, 0 to 2147483647
//   "boughtSnakeIndex"                                                  int, 0 to kMaxBoughtSlotsScanned
//   "soundStatus", "musicStatus"                                        float, 0 to 1
//   "steerSensitivity"                                                  float (read clamped)
//   "notification", "isRated", "PushId", "vibration"                    int, any
#include <functional>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

class PlayerPrefManager : public eng::Behaviour {
  public:
    static PlayerPrefManager* instance;

    std::string boughtSnakeString = "boughtSnake";

    void Awake() override;
    void OnDestroy() override;

    // Works with or without a live instance (the keys are fixed).
    static int highestScore();
    // Saves v unless the store already holds a higher best (also one another program wrote): the best
    // never goes down. A get afterwards gives the higher of the two.
    static void highestScore(int v);
    static int collectedDiamond();
    // Replaces the balance (tools and tests); the game changes it only through AddDiamonds and BuySnake.
    static void collectedDiamond(int v);
    // Adds a recorded amount to the balance on disk (kept within 0 to int's maximum); gives the new
    // balance.
    static int AddDiamonds(int change);
    static int currentSnake();
    // Raises currentSnakeChangedEvent when v differs from the skin saved before.
    static void currentSnake(int v);
    static eng::Event currentSnakeChangedEvent;
    // The stored count; when the count is absent (a fresh install, or a damaged count set aside), the
    // number of list entries stored from entry 0 on, so a lost count never hides owned skins.
    static int boughtSnakeIndex();
    static void boughtSnakeIndex(int v);
    static float soundStatus();
    static void soundStatus(float v);
    static float musicStatus();
    static void musicStatus(float v);
    static bool notification();
    static void notification(bool v);
    static bool vibration();
    static void vibration(bool v);
    static bool isRated();
    static void isRated(bool v);
    static int pushId();
    static void pushId(int v);
    // The head's steering gain as a factor, 0.5 to 2; a stored value outside reads clamped into it.
    static float steerSensitivity();
    static void steerSensitivity(float v);
    static constexpr float kMinSteerSensitivity = 0.5f;
    static constexpr float kMaxSteerSensitivity = 2.0f;
    static bool steerLearned();
    static void steerLearned(bool v);
    static int lastOwnedSnake();
    static void lastOwnedSnake(int v);

    // Runs fn; the sets inside reach the disk together or not at all (a purchase's two writes).
    static void Transaction(const std::function<void()>& fn);

    // Appends a skin number to the bought-skin list as it is on disk; the index and the entry commit
    // together. A skin the list holds already is not added again.
    void SetSnakeBought(int value);
    enum class Purchase { Bought, AlreadyOwned, TooFewDiamonds };
    // Buys a skin: in one transaction, checks the balance and the list on disk, appends the skin and
    // spends its price. Nothing is written unless it is Bought.
    static Purchase BuySnake(int snakeNumber, int price);
    // Checks every saved value against its type and range (see the top); a damaged one is set aside
    // and reported in one line. At most kMaxDamageLines lines, then one line with the rest's count.
    static void CheckSavedValues();
    static constexpr int kMaxDamageLines = 20;
    // The i-th bought skin (0 past the end of the list).
    int BoughtSnake(int i) const;
    // Skin 0 is everyone's; another skin is owned once the bought-skin list holds it. Works without a
    // live instance (the initial prefix). A damaged, huge list count is read only up to a bound.
    static bool IsSnakeOwned(int snakeNumber);
    // How many list slots an ownership scan reads at most: far more than there are skins to buy.
    static constexpr int kMaxBoughtSlotsScanned = 4096;
};
