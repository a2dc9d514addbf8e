// The head on the real scene and physics: steering, the screen edges, the halt while paying, the
// contact dispatch and the run-state handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "field/CameraScript.h"
#include "field/Diamond.h"
#include "field/FloatingText.h"
#include "field/GameCollider.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "powerups/GameKillerPowerUP.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "snake/SnakeFixture.h"
#include "support/GameFixture.h"
#include "ui/GamePlayUI.h"
#include "support/CaseNames.h"

namespace {

using HeadTest = SnakeFixture;

// --- Steering -------------------------------------------------------------------------------

struct FingerCase {
    const char* name;
    // Fingers take ids from 0 upwards and start 40 pixels apart.
    int fingers;
    // False means x must not change at all, while the climb is still expected.
    bool slides;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const FingerCase& c, std::ostream* os) { *os << c.name; }

// The test body runs once per listed case, each time on a newly built fixture, so no finger state
// or score is shared through its members.
class HeadFingers : public HeadTest, public ::testing::WithParamInterface<FingerCase> {};

TEST_P(HeadFingers, OnlyOneFingerSlidesTheHeadAndItClimbsEitherWay) {
    const FingerCase& c = GetParam();
    StartRun();
    Step(2);
    for (int f = 0; f < c.fingers; ++f) eng::Input::SetFinger(f, true, {270.0f + float(40 * f), 300});
    // The fingers go down in their own frame before the position is read, so the measurement
    // covers only the moves.
    Step(1);
    const eng::Vec3 before = HeadPos();
    const int frames = 10;
    const float pixelsPerFrame = 10;
    for (int i = 1; i <= frames; ++i) {
        // All fingers move by the same amount in the same frame, which leaves their number as the
        // only difference between the cases.
        for (int f = 0; f < c.fingers; ++f)
            eng::Input::SetFinger(f, true, {270.0f + float(40 * f) + pixelsPerFrame * float(i), 300});
        Step(1);
    }
    const eng::Vec3 after = HeadPos();
    // One pixel is worth slidingSpeed / 60 units. Ten frames of 10 pixels make 100 pixels, so a
    // slidingSpeed of 3, for example, would give 5 units.
    const float expected = c.slides ? frames * pixelsPerFrame * Head().slidingSpeed / 60.0f : 0.0f;
    EXPECT_NEAR(after.x - before.x, expected, 1e-3f);
    EXPECT_NEAR(after.y - before.y, frames * Gpm().speed / 60.0f, 1e-3f)
        << "the climb does not depend on the fingers";
}

INSTANTIATE_TEST_SUITE_P(Snake, HeadFingers,
                         ::testing::Values(FingerCase{"OneFinger", 1, true},
                                           FingerCase{"TwoFingers", 2, false},
                                           FingerCase{"ThreeFingers", 3, false}),
                         CaseName());

struct WindowCase {
    const char* name;
    int width, height;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class HeadSteeringAtWindowSize : public HeadTest, public ::testing::WithParamInterface<WindowCase> {
  protected:
    // The window size has to be set before the base SetUp runs, because the scene is started
    // there.
    void SetUp() override {
        screenWidth = GetParam().width;
        screenHeight = GetParam().height;
        HeadTest::SetUp();
    }
    // Where the head is after the input, measured from where it stood.
    template <class F> float SlideBy(F input) {
        // Each measurement starts its own run, and x is read after two frames and before the
        // input, so the result is the sideways distance of that input alone.
        StartRun();
        Step(2);
        const float x = HeadPos().x;
        input();
        return HeadPos().x - x;
    }
};

TEST_P(HeadSteeringAtWindowSize, TheSameShareOfThePlayAreaSteersTheSameWorldDistance) {
    const float width = float(eng::Screen::Width());
    // The wide window is not used in full: the play area keeps a 9:16 shape, and 720 x 9 / 16 =
    // 405. The two portrait windows already have that shape and keep their whole width.
    ASSERT_EQ(width, GetParam().name == std::string("Wide1280x720") ? 405.0f : float(GetParam().width));
    // A drag over a tenth of the play area's width, in six moves.
    const float dragged = SlideBy([&] {
        const float x0 = width / 2, y = float(eng::Screen::Height()) / 3;
        eng::Input::SetFinger(0, true, {x0, y});
        Step(1);
        for (int i = 1; i <= 6; ++i) {
            // Positions scale with the play area, so each of the six moves is 9 pixels at width
            // 540 and 18 at 1080. The expected distance is the same for both, which means pixels
            // must be scaled to the 540 width before they steer.
            eng::Input::SetFinger(0, true, {x0 + width / 10 * float(i) / 6, y});
            Step(1);
        }
        eng::Input::SetFinger(0, false, {x0 + width / 10, y});
        Step(1);
    });
    // At the width slidingSpeed was tuned at, a 54-pixel drag moves 54 x slidingSpeed / 60 units.
    EXPECT_NEAR(dragged, 54.0f * Head().slidingSpeed / 60.0f, 1e-3f);
    // The dragged run is closed before the keyed one begins, so the second slide does not start
    // from where the first one ended.
    Gpm().InstantGameOver();

    // Nine frames of the right arrow key, at the program's key speed (the virtual finger's first
    // frame puts it down, the eight after it move it).
    const float keySpeed = config.scene.keyboardSlidePixelsPerSecond;
    // The speed is in pixels per second, so a held key moves the virtual finger keySpeed / 60
    // pixels each frame, whatever the window size.
    eng::Input::SetKeyboardSlideSpeed(keySpeed);
    const float keyed = SlideBy([&] {
        eng::Input::SetKey(eng::Key::Right, true);
        Step(9);
        eng::Input::SetKey(eng::Key::Right, false);
        // Two frames after the release let the virtual finger lift before the position is read;
        // they must add no distance.
        Step(2);
    });
    // The two divisions by 60 differ: the first turns pixels per second into pixels per frame, the
    // second belongs to the pixel-to-unit factor slidingSpeed / 60.
    EXPECT_NEAR(keyed, 8 * keySpeed / 60.0f * Head().slidingSpeed / 60.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Snake, HeadSteeringAtWindowSize,
                         ::testing::Values(WindowCase{"Portrait540x960", 540, 960},
                                           WindowCase{"Portrait1080x1920", 1080, 1920},
                                           WindowCase{"Wide1280x720", 1280, 720}),
                         CaseName());

struct EdgeCase {
    const char* name;
    bool rightEdge;
    float beyondEdge; // how far the slide would put the head's edge past the screen edge
    // Whether the slide is carried out in full; there is no case for a partial slide.
    bool moves;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class HeadEdges : public HeadTest, public ::testing::WithParamInterface<EdgeCase> {};

// A slide is taken in full or dropped, never shortened to fit. With 0.2 units of room and
// beyondEdge 0.01 the slide is 0.21 and the head stays where it was; with -0.01 it is 0.19 and the
// head moves all of it.
TEST_P(HeadEdges, ASlidePastAScreenEdgeIsRefusedWhole) {
    const EdgeCase& c = GetParam();
    StartRun();
    Step(2);
    const GameData& gd = *GameData::instance;
    // The limit applies to the head's drawn edge rather than its centre, so half the sprite's
    // world width is part of the starting position.
    const float half = Head().gameObject->GetComponent<eng::SpriteRenderer>()->WorldBounds().size.x / 2;
    const float room = 0.2f; // from the head's edge to the screen edge before the slide
    const float dir = c.rightEdge ? 1.0f : -1.0f;
    const float startX =
        c.rightEdge ? gd.rightScreenBoundry - half - room : gd.leftScreenBoundry + half + room;
    // The head is moved before the finger goes down, so the jump is not mixed with steering.
    Head().gameObject->SetPosition({startX, HeadPos().y, 0});
    eng::Input::SetFinger(0, true, {270, 300});
    Step(1);
    const float slide = room + c.beyondEdge;
    // The steering factor inverted: the pixels that make one single move of exactly slide units.
    const float pixels = slide * 60.0f / Head().slidingSpeed;
    const float x0 = HeadPos().x;
    eng::Input::SetFinger(0, true, {270 + dir * pixels, 300});
    // The whole distance is asked for in one frame. Spread over several, the early moves would fit
    // and only the last would be refused.
    Step(1);
    EXPECT_NEAR(HeadPos().x - x0, c.moves ? dir * slide : 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Snake, HeadEdges,
                         ::testing::Values(EdgeCase{"RightPastBy001", true, 0.01f, false},
                                           EdgeCase{"RightShortBy001", true, -0.01f, true},
                                           EdgeCase{"LeftPastBy001", false, 0.01f, false},
                                           EdgeCase{"LeftShortBy001", false, -0.01f, true}),
                         CaseName());

// --- The halt while paying ------------------------------------------------------------------

class HeadStoppedTest : public HeadTest {
  protected:
    // Twenty nodes are more than the 9 the block costs, so the snake cannot run out while it pays.
    void Configure(SceneConfig& c) override { c.snakeManager.visibleSnakeNodes = 20; }
};

TEST_F(HeadStoppedTest, WhileStoppedTheHeadHoldsItsHeightSlidesAndTakesNoBall) {
    StartRun();
    Step(1);
    // The block is 3 units wide, so the slide of 12 pixels further down does not carry the head
    // out from under it.
    PolygoneObstecal* block = PlaceBlock(9, Ahead(2), {3.0f, 1.0f});
    ASSERT_TRUE(StepUntil([&] { return Stopped(); }));
    const float heldY = HeadPos().y;

    // Placed right on the halted head, so the contact happens without any climbing.
    NodeIncreaserPowerUp* ball = PlaceBall(5, HeadPos());
    // The reference turns false once the object is destroyed, so it can be tested after the ball
    // has gone, where a raw pointer could not.
    const eng::Ref<eng::GameObject> ballObj(ball->gameObject);
    eng::Input::SetFinger(0, true, {270, 300});
    Step(3);
    const float x0 = HeadPos().x;
    eng::Input::SetFinger(0, true, {282, 300}); // 12 px: a fifth of a unit
    Step(1);
    Step(2);

    EXPECT_TRUE(Stopped()) << "a short slide stays under the block";
    EXPECT_NEAR(HeadPos().x - x0, 12 * Head().slidingSpeed / 60.0f, 1e-3f);
    EXPECT_NEAR(HeadPos().y, heldY, 1e-3f);
    EXPECT_TRUE(ballObj) << "a ball touched while stopped is not collected";
    // The block's number counts down as it is paid, so the difference is what the snake has lost
    // so far. If it shows 6, for example, 3 were paid and the length must be 17; a collected ball
    // would have added 5.
    const int paid = 9 - block->number;
    EXPECT_GT(paid, 0);
    EXPECT_EQ(Manager().currentRealSnakeNodes, 20 - paid) << "only the block changed the length";
}

// --- Contact dispatch -----------------------------------------------------------------------

TEST_F(HeadTest, ACollectedBallBurstsAndFloatsItsNumberAway) {
    StartRun();
    Step(1);
    // Held by reference because collecting the ball destroys it, and the wait ends on exactly
    // that.
    const eng::Ref<eng::GameObject> ball(PlaceBall(7, Ahead(1.2f))->gameObject);
    ASSERT_TRUE(StepUntil([&] { return !ball; }, 60));
    EXPECT_TRUE(Manager().collectParticalSystem->IsPlaying()) << "a burst where it was";
    std::vector<FloatingText*> floating;
    GetScene().FindAll(floating);
    ASSERT_EQ(floating.size(), 1u);
    // The text removes itself later in the test, so it too is held by a reference that can be
    // asked whether it still exists.
    const eng::Ref<eng::GameObject> text(floating[0]->gameObject);
    EXPECT_EQ(text->GetComponent<eng::TextMesh>()->text, "+7");
    const float y = text->Position().y;
    // Half a second in, the text must still be there, partly faded and more than 0.6 units higher;
    // the further second below outlasts it.
    Step(30);
    ASSERT_TRUE(text);
    EXPECT_GT(text->Position().y, y + 0.6f) << "it rises";
    EXPECT_LT(text->GetComponent<eng::TextMesh>()->color.a, 1.0f) << "and fades";
    StepSeconds(1);
    EXPECT_FALSE(text) << "then goes by itself";
}

TEST_F(HeadTest, ABallLengthensTheSnakeAndGoes) {
    StartRun();
    Step(1);
    NodeIncreaserPowerUp* ball = PlaceBall(3, Ahead(1.2f));
    const eng::Ref<eng::GameObject> ballObj(ball->gameObject);
    const float y0 = HeadPos().y;
    int frames = 0;
    // The frames are counted because the height check below needs the exact climbing time. The
    // limit of 60 ends the loop if the ball is never reached.
    while (ballObj && frames < 60) {
        Step(1);
        ++frames;
    }
    ASSERT_FALSE(ballObj);
    const int length = config.snakeManager.visibleSnakeNodes + 3;
    EXPECT_EQ(Manager().currentRealSnakeNodes, length);
    EXPECT_EQ(HeadText(), std::to_string(length));
    EXPECT_FALSE(Stopped());
    Step(5);
    // If the ball went after 12 frames, for example, the head must have climbed for 12 + 5 = 17
    // frames. Even one frame of halt at the contact would leave it short by speed / 60.
    EXPECT_NEAR(HeadPos().y, y0 + (frames + 5) * Gpm().speed / 60.0f, 1e-3f)
        << "a trigger ball never holds the head back";
}

struct KillerCase {
    const char* name;
    bool safeMode;
};
void PrintTo(const KillerCase& c, std::ostream* os) { *os << c.name; }

class HeadKiller : public HeadTest, public ::testing::WithParamInterface<KillerCase> {};

TEST_P(HeadKiller, TheGameKillerEndsTheRunOnceOrGoesInSafeMode) {
    const KillerCase& c = GetParam();
    StartRun();
    Step(1);
    // Safe mode has to be running before the killer is met, since it decides what the contact
    // does.
    if (c.safeMode) StartSafeMode(0, 5);
    GameKillerPowerUP* killer =
        Place<GameKillerPowerUP>("Killer", ColliderType::gameKiller, Ahead(1.2f), {0.8f, 0.8f}, true);
    const eng::Ref<eng::GameObject> killerObj(killer->gameObject);
    // Waits for either outcome, so both cases share one wait and are told apart afterwards.
    ASSERT_TRUE(StepUntil([&] { return Gpm().isGameOver || !killerObj; }, 60));
    if (c.safeMode) {
        // The wait has succeeded, so if the run is not over, it must be the killer that has gone.
        EXPECT_FALSE(Gpm().isGameOver);
        const float y = HeadPos().y;
        Step(5);
        EXPECT_GT(HeadPos().y, y) << "the run goes on";
        return;
    }
    // Outside safe mode the killer is not consumed: the run ends and the object stays in the
    // scene.
    EXPECT_TRUE(killerObj);
    // A second killer touched during the game-over sequence is ignored.
    Place<GameKillerPowerUP>("Killer2", ColliderType::gameKiller, HeadPos(), {0.8f, 0.8f}, true);
    // The half second beyond the configured delay gives a second sequence time to log as well, if
    // one had been started.
    StepSeconds(Gpm().waitTimeForGameOver + 0.5f);
    int decisions = 0;
    // rfind with position 0 matches only at the start of the line, so this counts the lines that
    // begin with the text. Two game-over sequences would give two.
    for (const auto& line : logLines) decisions += line.rfind("Game Play Count.....", 0) == 0 ? 1 : 0;
    EXPECT_EQ(decisions, 1) << "one game-over sequence";
}

INSTANTIATE_TEST_SUITE_P(Snake, HeadKiller,
                         ::testing::Values(KillerCase{"OutsideSafeMode", false},
                                           KillerCase{"InSafeMode", true}),
                         CaseName());

TEST_F(HeadTest, TheLiquidPowerUpPlaysTwiceGrantsSafeModeAndBlinks) {
    StartRun();
    Step(1);
    Diamond* diamond = Place<Diamond>("Liquid", ColliderType::liquidPoweUP, Ahead(1.2f), {0.6f, 0.6f}, true);
    const eng::Ref<eng::GameObject> diamondObj(diamond->gameObject);
    // Read before the contact, because safe mode raises the speed by 10 on top of whatever it was.
    const float speedBefore = Gpm().speed;
    ASSERT_TRUE(StepUntil([&] { return !diamondObj; }, 60));
    // One pickup starts the same clip twice, so two live copies are expected rather than one.
    EXPECT_EQ(LiveClips(Sounds::powerUpCollect), 2);
    EXPECT_TRUE(Gpm().isAfterGameContinueEffect);
    EXPECT_FLOAT_EQ(Gpm().speed, speedBefore + 10);

    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i) {
        Step(1);
        alphas.push_back(Head()._spriteRenderer->color.a);
    }
    // This check and the next work together: neighbours must differ and only 1 and 0.6 are
    // allowed, so the alpha has to alternate, as in 1, 0.6, 1, 0.6.
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_NE(alphas[i], alphas[i - 1]) << "blinks every frame";
    for (float a : alphas) EXPECT_TRUE(a == 1.0f || std::abs(a - 0.6f) < 1e-6f) << a;

    // Long enough for safe mode to end. The blink could stop on either value, so the alpha is
    // checked to be back at 1.
    StepSeconds(5.2f);
    EXPECT_FALSE(Gpm().isAfterGameContinueEffect);
    EXPECT_FLOAT_EQ(Head()._spriteRenderer->color.a, 1.0f) << "opaque once safe mode is over";
}

struct OtherContactCase {
    const char* name;
    // When false the object gets no GameCollider, and the type of the case is not used.
    bool tagged;
    ColliderType type;
    bool trigger;
    // How many log lines the contact should leave; 0 means it passes in silence.
    int defaultLines;
};
void PrintTo(const OtherContactCase& c, std::ostream* os) { *os << c.name; }

class HeadOtherContacts : public HeadTest, public ::testing::WithParamInterface<OtherContactCase> {};

TEST_P(HeadOtherContacts, UnhandledKindsOnlyLog) {
    const OtherContactCase& c = GetParam();
    StartRun();
    Step(1);
    eng::GameObject* obj = GetScene().CreateObject("Other");
    obj->SetPosition(Ahead(1.5f));
    // The object needs only a plain 1 x 1 sprite and a box, as the test is about the contact and
    // not the look.
    obj->AddComponent<eng::SpriteRenderer>()->sprite = eng::MakeSprite("other", "<svg/>", 1, 1);
    obj->AddComponent<eng::BoxCollider2D>()->isTrigger = c.trigger;
    if (c.tagged) obj->AddComponent<GameCollider>()->colliderType = c.type;
    Step(30);
    // The count is exact, so logging again on every frame of a lasting contact would fail too.
    EXPECT_EQ(CountLogged("call defualt."), c.defaultLines);
    EXPECT_EQ(Manager().currentRealSnakeNodes, config.snakeManager.visibleSnakeNodes);
    EXPECT_FALSE(Gpm().isGameOver);
}

INSTANTIATE_TEST_SUITE_P(
    Snake, HeadOtherContacts,
    ::testing::Values(OtherContactCase{"SolidUntagged", false, ColliderType::none, false, 0},
                      OtherContactCase{"SolidNone", true, ColliderType::none, false, 1},
                      OtherContactCase{"SolidBomb", true, ColliderType::bomb, false, 1},
                      // Pickup and effect areas act through their own trigger contacts.
                      OtherContactCase{"TriggerMagnetEffect", true, ColliderType::magnetEffect, true, 0}),
    CaseName());

// --- Run-state handlers ---------------------------------------------------------------------

class HeadContinueTest : public HeadTest {
  protected:
    // Every decision makes the rewarded-continue offer.
    void Configure(SceneConfig& c) override {
        // At 1000 the plain ad is out of reach of a few plays, so it cannot take the place of the
        // rewarded offer.
        c.ads.showAdAfterGamePlayCount = 1000;
        c.ads.showRewardedAdAfterGamePlayCount = 1;
    }
};

TEST_F(HeadContinueTest, AfterAContinueTheHeadStandsSixUnitsLowerAndTheCameraStays) {
    StartRun();
    StartRun(); // play count 1: not an ad step
    Step(20);
    Place<GameKillerPowerUP>("Killer", ColliderType::gameKiller, Ahead(1.2f), {0.8f, 0.8f}, true);
    ASSERT_TRUE(StepUntil([&] { return Gpm().isGameOver; }, 60));
    // The place of the loss is read as soon as the flag is set, because the continue is measured
    // from it.
    const eng::Vec3 lost = HeadPos();
    ASSERT_TRUE(StepUntil([&] { return GamePlayUI::instance->RewardedPopUpShown(); }, 200));
    const eng::Vec3 camera = CameraScript::instance->gameObject->Position();
    // Set by hand so that the check after the continue shows the flag being cleared, and not just
    // that it was never set.
    CameraScript::instance->isStopped = true;

    // The snake comes back with a length of 5 at the same x, 6 units below the place of the loss.
    Gpm().CallContinueGame();
    EXPECT_FLOAT_EQ(HeadPos().x, lost.x);
    EXPECT_FLOAT_EQ(HeadPos().y, lost.y - 6);
    EXPECT_EQ(HeadText(), "5");
    EXPECT_EQ(Manager().currentRealSnakeNodes, 5);
    EXPECT_FALSE(CameraScript::instance->isStopped);
    Step(1);
    // The head is now almost 6 units below its old place, yet one frame later the camera height
    // must be unchanged.
    EXPECT_FLOAT_EQ(CameraScript::instance->gameObject->Position().y, camera.y)
        << "the camera does not follow down";
    EXPECT_GT(HeadPos().y, lost.y - 6) << "climbing again";
}

struct SkinCase {
    const char* name;
    // The number written to the save, which may lie outside the skin tables.
    int saved;
    // The index expected in both the head and the node sprite tables.
    int shown;
    bool bought = true; // the saved skin is on the bought list
};
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

class HeadSkins : public HeadTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(HeadSkins, GameOverHidesTheHeadAtHomeAndTheNextRunShowsTheSavedSkin) {
    const SkinCase& c = GetParam();
    StartRun();
    Step(30);
    Gpm().InstantGameOver();
    EXPECT_FALSE(Head()._spriteRenderer->enabled);
    EXPECT_FALSE(Head().textOnObj->gameObject->ActiveSelf());
    EXPECT_EQ(HeadPos(), Head().snakeOriginalPos);

    // Skin 99 is marked as bought too, so its fallback to 0 comes from the table range and not
    // from ownership. The test for > 0 keeps -1 and the default skin off the bought list.
    if (c.bought && c.saved > 0) PlayerPrefManager::instance->SetSnakeBought(c.saved);
    // Saved while the snake is hidden between runs; the start event below must then show it.
    PlayerPrefManager::currentSnake(c.saved);
    Gpm().isGameOver = false;
    Gpm().StartPlayModeEvent();
    EXPECT_TRUE(Head()._spriteRenderer->enabled);
    EXPECT_TRUE(Head().textOnObj->gameObject->ActiveSelf());
    EXPECT_EQ(HeadPos(), Head().snakeOriginalPos);
    EXPECT_EQ(Head()._spriteRenderer->sprite, Manager().snakeHeadSprites.at(size_t(c.shown)));
    // Head and nodes take their sprites from separate tables, so both are checked with the same
    // index.
    EXPECT_EQ(Manager().nodeSpriteRenderers.front()->sprite, Manager().snakeNodeSprites.at(size_t(c.shown)));
    EXPECT_EQ(HeadText(), std::to_string(config.snakeManager.visibleSnakeNodes));
}

INSTANTIATE_TEST_SUITE_P(Snake, HeadSkins,
                         ::testing::Values(SkinCase{"Saved2", 2, 2}, SkinCase{"Saved4", 4, 4},
                                           // An older or damaged save: skin 0 rather than past the tables.
                                           SkinCase{"PastTheTables", 99, 0}, SkinCase{"Negative", -1, 0},
                                           // A save naming a skin that was never bought.
                                           SkinCase{"NotBought", 3, 0, false}),
                         CaseName());

// The hidden snake holds the next run's skin as soon as it is chosen, so its art can be made ahead;
// a run already under way keeps the skin it started with.
TEST_F(HeadTest, ASkinChosenBetweenRunsIsWornAtOnceAndOneChosenInARunWaits) {
    // Looks at the head and the last node, so a change that reached only part of the body does not
    // count as worn.
    auto wears = [&](int skin) {
        return Head()._spriteRenderer->sprite == Manager().snakeHeadSprites.at(size_t(skin)) &&
               Manager().nodeSpriteRenderers.back()->sprite == Manager().snakeNodeSprites.at(size_t(skin));
    };
    // Skins 2 and 3 are owned and 4 is not, which the last step relies on.
    PlayerPrefManager::instance->SetSnakeBought(2);
    PlayerPrefManager::instance->SetSnakeBought(3);
    StartRun();
    Step(10);
    PlayerPrefManager::currentSnake(2);
    EXPECT_TRUE(wears(0)) << "mid-run";
    Gpm().InstantGameOver();
    // A different skin from the one chosen during the run, so the check cannot pass on that
    // earlier choice.
    PlayerPrefManager::currentSnake(3);
    EXPECT_TRUE(wears(3)) << "between runs";
    PlayerPrefManager::currentSnake(4); // not owned
    // A skin that is not owned falls back to 0; the snake does not keep the 3 it was wearing.
    EXPECT_TRUE(wears(0));
}

TEST_F(HeadTest, TheCountTextRidesAboveTheHeadOneSortingStepUp) {
    const eng::Vec3 gap = Head().TextGap();
    const eng::Vec3 t = Head().textOnObj->gameObject->Position();
    EXPECT_NEAR(t.x, HeadPos().x + gap.x, 1e-5f);
    EXPECT_NEAR(t.y, HeadPos().y + gap.y, 1e-5f);
    // One step above the head's sprite, so the number is drawn over the head and not hidden by it.
    EXPECT_EQ(Head().textOnObj->sortingOrder, Head()._spriteRenderer->sortingOrder + 1);
}

// The head turns back gradually. After one frame the angle must lie strictly between 0 and 30,
// which rules out both a snap to upright and no turn at all; two seconds later it must be within
// 0.001 of 0.
TEST_F(HeadTest, TheHeadTurnsBackUpright) {
    StartRun();
    Head().gameObject->SetRotation(30);
    Step(1);
    const float first = Head().gameObject->Rotation();
    EXPECT_LT(first, 30.0f);
    EXPECT_GT(first, 0.0f);
    Step(120);
    EXPECT_NEAR(Head().gameObject->Rotation(), 0.0f, 1e-3f);
}

} // namespace
