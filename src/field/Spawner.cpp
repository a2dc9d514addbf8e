/*
 * Lays the rows of blocks, balls and power-ups above the view during a run, and checks the
 * designer settings that drive this. Start measures block, tile and view and subscribes to the
 * game events; the play event runs ResetValues, which starts the SpawnObjects routine, and the
 * game-over event stops it. GenrateOneRaw makes one row: it queues due power-ups, picks a pattern,
 * fills slots of the current tile, then advances the screen and row counters. These steps share
 * the slot cursor and both counters, so their order fixes the layout as well as the sequence of
 * random draws.
 */
#include "field/Spawner.h"

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstdio>
#include <utility>

#include "field/CameraScript.h"
#include "field/PolygoneObstecal.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "snake/SnakeManager.h"

Spawner* Spawner::instance = nullptr;

namespace {
// Guards PowerUpsFromSettings, which reads the six columns with one shared index.
bool SameLength(const SpawnerSettings& s) {
    const size_t n = s.powerUpsObjType.size();
    return s.powerUpsStartingSpawningScreen.size() == n && s.powerUpsMinRaw.size() == n &&
           s.powerUpsMaxRaw.size() == n && s.powerUpsMinScreen.size() == n && s.powerUpsMaxScreen.size() == n;
}
// The length most of the power-up columns have (powerUpsObjType's on a tie): the one a column that
// differs is measured against.
size_t CommonLength(const SpawnerSettings& s) {
    const size_t lengths[] = {s.powerUpsObjType.size(),   s.powerUpsStartingSpawningScreen.size(),
                              s.powerUpsMinRaw.size(),    s.powerUpsMaxRaw.size(),
                              s.powerUpsMinScreen.size(), s.powerUpsMaxScreen.size()};
    size_t common = lengths[0], most = 0;
    for (size_t candidate : lengths) {
        const auto n = size_t(std::count(std::begin(lengths), std::end(lengths), candidate));
        // Strictly greater keeps the earliest listed length on a tie: lengths 2, 2, 2, 3, 3, 3
        // give 2, while 3, 3, 2, 3, 3, 3 give 3 and so single out powerUpsMinRaw.
        if (n > most) most = n, common = candidate;
    }
    return common;
}
constexpr const char* kSameLength = "one entry per power-up, as many as most powerUps columns have";
// Compares only the entries both columns have, since a difference in length has its own check.
// Equal values pass: a range with min and max both 4 makes the draw answer 4.
bool EachAtLeast(const std::vector<int>& hi, const std::vector<int>& lo) {
    for (size_t i = 0; i < hi.size() && i < lo.size(); ++i)
        if (hi[i] < lo[i]) return false;
    return true;
}
} // namespace

// Returns 48 pairs: three unused slots, then five rows of 4 and five rows of 5. Rows run from y =
// -7.2 up to 7.2, and an even number of rows lets the next tile begin with a short row again, in
// step with the parity test in GenrateOneRaw.
std::vector<float> DefaultPositionArray() {
    std::vector<float> pairs{0, -7.2f, 0, -7.2f, 0, -7.2f};
    for (int row = 0; row < 10; ++row) {
        const float y = -7.2f + 1.6f * float(row);
        const int places = row % 2 == 0 ? 4 : 5;
        for (int i = 0; i < places; ++i) {
            // Centres the row on x = 0: 4 places give -2.7, -0.9, 0.9, 2.7 and 5 places give -3.6,
            // -1.8, 0, 1.8, 3.6.
            pairs.push_back(1.8f * (float(i) - float(places - 1) / 2));
            pairs.push_back(y);
        }
    }
    return pairs;
}

