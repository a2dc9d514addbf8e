// The shipped designer settings load, and values that would break a rule stop the game with the
// file, line and key.
#include <gtest/gtest.h>

#include "app/SceneConfig.h"
#include "support/CaseNames.h"

namespace {

// The message is evaluated only on failure, and it tests for an empty list first because front()
// on an empty vector is undefined.
TEST(SceneConfig, ShippedFileLoads) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors))
        << (errors.empty() ? "" : errors.front());
}

// One small settings text that must be refused. The fragment may be just the key, or the location
// and wording too where a case pins them down.
struct BadCase {
    const char* name;
    const char* text;
    const char* fragment; // what the first error line holds
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class SceneConfigBad : public ::testing::TestWithParam<BadCase> {};

// The empty check is an ASSERT because the lines after it call front(). The fragment may stand
// anywhere in the first error, while rfind with position 0 matches only at the very start, so the
// error has to open with the file name that was passed in.
TEST_P(SceneConfigBad, NamesFileLineAndKey) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseSceneConfig(GetParam().text, "scene.toml", cfg, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(GetParam().fragment), std::string::npos) << errors.front();
    EXPECT_EQ(errors.front().rfind("scene.toml:", 0), 0u) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Values, SceneConfigBad,
    ::testing::Values(
        BadCase{"StartAboveMax", "[GamePlayManager]\nstartingSpeed = 12.0\nmaxSpeed = 9.0\n",
                "startingSpeed"},
        BadCase{"NegativeGameOverWait", "[GamePlayManager]\nwaitTimeForGameOver = -1.0\n",
                "waitTimeForGameOver"},
        BadCase{"NegativeContinueEffect", "[GamePlayManager]\neffectTimeForContinueGame = -0.5\n",
                "effectTimeForContinueGame"},
        BadCase{"NoAdCount", "[GoogleAdMobController]\nshowAdAfterGamePlayCount = 0\n",
                "showAdAfterGamePlayCount"},
        BadCase{"NoRewardedAdCount", "[GoogleAdMobController]\nshowRewardedAdAfterGamePlayCount = 0\n",
                "showRewardedAdAfterGamePlayCount"},
        BadCase{"OneProgressSlot", "[Scene]\nprogressBarSlots = 1\n", "progressBarSlots"},
        BadCase{"MinAboveMax", "[GameData]\nminNumberOnBlock = 5\nmaxNumberOnBlock = 2\n",
                "maxNumberOnBlock"},
        BadCase{"MisspeltKey", "[GamePlayManager]\nstartingSpeeed = 4.0\n", "startingSpeeed"},
        // A price of 0 would read as owned; every skin for sale has one price.
        BadCase{"FreeSkin", "[SnakeInShop]\nsnakeValue = [100, 0, 400, 600]\n",
                "scene.toml:2: key 'SnakeInShop.snakeValue[1]': expected integer in [1, 1000000], got 0"},
        BadCase{"TooFewPrices", "[SnakeInShop]\nsnakeValue = [100, 250]\n",
                ":2: key 'SnakeInShop.snakeValue': expected list of 4 integers in [1, 1000000]"},
        BadCase{"FractionalPrice", "[SnakeInShop]\nsnakeValue = [100, 2.5, 400, 600]\n",
                "'SnakeInShop.snakeValue[1]'"},
        BadCase{"NegativeDiamonds", "[GameData]\ndiamondsPerScreen = -1\n",
                ":2: key 'GameData.diamondsPerScreen': expected integer in [0, 10000]"}),
    CaseName());

// Holes that let a file pass while the game ignored part of it or slowed down until it stalled.
struct HoleCase {
    const char* name;
    // Held as a string rather than a pointer because Slots builds some of the texts at run time,
    // and a pointer into its temporary result would dangle.
    std::string text;
    const char* error; // the start of the first error line
};

// Nine fixed pairs fill indexes 0 to 17, so the caller's pair lands at index 18 for x and 19 for
// y. The slot cases below rely on these two numbers.
std::string Slots(const std::string& replaceLast) {
    // The minimal table: 3 unused slots and a row of five places plus one, as x, y pairs.
    std::string text = "[Spawner]\npositionArray = [";
    for (int i = 0; i < 9; ++i) text += "0.0, -7.2, ";
    return text + replaceLast + "]\n";
}

void PrintTo(const HoleCase& c, std::ostream* os) { *os << c.name; }

class SceneConfigHoles : public ::testing::TestWithParam<HoleCase> {};

// Stricter than the test above: the expected text must open the first error, so file, line and key
// are all checked. Whatever follows that text is not compared.
TEST_P(SceneConfigHoles, AreRefusedWithFileLineAndKey) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseSceneConfig(GetParam().text, "scene.toml", cfg, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().rfind(GetParam().error, 0), 0u) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Values, SceneConfigHoles,
    ::testing::Values(
        HoleCase{"MisspeltTable", "[Snake]\nslidingSpeed = 1.0\n[Snak]\nfollowingSpeed = 3.0\n",
                 "scene.toml:3: key 'Snak': unknown table (did you mean 'Snake'?)"},
        HoleCase{"KeyOutsideAnyTable", "speed = 3.0\n[Snake]\nslidingSpeed = 1.0\n",
                 "scene.toml:1: key 'speed': unknown key outside any table"},
        HoleCase{"UnrelatedTable", "[Extras]\nx = 1\n", "scene.toml:1: key 'Extras': unknown table"},
        HoleCase{"CameraFarAheadOfTheHead", "[CameraScript]\ngapBetweenSnakeAndCameraInY = 100.0\n",
                 "scene.toml:2: key 'CameraScript.gapBetweenSnakeAndCameraInY': expected within one "
                 "backgroundHeight"},
        HoleCase{"CameraFarBehindTheHead",
                 "[CameraScript]\nbackgroundHeight = 10.0\ngapBetweenSnakeAndCameraInY = -10.5\n",
                 "scene.toml:3: key 'CameraScript.gapBetweenSnakeAndCameraInY'"},
        HoleCase{"SlotFarAboveTheTile", Slots("0.0, 1000.0"),
                 "scene.toml:2: key 'Spawner.positionArray[19]'"},
        HoleCase{"SlotOffTheSide", Slots("-4.6, 0.0"), "scene.toml:2: key 'Spawner.positionArray[18]'"}),
    CaseName());

// The limits themselves are allowed: x = 4.5 passes here, while -4.6 on the other side is refused
// above. A range check changed to exclude its ends would fail this test.
TEST(SceneConfig, SlotsOnTheTileEdgeAreTaken) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseSceneConfig(Slots("4.5, 8.0"), "scene.toml", cfg, errors))
        << (errors.empty() ? "" : errors.front());
}

} // namespace
