#pragma once
// Builds the endless play field ahead of the snake while a run lasts. The field is a stack of
// background tiles; each tile carries a fixed table of places (slots) walked in order, taken by
// rows that alternate between `toatlColoumn` - 1 places (even row indices) and `toatlColoumn`
// places (odd ones). Just before a row comes into view the generator picks its pattern and fills
// its places with numbered blocks, numbered balls, power-ups or nothing. Every object it makes is
// a clone of a template, a child of the tile its row lies on.
//
// Per screen of T rows it plans one pair of full block rows framed by empty rows, steps the snake's
// speed up, and at the screen `ChangeAfterScreen` raises the block-number ceiling once. Power-ups
// fall due by a schedule per kind and wait in a queue for the next row that can take them.
//
// All draws go through eng::Random's integer draw over [a, b) (a when b <= a), so a seed repeats a
// field exactly. Where a rule asks for a reversed range (lower bound M, upper bound M - 1, or
// [1, 0) for a row of a single place) that draw answers its lower bound: M, or 1.
#include <deque>
#include <string>
#include <vector>

#include "field/SpawnerSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"

// What a place holds. Values 0-5 index objToSpawn.
enum class ObjType {
    polygonObstecal = 0, // numbered block
    increaser = 1,       // numbered ball
    bomb = 2,
    magnet = 3,
    liquidPowerUP = 4,
    gameKiller = 5,
    none = 6, // empty place
};
constexpr int kObjTypeTemplates = 6;

enum class PatternType {
    fullRawWithObstecal = 0,
    RandomPolygonObstacal = 2,
    RandomIncreaser = 3,
    fullEmpty = 4,
};

// One power-up kind's schedule. The generator writes spawningScreen and spawningRaw.
struct PowerUpsStruct {
    ObjType objType = ObjType::none;
    int startingSpawningScreen = 1;   // screen of the first appearance
    int minRaw = 1, maxRaw = 2;       // row within the screen, drawn from [minRaw, maxRaw); 1 = first row
    int minScreen = 1, maxScreen = 2; // screens until the next appearance, from [minScreen, maxScreen)
    int spawningScreen = 0;           // screen of the next appearance
    int spawningRaw = 0;              // absolute row index of the next appearance
};

// The designer settings are inherited as the other behaviours' are; the slot table and the
// power-up schedule are also kept in the generator's own form, made from them by the scene.
class Spawner : public eng::Behaviour, public SpawnerSettings {
  public:
    static Spawner* instance;
    // Consecutive tiles overlap by this much, world units.
    static constexpr float kTileOverlap = 0.04778f;

    // Set by the scene.
    eng::Ref<eng::GameObject> polygonObject; // a block, only measured (its sprite bounds)
    std::vector<eng::PrefabRef> objToSpawn;  // indexed by ObjType 0-5; an empty entry places nothing
    // New tiles are built from this template; without one the camera's background tile is cloned.
    eng::PrefabRef backgroundTemplate;
    std::vector<eng::Vec3> positionArray;     // the slot table, from positionArrayPairs
    std::vector<PowerUpsStruct> powerUpsList; // the schedule, from the powerUps columns

    // Number ranges, copied from GameData at every run start. Blocks and balls read them when they
    // start. Only maxNumberOnBlock changes during a run (the one-time ceiling raise).
    int minNumberOnBlock = 1, maxNumberOnBlock = 2;
    int changeInMinNumberOnBlock = 0, changeInMaxNumberOnBlock = 0;
    int ChangeAfterScreen = 0;
    int minNumberOnIncreaser = 1, maxNumberOnIncreaser = 2;

    // Run state.
    int totalRawsInOneScreen = 2;             // T: 2 x ceil(camera height / block height), from Start
    int currentRawNo = 0;                     // r: the row being generated
    int currentTotalColoumn = 0;              // C: places in the current row
    int currengtMovingScreen = 0;             // screen counter
    int currentPosIndex = 0;                  // slot cursor into positionArray
    int nextIndexToSpawnFull = 0;             // F: first row of the next planned full pair
    std::deque<ObjType> extraObjs;            // power-ups due but not placed yet; kept across runs
    eng::Ref<eng::GameObject> lastYPosObject; // hidden row marker at the first slot of the latest row
    float nextSpawningPos = 0;                // world y of the latest row's bottom edge
    eng::Ref<eng::GameObject> currentBackground;
    eng::Vec3 lastBackgroundPosition;
    eng::Ref<eng::GameObject> currentSpawningObj;
    PatternType lastPattern = PatternType::fullEmpty; // the pattern of the latest row
    eng::RoutineList routines;                        // the generation routine of the current run
    eng::Vec2 _blockSize, _tileSize;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ResetValues();
    void OnGameOver();

    // The steps of generation, public so that a test can drive them one by one.
    eng::Routine SpawnObjects();
    void GenrateBackground();
    void GenrateOneRaw();
    bool FullFilledObstacalRaw();
    void SetAllOnNextScreen();
    void ChooseRandomPatterns(PatternType pattern);
    void SetRemainingPlace(int k, std::vector<ObjType>& list);
    static void Shuffle(std::vector<ObjType>& list);
    void SetPowerUps();

    // The numbers that full rows and hidden blocks take, for a snake of n nodes under ceiling M.
    static int EasyBlockOfFirstFullRow(int n, int M);
    static int EasyBlockOfSecondFullRow(int n, int M);
    static int OtherBlockOfFullRow(int n, int M);
    static int HiddenBlock(int n, int M);

    // Builders' helpers: the slot table from x, y pairs; the schedule from its columns.
    static std::vector<eng::Vec3> SlotsFromPairs(const std::vector<float>& pairs);
    static std::vector<PowerUpsStruct> PowerUpsFromSettings(const SpawnerSettings& s);

  private:
    eng::GameObject* Create(ObjType type);
    int SnakeLength() const;
    float ScreenTop() const;
    eng::Vec3 HomeTilePosition() const;
    eng::Subscription _onPlayMode, _onGameOver;
    eng::Vec3 _homeTilePosition; // the camera's background at Start, should the tile be gone later
};
