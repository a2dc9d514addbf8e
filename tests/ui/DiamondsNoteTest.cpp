// The player is told how diamonds are earned, with the figure the game is configured with.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/UIText.h"
#include "support/GameFixture.h"

namespace {

class DiamondsNoteTest : public GameFixture {
  protected:
    // Configure runs before the scene is built, so the texts are checked against a figure chosen
    // here.
    void Configure(SceneConfig& c) override { c.gameData.diamondsPerScreen = 7; }
    // A missing object or text component gives an empty string, so the search fails with a normal
    // test message instead of dereferencing null.
    std::string TextOf(const std::string& object) {
        eng::GameObject* o = GetScene().Find(object);
        if (!o) return "";
        auto* t = o->GetComponent<eng::UIText>();
        return t ? t->text : "";
    }
};

TEST_F(DiamondsNoteTest, HowToPlayAndGameOverSayHowDiamondsAreEarned) {
    const std::string gameOver = TextOf("DiamondsNote");
    EXPECT_NE(gameOver.find("7 diamonds for every screen"), std::string::npos) << gameOver;
    eng::GameObject* row = GetScene().Find("DiamondsRow");
    ASSERT_NE(row, nullptr);
    std::vector<eng::UIText*> texts;
    row->GetComponentsInChildren(texts);
    // Guards front() below, which is undefined on an empty vector.
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front()->text.find("earns 7 diamonds"), std::string::npos) << texts.front()->text;
}

} // namespace
