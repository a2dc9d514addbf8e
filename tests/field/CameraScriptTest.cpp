// The camera controller on the real scene: the fit to the world's width, home at run start, and
// the follow that only ever lifts the camera.
#include <gtest/gtest.h>

#include <string>

#include "field/CameraScript.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "snake/Snake.h"
#include "support/GameFixture.h"
#include "support/CaseNames.h"

namespace {

// Fixture that reads the controller, its camera and the background through the live singletons on
// every call, so a value read after a step is the current one. It also keeps the screen area of
// the moment, because the fit tests below change it.
class CameraTest : public GameFixture {
  protected:
    void TearDown() override {
        // The screen area is static state, not part of the scene. Without this the size set by one
        // fit case would still apply in the next test.
        eng::Screen::SetArea(_area, _outW, _outH);
        GameFixture::TearDown();
    }
    void SetUp() override {
        GameFixture::SetUp();
        _area = eng::Screen::Area();
        _outW = eng::Screen::OutputWidth();
        _outH = eng::Screen::OutputHeight();
    }

    CameraScript& Script() { return *CameraScript::instance; }
    eng::Camera& Cam() { return *Script().gameObject->GetComponent<eng::Camera>(); }
    eng::Vec3 CamPos() { return Script().gameObject->Position(); }
    eng::Vec3 BackgroundPos() { return Script().background->Position(); }
    float WorldWidth() { return GameData::SizeOfObj(*Script().background).x; }
    GamePlayManager& Gpm() { return *GamePlayManager::instance; }
    eng::GameObject& Head() { return *Snake::instance->gameObject; }

    // Ends whatever run is going before starting a new one. The order matters: the flag is cleared
    // after the game over and before the start event, so the run begins with isGameOver false.
    void StartRun() {
        Gpm().InstantGameOver();
        Gpm().isGameOver = false;
        Gpm().StartPlayModeEvent();
    }

