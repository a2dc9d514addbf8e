// Rotate spins its object about the object's y axis at 100 degrees a second.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/GameObject.h"
#include "powerups/Rotate.h"
#include "support/EngineFixture.h"

namespace {

class RotateTest : public EngineFixture {};

TEST_F(RotateTest, TurnsAboutYAndKeepsTheOtherAngles) {
    eng::GameObject* obj = GetScene().CreateObject("Coin");
    obj->SetLocalRotation(30);
    obj->SetLocalScale({2, 1, 1});
    auto* rotate = obj->AddComponent<Rotate>();
    rotate->angle.x = 60; // set by the template
    Step(1);              // start: angles recorded
    const float y0 = rotate->angle.y;
    Step(54); // 0.9 s: 90 degrees
    EXPECT_NEAR(rotate->angle.y - y0, 90.0f, 0.01f);
    EXPECT_EQ(rotate->angle.x, 60.0f);
    EXPECT_EQ(rotate->angle.z, 30.0f);
    EXPECT_EQ(obj->LocalRotation(), 30.0f);
    // Edge on, the object is as narrow as it gets; its height shows the 60 degree tilt.
    EXPECT_NEAR(obj->LocalScale().x, 2 * std::cos((y0 + 90.0f) * eng::kDegToRad), 1e-3f);
    EXPECT_NEAR(obj->LocalScale().y, 0.5f, 1e-4f);
    Step(162); // 3.6 s in all since y0: a full turn
    EXPECT_NEAR(obj->LocalScale().x, 2 * std::cos(y0 * eng::kDegToRad), 1e-3f);
}

} // namespace
