#pragma once
// The real scene with helpers for the play field: the generator, its templates, and a way to lay
// rows one at a time with the generation routine stopped.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundManager.h"
#include "field/CameraScript.h"
#include "field/Diamond.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "field/Spawner.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "powerups/Bomb.h"
#include "powerups/GameKillerPowerUP.h"
#include "powerups/Magnet.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "support/GameFixture.h"

class FieldFixture : public GameFixture {
  public:
    struct Placed {
        std::string kind; // "block", "ball", "bomb", "liquid", "killer", "magnet"
        eng::Ref<eng::GameObject> obj;
        eng::Vec3 local;
        int number = 0;
        bool blinking = false;
    };
    struct Row {
        int r = 0;
        int screen = 0; // the screen counter while the row was placed
        PatternType pattern = PatternType::fullEmpty;
        int plan = 0;   // F after the row
        int places = 0; // C
        std::vector<Placed> objs;
        int Count(const std::string& kind) const {
            int n = 0;
            for (auto& p : objs) n += p.kind == kind ? 1 : 0;
            return n;
        }
    };

  protected:
    GamePlayManager& Gpm() { return *GamePlayManager::instance; }
    Spawner& Sp() { return *Spawner::instance; }
    GameData& Data() { return *GameData::instance; }
    SnakeManager& Manager() { return *SnakeManager::instance; }
    eng::GameObject& Head() { return *Snake::instance->gameObject; }

    // As the menu's Play does.
    void StartRun() {
        Gpm().InstantGameOver();
        Gpm().isGameOver = false;
        Gpm().StartPlayModeEvent();
    }

    // A template of the generator's, cloned at pos on the scene root.
    eng::GameObject* Spawn(ObjType type, eng::Vec3 pos) {
        return GetScene().Instantiate(Sp().objToSpawn[size_t(type)], pos);
    }

    // A run whose generation routine is stopped before row 0, with the plan F set: rows are then
    // laid by hand with LayRow.
    void StartFieldByHand(int F) {
        StartRun();
        Sp().OnGameOver();
        // The routine's first step has laid a tile and two rows; start over from the home tile.
        if (eng::GameObject* tile = Sp().currentBackground.Get()) eng::Destroy(tile);
        Sp().currentRawNo = 0;
        Sp().currengtMovingScreen = 0;
        Sp().currentPosIndex = 0;
        Sp().maxNumberOnBlock = Data().maxNumberOnBlock;
        Sp().lastBackgroundPosition = CameraScript::instance->background->Position();
        Sp().nextIndexToSpawnFull = F;
        Gpm().speed = Gpm().startingSpeed;
        Sp().GenrateBackground();
        _seen.clear();
    }

    // Lays one row by hand and reports what it placed.
    Row LayRow() {
        Row row;
        row.r = Sp().currentRawNo;
        row.screen = Sp().currengtMovingScreen;
        Sp().GenrateOneRaw();
        row.pattern = Sp().lastPattern;
        row.plan = Sp().nextIndexToSpawnFull;
        row.places = Sp().currentTotalColoumn;
        if (eng::GameObject* tile = Sp().currentBackground.Get()) {
            for (size_t i = 0; i < tile->ChildCount(); ++i) {
                eng::GameObject* c = tile->Child(i);
                const auto id = std::make_pair(c->SlotIndex(), c->SlotGeneration());
                if (_seen.count(id)) continue;
                _seen.insert(id);
                Placed p;
                p.obj = c;
                p.local = c->LocalPosition();
                if (auto* b = c->GetComponent<PolygoneObstecal>()) {
                    p.kind = "block";
                    p.number = b->number;
                    p.blinking = b->isNumberBlinking;
                } else if (c->GetComponent<NodeIncreaserPowerUp>()) {
                    p.kind = "ball";
                } else if (c->GetComponent<Bomb>()) {
                    p.kind = "bomb";
                } else if (c->GetComponent<Diamond>()) {
                    p.kind = "liquid";
                } else if (c->GetComponent<GameKillerPowerUP>()) {
                    p.kind = "killer";
                } else if (c->GetComponent<Magnet>()) {
                    p.kind = "magnet";
                } else {
                    continue; // the row marker
                }
                row.objs.push_back(p);
            }
        }
        return row;
    }
    std::vector<Row> LayRows(int count) {
        std::vector<Row> rows;
        rows.reserve(size_t(count));
        for (int i = 0; i < count; ++i) rows.push_back(LayRow());
        return rows;
    }

  private:
    std::set<std::pair<uint32_t, uint32_t>> _seen;
};
