// The autopilot's players on the real scene and physics: facing a block it cannot pay, the expert
// steers off at once, the novice only after its reaction time, and the idle player never.
#include <cmath>

#include "app/Autopilot.h"
#include "field/Spawner.h"
#include "snake/SnakeFixture.h"
#include "support/CaseNames.h"

namespace {

struct PilotCase {
    const char* name;
    PilotMode mode;
    int earliest, latest; // frames from the block's appearance to the head's first sideways move
};
void PrintTo(const PilotCase& c, std::ostream* os) { *os << c.name; }

constexpr int kNever = 100;

class AutopilotReaction : public SnakeFixture, public ::testing::WithParamInterface<PilotCase> {
  protected:
    void SetUp() override {
        SnakeFixture::SetUp();
        // Only the block laid here: the generator would lay its own rows.
        if (Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
        Step(1);
        pilot = GetScene().CreateObject("Pilot")->AddComponent<Autopilot>();
        pilot->mode = GetParam().mode;
        pilot->aimNoise = 0; // its lateness alone: the noise would move it at its own times
        pilot->SeedHand(5);
        OnBeforeFrame([p = pilot] { p->Drive(); });
        Step(1);
    }
    void TearDown() override {
        OnBeforeFrame(nullptr);
        SnakeFixture::TearDown();
    }
    Autopilot* pilot = nullptr;
};

TEST_P(AutopilotReaction, SteersOffAnUnpayableBlockInItsOwnTime) {
    const PilotCase& c = GetParam();
    StartRun();
    StepSeconds(1); // settled in its lane with nothing ahead
    const float x0 = HeadPos().x;
    PlaceBlock(99, Ahead(5.5f));
    int frames = 0;
    while (frames < kNever && std::fabs(HeadPos().x - x0) < 0.05f) {
        Step(1);
        ++frames;
    }
    EXPECT_GE(frames, c.earliest);
    EXPECT_LE(frames, c.latest);
}

INSTANTIATE_TEST_SUITE_P(Players, AutopilotReaction,
                         ::testing::Values(PilotCase{"Expert", PilotMode::Expert, 1, 6},
                                           // 0.4 s is 24 frames.
                                           PilotCase{"Novice", PilotMode::Novice, 24, 30},
                                           PilotCase{"Idle", PilotMode::Idle, kNever, kNever}),
                         CaseName());

} // namespace