const eng::Schema<SpawnerSettings>& SpawnerSettingsSchema() {
    using S = SpawnerSettings;
    // Built once, on the first call, and shared afterwards. Some lower bounds carry rules of the
    // generator: toatlColoumn of at least 2 leaves a place in the short rows, a row offset of at
    // least 1 keeps an appearance inside its own screen, and a screen step of at least 1 puts the
    // next appearance on a later screen.
    static const auto schema = [] {
        eng::Schema<S> s("Spawner");
        s.Int("toatlColoumn", &S::toatlColoumn, 2, 20)
            .Float("blinkObjToSpawnScreen", &S::blinkObjToSpawnScreen, 0.0f, 100000.0f)
            .FloatList("positionArray", &S::positionArrayPairs, size_t(2) * 5, size_t(2) * 4096, -1000.0f,
                       1000.0f)
            .IntList("powerUpsObjType", &S::powerUpsObjType, 0, 16, int(ObjType::bomb),
                     int(ObjType::gameKiller))
            .IntList("powerUpsStartingSpawningScreen", &S::powerUpsStartingSpawningScreen, 0, 16, 1, 100000)
            .IntList("powerUpsMinRaw", &S::powerUpsMinRaw, 0, 16, 1, 100000)
            .IntList("powerUpsMaxRaw", &S::powerUpsMaxRaw, 0, 16, 1, 100000)
            .IntList("powerUpsMinScreen", &S::powerUpsMinScreen, 0, 16, 1, 100000)
            .IntList("powerUpsMaxScreen", &S::powerUpsMaxScreen, 0, 16, 1, 100000)
            .Check(
                "positionArray", [](const S& v) { return v.positionArrayPairs.size() % 2 == 0; },
                "x, y pairs (an even count of numbers)")
            .Check(
                "positionArray",
                [](const S& v) { return int(v.positionArrayPairs.size() / 2) >= 3 + v.toatlColoumn + 1; },
                "at least 3 unused slots and one full row of toatlColoumn places, plus one")
            // Each column is checked on its own against the length most columns share, so the error names
            // the column that is short or long.
            .Check(
                "powerUpsObjType", [](const S& v) { return v.powerUpsObjType.size() == CommonLength(v); },
                kSameLength)
            .Check(
                "powerUpsStartingSpawningScreen",
                [](const S& v) { return v.powerUpsStartingSpawningScreen.size() == CommonLength(v); },
                kSameLength)
            .Check(
                "powerUpsMinRaw", [](const S& v) { return v.powerUpsMinRaw.size() == CommonLength(v); },
                kSameLength)
            .Check(
                "powerUpsMaxRaw", [](const S& v) { return v.powerUpsMaxRaw.size() == CommonLength(v); },
                kSameLength)
            .Check(
                "powerUpsMinScreen", [](const S& v) { return v.powerUpsMinScreen.size() == CommonLength(v); },
                kSameLength)
            .Check(
                "powerUpsMaxScreen", [](const S& v) { return v.powerUpsMaxScreen.size() == CommonLength(v); },
                kSameLength)
            .Check(
                "powerUpsMaxRaw", [](const S& v) { return EachAtLeast(v.powerUpsMaxRaw, v.powerUpsMinRaw); },
                "each at least its powerUpsMinRaw")
            .Check(
                "powerUpsMaxScreen",
                [](const S& v) { return EachAtLeast(v.powerUpsMaxScreen, v.powerUpsMinScreen); },
                "each at least its powerUpsMinScreen");
        return s;
    }();
    return schema;
}

// Stops at the first number out of range, so one call adds at most one error. The limits are
// inclusive; a 9 x 16 tile allows x from -4.5 to 4.5 and y from -8 to 8. The three unused slots
// are held to the same limits.
bool CheckSlotsInsideTile(const eng::ConfigFile& file, const SpawnerSettings& spawner,
                          const CameraScriptSettings& camera, std::vector<std::string>& errors) {
    const float half[2] = {camera.backgroundWidth * 0.5f, camera.backgroundHeight * 0.5f};
    const auto value = file.Find("Spawner.positionArray");
    for (size_t i = 0; i < spawner.positionArrayPairs.size(); ++i) {
        const float v = spawner.positionArrayPairs[i];
        // Even entries are x and take half the width, odd ones are y and take half the height.
        const float limit = half[i % 2];
        // Written as "within the limit, go on", so a NaN, which fails every such comparison, is
        // reported too.
        if (std::fabs(v) <= limit) continue;
        int line = 0;
        // The key may be absent from the file, with the defaults in use; the message then names
        // the file without a line.
        if (value && i < value->items.size()) line = value->items[i].line;
        char range[96];
        std::snprintf(range, sizeof range, "%s in [%g, %g]", i % 2 ? "y" : "x", double(-limit),
                      double(limit));
        errors.push_back(file.Path() + (line > 0 ? ":" + std::to_string(line) : std::string()) +
                         ": key 'Spawner.positionArray[" + std::to_string(i) + "]': expected a slot on the " +
                         "tile of CameraScript.backgroundWidth x backgroundHeight, " + range + ", got " +
                         std::to_string(v));
        return false;
    }
    return true;
}