  private:
    eng::ScreenRect _area;
    int _outW = 0, _outH = 0;
};

TEST_F(CameraTest, AtStartTheViewIsExactlyTheBackgroundWide) {
    EXPECT_FLOAT_EQ(Script().leftWorldScreenBoundry, BackgroundPos().x - WorldWidth() / 2);
    // Converts pixel 0 back to world space, so the check covers what the camera really shows and
    // not just the stored boundary.
    EXPECT_NEAR(Cam().ScreenToWorldPoint({0, 0, 0}).x, Script().leftWorldScreenBoundry, 1e-4f);
    EXPECT_NEAR(Cam().ScreenToWorldPoint({float(Cam().PixelWidth()), 0, 0}).x,
                BackgroundPos().x + WorldWidth() / 2, 1e-4f);
    EXPECT_FLOAT_EQ(Script().heightOfCameraInWorld, 2 * Cam().orthographicSize);
    EXPECT_FLOAT_EQ(CamPos().x, BackgroundPos().x);
    EXPECT_FLOAT_EQ(CamPos().y, BackgroundPos().y);
}

struct FitCase {
    const char* name;
    int width, height;     // play area, pixels
    // Set on both sides of the fitted value, so the fit has to narrow the view in some cases and
    // widen it in others.
    float startHalfHeight; // before the fit
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class CameraFit : public CameraTest, public ::testing::WithParamInterface<FitCase> {};

// The visible width is twice the half-height times the aspect, so the expected value is that
// equation solved for the half-height. For a world 9 units wide, 540 by 960 gives 9 / (2 * 0.5625)
// = 8, and 720 by 960 gives 9 / 1.5 = 6.
TEST_P(CameraFit, TheFittedHalfHeightIsTheWorldWidthOverTwiceTheAspect) {
    const FitCase& c = GetParam();
    eng::Screen::SetArea({0, 0, c.width, c.height}, c.width, c.height);
    Cam().orthographicSize = c.startHalfHeight;
    // Taken before the resize, since the resize sends the camera home in x and y but has to leave
    // its depth alone.
    const float z = CamPos().z;
    Script().ResizeCameraAccordingToWorldBoundry();
    const float aspect = float(c.width) / float(c.height);
    EXPECT_NEAR(Cam().orthographicSize, WorldWidth() / (2 * aspect), 1e-4f);
    EXPECT_NEAR(Script().heightOfCameraInWorld, WorldWidth() / aspect, 1e-4f);
    EXPECT_NEAR(Cam().ScreenToWorldPoint({0, 0, 0}).x, Script().leftWorldScreenBoundry, 1e-4f);
    EXPECT_EQ(CamPos(), (eng::Vec3{BackgroundPos().x, BackgroundPos().y, z})) << "home, own z kept";
}

INSTANTIATE_TEST_SUITE_P(CameraScript, CameraFit,
                         ::testing::Values(FitCase{"Portrait", 540, 960, 3.0f},
                                           // Already on the world's left edge: unchanged.
                                           FitCase{"AlreadyFitted", 540, 960, 8.0f},
                                           // Wider screens see less height.
                                           FitCase{"Wider", 720, 960, 8.0f},
                                           FitCase{"Square", 960, 960, 20.0f},
                                           FitCase{"Narrower", 450, 960, 1.0f}),
                         CaseName());

class CameraDefaultGapTest : public CameraTest {
  protected:
    // The field initialiser's gap: the camera centre 10 units below the head.
    void Configure(SceneConfig& c) override {
        // Uses the default-constructed settings in place of the scene's own gap; the test asserts
        // -10 first, because its arithmetic is written for that number.
        c.cameraScript.gapBetweenSnakeAndCameraInY = CameraScriptSettings{}.gapBetweenSnakeAndCameraInY;
    }
};

TEST_F(CameraDefaultGapTest, TheCameraRisesOnlyOnceTheHeadIsBeyondTheGapAndThenKeepsItExactly) {
    ASSERT_EQ(Script().gapBetweenSnakeAndCameraInY, -10.0f);
    StartRun();
    Step(1);
    // The head climbs freely near home; put the camera just over 10 units below where the head
    // will be after the next step, so that it rises one step later.
    const float perStep = Gpm().speed / 60.0f;
    const eng::Vec3 start = CamPos();
    // With the head at h and a step of s, the camera goes to h + 1.5s - 10. After one step the
    // head is 10 - s/2 above it, within the gap; after two it is 10 + s/2 above it, and the camera
    // must follow.
    const eng::Vec3 placed{start.x, Head().Position().y + perStep - 10 + perStep / 2, start.z};
    Script().gameObject->SetPosition(placed);
    Step(1);
    EXPECT_EQ(CamPos(), placed) << "10 units or less below the head: the camera holds";
    Step(1);
    EXPECT_FLOAT_EQ(CamPos().y, Head().Position().y - 10) << "beyond: the camera rises at once";
    for (int i = 0; i < 30; ++i) {
        Step(1);
        ASSERT_FLOAT_EQ(CamPos().y, Head().Position().y - 10) << i;
        ASSERT_FLOAT_EQ(CamPos().x, start.x);
        ASSERT_FLOAT_EQ(CamPos().z, start.z);
    }

    // Moving the head down leaves the camera where it is.
    const eng::Vec3 high = CamPos();
    Head().SetPosition({0, Head().Position().y - 3, 0});
    // Three steps win back only 3 * perStep, so at speeds below 60 the head is still under its old
    // height and nothing calls for a rise.
    Step(3);
    EXPECT_EQ(CamPos(), high);
}

TEST_F(CameraTest, ARunStartSendsTheCameraHomeAndClearsTheHalt) {
    StartRun();
    Step(1);
    Head().SetPosition({0, 30, 0});
    Step(2);
    // Proves the camera has left home; otherwise the position checks at the end would hold without
    // any reset.
    ASSERT_GT(CamPos().y, 20.0f);
    Script().isStopped = true;
    StartRun();
    // Checked with no step in between, so the reset has to happen within the calls of StartRun
    // itself.
    EXPECT_FALSE(Script().isStopped);
    EXPECT_FLOAT_EQ(CamPos().x, BackgroundPos().x);
    EXPECT_FLOAT_EQ(CamPos().y, BackgroundPos().y);
}

TEST_F(CameraTest, WhileStoppedTheHeadHoldsAndSoDoesTheCamera) {
    StartRun();
    Step(1);
    // Lift the head beyond the gap so the camera follows, then halt the climb.
    Head().SetPosition({0, CamPos().y - Script().gapBetweenSnakeAndCameraInY + 1, 0});
    Step(2);
    Script().isStopped = true;
    // One frame passes under the halt before the positions are sampled, so the comparison covers
    // halted frames only.
    Step(1);
    const eng::Vec3 cam = CamPos();
    const float headY = Head().Position().y;
    Step(20);
    EXPECT_FLOAT_EQ(Head().Position().y, headY);
    EXPECT_EQ(CamPos(), cam);
}

} // namespace
