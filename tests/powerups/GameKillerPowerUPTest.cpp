// The game killer's sprite cycle and its resting frame once a run is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/FieldFixture.h"
#include "platform/render/SpriteRenderer.h"
#include "support/CaseNames.h"

namespace {

struct CycleCase {
    const char* name;
    int presetIndex;  // currentSpriteIndex in the template
    bool createdOver; // made while the run is already lost
    int firstFrame;   // the frame shown at start
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class SpriteCycle : public FieldFixture, public ::testing::WithParamInterface<CycleCase> {
  protected:
    void Configure(SceneConfig& c) override { c.gameKiller.currentSpriteIndex = GetParam().presetIndex; }
    static int Shown(GameKillerPowerUP* k) {
        const auto& frames = k->characterSprite;
        const auto* sr = k->gameObject->GetComponent<eng::SpriteRenderer>();
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == sr->sprite) return int(i);
        return -1;
    }
};

TEST_P(SpriteCycle, CyclesInOrderUntilALossThenRests) {
    const CycleCase& c = GetParam();
    Gpm().isGameOver = c.createdOver;
    GameKillerPowerUP* killer = Spawn(ObjType::gameKiller, {3, 0, 0})->GetComponent<GameKillerPowerUP>();
    Step(1);
    const int count = int(killer->characterSprite.size());
    ASSERT_EQ(count, 4);
    EXPECT_EQ(Shown(killer), c.firstFrame) << "the first frame is shown at once";

    std::vector<int> shown{Shown(killer)};
    std::vector<int> lengths{1};
    for (int i = 0; i < 60; ++i) {
        Step(1);
        if (Shown(killer) != shown.back()) {
            shown.push_back(Shown(killer));
            lengths.push_back(0);
        }
        ++lengths.back();
    }
    if (c.createdOver) {
        EXPECT_EQ(shown, std::vector<int>{0}) << "never animates";
        return;
    }
    ASSERT_GE(shown.size(), 7u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], (shown[i - 1] + 1) % count);
    // 0.12 s a frame at 60 frames a second.
    for (size_t i = 1; i + 1 < lengths.size(); ++i) {
        EXPECT_GE(lengths[i], 7);
        EXPECT_LE(lengths[i], 8);
    }

    // The run is lost: at the next change the resting frame, for good, even after a continue.
    Gpm().isGameOver = true;
    for (int i = 0; i < 9; ++i) Step(1);
    EXPECT_EQ(Shown(killer), 0);
    Gpm().isGameOver = false;
    for (int i = 0; i < 60; ++i) {
        Step(1);
        ASSERT_EQ(Shown(killer), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(GameKiller, SpriteCycle,
                         ::testing::Values(CycleCase{"FromTheStart", 0, false, 0},
                                           CycleCase{"PresetIndex", 6, false, 2},
                                           CycleCase{"CreatedWhileOver", 0, true, 0}),
                         CaseName());

} // namespace