std::vector<eng::Vec3> Spawner::SlotsFromPairs(const std::vector<float>& pairs) {
    std::vector<eng::Vec3> slots;
    // Testing i + 1 keeps the read inside the list and drops an unpaired last number.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) slots.push_back({pairs[i], pairs[i + 1], 0});
    return slots;
}

// Turns the columns into one entry per kind, or into an empty list when their lengths differ. The
// next screen and row stay 0 here; SetPowerUps fills them at the start of a run.
std::vector<PowerUpsStruct> Spawner::PowerUpsFromSettings(const SpawnerSettings& s) {
    std::vector<PowerUpsStruct> list;
    if (!SameLength(s)) return list;
    for (size_t i = 0; i < s.powerUpsObjType.size(); ++i) {
        PowerUpsStruct e;
        e.objType = ObjType(s.powerUpsObjType[i]);
        e.startingSpawningScreen = s.powerUpsStartingSpawningScreen[i];
        e.minRaw = s.powerUpsMinRaw[i];
        e.maxRaw = s.powerUpsMaxRaw[i];
        e.minScreen = s.powerUpsMinScreen[i];
        e.maxScreen = s.powerUpsMaxScreen[i];
        list.push_back(e);
    }
    return list;
}

void Spawner::Awake() {
    if (instance && instance != this) {
        // Removes only this component; the object it sits on stays.
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void Spawner::Start() {
    if (eng::GameObject* block = polygonObject.Get()) _blockSize = GameData::SizeOfObj(*block).XY();
    const CameraScript* cam = CameraScript::instance;
    // Prefers the measured size of the real background over the configured one, because tiles are
    // stacked by this height.
    if (cam && cam->background) {
        _homeTilePosition = cam->background->Position();
        _tileSize = GameData::SizeOfObj(*cam->background).XY();
    } else if (cam) {
        _homeTilePosition = cam->gameObject->Position();
        _tileSize = {cam->backgroundWidth, cam->backgroundHeight};
    }
    const float height = cam ? cam->heightOfCameraInWorld : 0.0f;
    if (_blockSize.y > 0 && height > 0) {
        // Rounds up before doubling, so T is even and at least 2: a view 16 high with blocks 1.55
        // high gives ceil(10.32) = 11, hence 22.
        totalRawsInOneScreen = 2 * int(std::ceil(height / _blockSize.y));
    } else {
        // T divides row numbers: never let it reach 0.
        eng::Log::Error("Spawner: no block or camera height to measure rows per screen; using 2");
        totalRawsInOneScreen = 2;
    }
    // Offsets run from 1 to T, and the largest one drawn is maxRaw - 1. A row beyond T is reached
    // only after the screen counter has moved on, so SetPowerUps would never find screen and row
    // matching together, and that kind would not be scheduled again.
    for (const auto& e : powerUpsList)
        if (e.maxRaw - 1 > totalRawsInOneScreen)
            eng::Log::Warning("Spawner: a power-up row offset above " + std::to_string(totalRawsInOneScreen) +
                              " lies outside its screen and never comes");

    eng::GameObject* marker = eng::Scene::Current()->CreateObject("RowMarker");
    marker->SetActive(false);
    lastYPosObject = marker;

    // Subscribed last, since ResetValues relies on T and the tile size measured above.
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
}

void Spawner::OnDestroy() {
    // The handlers capture this, so they must not stay subscribed once the object is gone.
    _onPlayMode.Reset();
    _onGameOver.Reset();
    if (instance == this) instance = nullptr;
}

// Asks for the background's present position and falls back on the one remembered in Start.
eng::Vec3 Spawner::HomeTilePosition() const {
    const CameraScript* cam = CameraScript::instance;
    if (cam && cam->background) return cam->background->Position();
    return _homeTilePosition;
}

// Puts the counters back to row 0 of screen 0 and starts a new generation routine. The first tile
// will go directly above the home tile, because lastBackgroundPosition starts there.
void Spawner::ResetValues() {
    currentRawNo = 0;
    currengtMovingScreen = 0;
    currentPosIndex = 0;
    nextIndexToSpawnFull = eng::Random::Range(0, totalRawsInOneScreen);
    lastBackgroundPosition = HomeTilePosition();

    // The previous marker went with its tile, unless it never left the scene root.
    if (eng::GameObject* old = lastYPosObject.Get()) eng::Destroy(old);
    eng::GameObject* marker = eng::Scene::Current()->CreateObject("RowMarker");
    marker->SetActive(false);
    lastYPosObject = marker;

    // Copying the ranges again also undoes the ceiling raise that SetAllOnNextScreen made to the
    // copy in the run before.
    if (const GameData* data = GameData::instance) {
        minNumberOnBlock = data->minNumberOnBlock;
        maxNumberOnBlock = data->maxNumberOnBlock;
        changeInMinNumberOnBlock = data->changeInMinNumberOnBlock;
        changeInMaxNumberOnBlock = data->changeInMaxNumberOnBlock;
        ChangeAfterScreen = data->ChangeAfterScreen;
        minNumberOnIncreaser = data->minNumberOnIncreaser;
        maxNumberOnIncreaser = data->maxNumberOnIncreaser;
    }

    // The screen is 0 here, so every kind gets its first appearance. Row 0 is also made at screen
    // 0 and draws the row offsets again; the later draw counts.
    SetPowerUps();

    // Two live routines would move the same cursor and counters, so the old one is stopped before
    // the new one starts.
    for (auto& h : routines) h.Stop();
    routines.clear();
    routines.push_back(StartRoutine(SpawnObjects()));
}

// Only halts generation: the rows already laid stay, and the stopped handles are cleared by the
// next ResetValues.
void Spawner::OnGameOver() {
    for (auto& h : routines) h.Stop();
}

// World y of the view's upper edge, or 0 without a main camera.
float Spawner::ScreenTop() const {
    const eng::Camera* cam = eng::Camera::Main();
    if (!cam) return 0;
    return cam->ScreenToWorldPoint({0, float(cam->PixelHeight()), 0}).y;
}

// Never finishes by itself; it runs until its handle is stopped. The first tile must exist before
// the first row, as it sets the cursor to the first usable slot.
eng::Routine Spawner::SpawnObjects() {
    GenrateBackground();
    GenrateOneRaw();
    while (true) {
        // The trigger is the bottom edge of the latest row, so the next row is made while still
        // above the view: with rows 1.6 apart, its own bottom edge is then about 1.6 higher.
        if (ScreenTop() > nextSpawningPos) GenrateOneRaw();
        co_await eng::NextFrame(); // at most one row a frame
    }
}

// Stacks a tile on the last one and restarts the slot cursor. With tiles 16 high the centres lie
// 15.95222 apart, the overlap being taken off.
void Spawner::GenrateBackground() {
    const eng::Vec3 last = lastBackgroundPosition;
    const eng::Vec3 pos{last.x, last.y + _tileSize.y - kTileOverlap, last.z};
    eng::GameObject* tile = nullptr;
    if (backgroundTemplate) {
        tile = eng::Instantiate(backgroundTemplate, pos);
    } else if (CameraScript::instance && CameraScript::instance->background) {
        tile = eng::Instantiate(*CameraScript::instance->background, pos);
    }
    if (tile) {
        tile->SetRotation(0);
        tile->name = "Background" + std::to_string(currengtMovingScreen);
        currentBackground = tile;
        lastBackgroundPosition = tile->Position();
    } else {
        eng::Log::Error("Spawner: no background tile template");
        currentBackground.Reset();
        // Moves on even without a tile, so Create can still place objects relative to this point
        // and the rows keep climbing.
        lastBackgroundPosition = pos;
    }
    currentPosIndex = 3;
}

// Power-ups are queued before the pattern is chosen, so one that falls due now can land in this
// very row. The screen step has to see the number of the row just made, hence it comes before the
// increment.
void Spawner::GenrateOneRaw() {
    currentTotalColoumn = currentRawNo % 2 == 0 ? toatlColoumn - 1 : toatlColoumn;
    SetPowerUps();
    if (!FullFilledObstacalRaw()) {
        // Outside the planned full pair and its empty neighbours, every third row gets blocks; the
        // others are a coin toss between a ball row and an empty one.
        if (currentRawNo % 3 == 0) {
            ChooseRandomPatterns(PatternType::RandomPolygonObstacal);
        } else if (eng::Random::Range(0, 2) == 0) {
            ChooseRandomPatterns(PatternType::RandomIncreaser);
        } else {
            ChooseRandomPatterns(PatternType::fullEmpty);
        }
    }
    SetAllOnNextScreen();
    ++currentRawNo;
    // The marker was moved to this row's first slot by ChooseRandomPatterns, also for an empty
    // row, so the trigger height advances with every pattern.
    if (eng::GameObject* marker = lastYPosObject.Get())
        nextSpawningPos = marker->Position().y - 0.5f * _blockSize.y;
}

bool Spawner::FullFilledObstacalRaw() {
    const int r = currentRawNo;
    const int T = totalRawsInOneScreen;
    // On the last row before a multiple of T the next pair is planned, half a screen to a full
    // screen ahead: with T = 20, row 19 draws F from 29 to 39. The draw comes before the tests
    // below, so this row is already judged by the new F.
    if ((r + 1) % T == 0) nextIndexToSpawnFull = eng::Random::Range(r + T / 2, r + T + 1);
    const int F = nextIndexToSpawnFull;
    if (r == F || r == F + 1) {
        ChooseRandomPatterns(PatternType::fullRawWithObstecal);
        return true;
    }
    // The row before the pair and the row after it stay empty. When a run starts with F = 0 there
    // is no row before it.
    if (r == F + 2 || r == F - 1) {
        ChooseRandomPatterns(PatternType::fullEmpty);
        return true;
    }
    return false;
}

// The counter steps after rows 0, T, 2T and so on, so screen s covers rows (s - 1) x T + 1 to s x
// T. With T = 20, rows 1 to 20 belong to screen 1.
void Spawner::SetAllOnNextScreen() {
    if (currentRawNo % totalRawsInOneScreen != 0) return;
    ++currengtMovingScreen;
    if (GamePlayManager* gpm = GamePlayManager::instance)
        gpm->ChangeGamePlaySpeed(gpm->speedChangeAtEachScreen);
    // Equality makes the raise happen once a run, as the counter only climbs by one. It is at
    // least 1 here, so a ChangeAfterScreen of 0 means no raise.
    if (ChangeAfterScreen == currengtMovingScreen) maxNumberOnBlock += changeInMaxNumberOnBlock;
}

int Spawner::SnakeLength() const {
    return SnakeManager::instance ? SnakeManager::instance->currentRealSnakeNodes : 0;
}

// Draws between about a quarter and three quarters of the snake's length, upper end excluded: n =
// 10 under M = 20 gives 3 to 7. For a snake far longer than M the range becomes M - 2 to M - 1.
int Spawner::EasyBlockOfFirstFullRow(int n, int M) {
    int low = n - (3 * n) / 4;
    if (low >= M) low = M - 2;
    int high = n - n / 4;
    if (high >= M) high = eng::Random::Range(M, M - 1); // reversed: answers M
    return eng::Random::Range(low, high);
}

// Draws from the top quarter below the snake's length: n = 10 under M = 20 gives 8 or 9. For a
// long snake the lower end is itself drawn: n = 40 under M = 10 takes it from 5 to 8, and the
// number then lies between it and 9.
int Spawner::EasyBlockOfSecondFullRow(int n, int M) {
    int low = n - n / 4;
    if (low >= M) low = eng::Random::Range(M - 5, M - 1);
    int high = n;
    if (high >= M) high = eng::Random::Range(M, M - 1); // reversed: answers M
    return eng::Random::Range(low, high);
}

// May exceed the snake's length: n = 10 under M = 20 gives 5 to 19. Once n reaches M, the lower
// end is drawn from the upper half of the range, 10 to 18 for M = 20.
int Spawner::OtherBlockOfFullRow(int n, int M) {
    const int low = n < M ? n / 2 : eng::Random::Range(M / 2, M - 1);
    return eng::Random::Range(low, M);
}

// Keeps to between a quarter and a half of the snake's length: n = 10 gives 3 or 4. When both ends
// reach M they become M - 2 and M - 1, which leaves only M - 2.
int Spawner::HiddenBlock(int n, int M) {
    int low = n - (3 * n) / 4;
    if (low >= M) low = M - 2;
    int high = n - n / 2;
    if (high >= M) high = M - 1;
    return eng::Random::Range(low, high);
}

// Places a clone at the cursor's slot without moving the cursor. The caller must have checked that
// the cursor is inside positionArray; a type with no template gives null.
eng::GameObject* Spawner::Create(ObjType type) {
    const int index = int(type);
    if (index < 0 || index >= int(objToSpawn.size()) || !objToSpawn[size_t(index)]) return nullptr;
    eng::GameObject* tile = currentBackground.Get();
    const eng::Vec3 slot = positionArray[size_t(currentPosIndex)];
    // Slots are relative to the tile's centre, so they go through the tile's transform, or are
    // added to its planned position when there is no tile.
    const eng::Vec3 world = tile ? tile->TransformPoint(slot) : lastBackgroundPosition + slot;
    eng::GameObject* obj = eng::Instantiate(objToSpawn[size_t(index)], world, tile);
    currentSpawningObj = obj;
    return obj;
}

void Spawner::ChooseRandomPatterns(PatternType pattern) {
    lastPattern = pattern;
    const int slots = int(positionArray.size());
    // A cursor on the last slot counts as used up too, so a row never begins there. The standard
    // table of 48 slots ends after ten rows with the cursor at 48, and a new tile sets it back to
    // 3.
    if (currentPosIndex >= slots - 1) GenrateBackground();
    if (eng::GameObject* marker = lastYPosObject.Get()) {
        marker->SetParent(currentBackground.Get(), false);
        if (currentPosIndex < slots) marker->SetLocalPosition(positionArray[size_t(currentPosIndex)]);
    }
    const int C = currentTotalColoumn;
    const int n = SnakeLength();
    const int M = maxNumberOnBlock;

    switch (pattern) {
    case PatternType::fullRawWithObstecal: {
        // One place in the row gets the easy number, so a full row has a block meant to be within
        // the snake's reach.
        const int easy = eng::Random::Range(0, C);
        for (int i = 0; i < C; ++i) {
            if (currentPosIndex >= slots) break; // off the table: the rest of the row is dropped
            if (eng::GameObject* obj = Create(ObjType::polygonObstecal)) {
                if (auto* block = obj->GetComponent<PolygoneObstecal>()) {
                    block->numberSetManually = true;
                    if (currengtMovingScreen == 1) {
                        block->number = i == easy ? 1 : eng::Random::Range(1, 4);
                    } else if (i != easy) {
                        block->number = OtherBlockOfFullRow(n, M);
                    } else if (currentRawNo == nextIndexToSpawnFull) {
                        // F still names the first row of the pair, which tells it apart from the
                        // second row at F + 1.
                        block->number = EasyBlockOfFirstFullRow(n, M);
                    } else {
                        block->number = EasyBlockOfSecondFullRow(n, M);
                    }
                }
            }
            // Advances even if nothing was created, so a missing template leaves a gap and the
            // following objects keep their places.
            ++currentPosIndex;
        }
        break;
    }
    case PatternType::RandomPolygonObstacal:
    case PatternType::RandomIncreaser: {
        const bool blocks = pattern == PatternType::RandomPolygonObstacal;
        // A block row with C = 5 gets 1 to 3 blocks, and with C = 4 it gets 1 or 2, leaving at
        // least two places for queued power-ups or gaps. A ball row gets one ball or none.
        const int count = blocks ? eng::Random::Range(1, C - 1) : eng::Random::Range(0, 2);
        std::vector<ObjType> list(size_t(count), blocks ? ObjType::polygonObstecal : ObjType::increaser);
        // Fills the list up to C entries before the shuffle, so power-ups and gaps are mixed in
        // among the blocks or balls.
        SetRemainingPlace(C - count, list);
        Shuffle(list);
        for (int i = 0; i < C && i < int(list.size()); ++i) {
            if (currentPosIndex >= slots) break;
            const ObjType type = list[size_t(i)];
            if (type != ObjType::none) {
                eng::GameObject* obj = Create(type);
                auto* block = obj ? obj->GetComponent<PolygoneObstecal>() : nullptr;
                // Draws 3 and 4 out of 0 to 4 hide the number, two times in five. The draw is made
                // only for blocks from the set screen on, so the order of these tests is part of
                // the random sequence; the default of 3.5 starts at screen 4.
                if (block && float(currengtMovingScreen) >= blinkObjToSpawnScreen &&
                    eng::Random::Range(0, 5) >= 3) {
                    block->numberSetManually = true;
                    block->number = HiddenBlock(n, M);
                    block->isNumberBlinking = true;
                }
            }
            ++currentPosIndex;
        }
        break;
    }
    // The cursor may run past the table here; the next row then opens a new tile before using it.
    case PatternType::fullEmpty: currentPosIndex += C; break;
    }
}

// Takes queued power-ups oldest first and pads with empty places. Only block and ball rows call
// this, so power-ups that fall due in full or empty rows wait for a later row.
void Spawner::SetRemainingPlace(int k, std::vector<ObjType>& list) {
    for (int i = 0; i < k; ++i) {
        if (!extraObjs.empty()) {
            list.push_back(extraObjs.front());
            extraObjs.pop_front();
        } else {
            list.push_back(ObjType::none);
        }
    }
}

void Spawner::Shuffle(std::vector<ObjType>& list) {
    const int count = int(list.size());
    if (count <= 1) return;
    for (int i = 1; i < count; ++i) {
        // Each position swaps with itself or a later one, so every order is equally likely given
        // even draws. For 4 entries j comes from 0 to 3, then 1 to 3, then 2 to 3.
        const int j = eng::Random::Range(i - 1, count);
        std::swap(list[size_t(i - 1)], list[size_t(j)]);
    }
}

// Runs once per row and once at reset. A kind that is due joins the queue and at once gets its
// next screen and row; a kind that is not due keeps its schedule.
void Spawner::SetPowerUps() {
    const int screen = currengtMovingScreen;
    const int T = totalRawsInOneScreen;
    for (auto& e : powerUpsList) {
        if (screen == 0) {
            e.spawningScreen = e.startingSpawningScreen;
        } else if (screen == e.spawningScreen && currentRawNo == e.spawningRaw) {
            extraObjs.push_back(e.objType);
            e.spawningScreen = eng::Random::Range(screen + e.minScreen, screen + e.maxScreen);
        } else {
            continue;
        }
        // Turns the offset within a screen into an absolute row number: screen 3 with T = 20 and
        // offset 4 gives row 44, inside that screen's rows 41 to 60.
        e.spawningRaw = (e.spawningScreen - 1) * T + eng::Random::Range(e.minRaw, e.maxRaw);
    }
}
