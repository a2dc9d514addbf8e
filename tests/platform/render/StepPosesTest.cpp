// Drawing between two steps: a moving sprite or text is placed between where it stood at the two
// steps, the camera too; something just shown or sent far is drawn where it is. Sprites and texts
// count their sequences apart, so one must never take the other's place.
#include "platform/render/StepPoses.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

class StepPosesTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        camera = GetScene().CreateObject("Camera")->AddComponent<Camera>();
        camera->MakeMain();
        sprite = GetScene().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        sprite->sprite = MakeSprite("dot", "<svg/>", 1, 1);
        text = GetScene().CreateObject("Text")->AddComponent<TextMesh>();
        // The same sequence number for both, as happens in a game: one must not be taken for the other.
        while (text->Sequence() < sprite->Sequence())
            text = GetScene().CreateObject("Text")->AddComponent<TextMesh>();
        while (sprite->Sequence() < text->Sequence()) {
            sprite = GetScene().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
            sprite->sprite = MakeSprite("dot", "<svg/>", 1, 1);
        }
        text->text = "7";
        Step(0);
    }
    Camera* camera = nullptr;
    SpriteRenderer* sprite = nullptr;
    TextMesh* text = nullptr;
    static constexpr float kReach = 4;
};

TEST_F(StepPosesTest, MovingThingsArePlacedBetweenTheLastTwoSteps) {
    StepPoses poses;
    ASSERT_EQ(sprite->Sequence(), text->Sequence());
    sprite->gameObject->SetPosition({0, 0, 0});
    text->gameObject->SetPosition({10, 10, 0}); // far from the sprite: taking its place would show
    camera->gameObject->SetPosition({0, 5, 0});
    poses.NoteStep();
    sprite->gameObject->SetPosition({2, 1, 0});
    text->gameObject->SetPosition({10, 12, 0});
    camera->gameObject->SetPosition({0, 6, 0});
    poses.NoteStep();

    const struct {
        float blend;
        Vec3 sprite, text, camera;
    } cases[] = {
        {0.0f, {0, 0, 0}, {10, 10, 0}, {0, 5, 0}},
        {0.5f, {1, 0.5f, 0}, {10, 11, 0}, {0, 5.5f, 0}},
        {1.0f, {2, 1, 0}, {10, 12, 0}, {0, 6, 0}},
    };
    for (const auto& c : cases) {
        poses.SetBlend(c.blend);
        const Vec3 s =
            poses.Place(StepPoses::Kind::Sprite, sprite->Sequence(), sprite->gameObject->Position(), kReach);
        const Vec3 t =
            poses.Place(StepPoses::Kind::Text, text->Sequence(), text->gameObject->Position(), kReach);
        const Vec3 k = poses.PlaceCamera(*camera, camera->gameObject->Position(), kReach);
        EXPECT_EQ(s, c.sprite) << "blend " << c.blend;
        EXPECT_EQ(t, c.text) << "blend " << c.blend;
        EXPECT_EQ(k, c.camera) << "blend " << c.blend;
    }
}

TEST_F(StepPosesTest, JustShownOrSentFarIsDrawnWhereItIs) {
    StepPoses poses;
    sprite->gameObject->SetActive(false);
    text->gameObject->SetPosition({0, 0, 0});
    poses.NoteStep();
    // Shown at its new place in the next step: it was not drawn before, so it does not glide in.
    sprite->gameObject->SetActive(true);
    sprite->gameObject->SetPosition({3, 0, 0});
    // Sent home: further than a step could carry it.
    text->gameObject->SetPosition({0, 50, 0});
    poses.NoteStep();
    poses.SetBlend(0.5f);
    EXPECT_EQ(poses.Place(StepPoses::Kind::Sprite, sprite->Sequence(), {3, 0, 0}, kReach), (Vec3{3, 0, 0}));
    EXPECT_EQ(poses.Place(StepPoses::Kind::Text, text->Sequence(), {0, 50, 0}, kReach), (Vec3{0, 50, 0}));
    // A sequence never drawn, and a camera not seen before.
    EXPECT_EQ(poses.Place(StepPoses::Kind::Sprite, 999999, {1, 1, 0}, kReach), (Vec3{1, 1, 0}));
    Camera* other = GetScene().CreateObject("Other")->AddComponent<Camera>();
    EXPECT_EQ(poses.PlaceCamera(*other, {4, 4, 0}, kReach), (Vec3{4, 4, 0}));
}

} // namespace
