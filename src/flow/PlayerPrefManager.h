#pragma once
// The one accessor of the saved progress and settings. Every property reads the settings store on
// get and writes it through on set; nothing is cached. Keys and encodings are the saved format:
//   "highestScore" int 0, "diamond" int 0, "currentSnake" int 0, "soundStatus" float 1,
//   "musicStatus" float 1, "notification" flag 1, "isRated" flag 0, "boughtSnakeIndex" int 0,
//   boughtSnakeString + i int 0 (the i-th bought skin), "PushId" int 0, "steerSensitivity" float 1,
//   "steerLearned" flag 0 (the player has steered once; the first-run hint stays away),
//   "lastOwnedSnake" int -1 (the last owned skin chosen; -1 when none was saved).
// A flag is stored as int 1 or 0 and reads true only when the stored int is exactly 1.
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
    static void collectedDiamond(int v);
    static int currentSnake();
    // Raises currentSnakeChangedEvent when v differs from the skin saved before.
    static void currentSnake(int v);
    static eng::Event currentSnakeChangedEvent;
    static int boughtSnakeIndex();
    static void boughtSnakeIndex(int v);
    static float soundStatus();
    static void soundStatus(float v);
    static float musicStatus();
    static void musicStatus(float v);
    static bool notification();
    static void notification(bool v);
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

    // Appends a skin number to the bought-skin list; the index and the entry commit together.
    void SetSnakeBought(int value);
    // The i-th bought skin (0 past the end of the list).
    int BoughtSnake(int i) const;
    // Skin 0 is everyone's; another skin is owned once the bought-skin list holds it. Works without a
    // live instance (the initial prefix). A damaged, huge list count is read only up to a bound.
    static bool IsSnakeOwned(int snakeNumber);
    // How many list slots an ownership scan reads at most: far more than there are skins to buy.
    static constexpr int kMaxBoughtSlotsScanned = 4096;
};
