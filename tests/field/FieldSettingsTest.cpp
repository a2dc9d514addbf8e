// The play field's designer settings: values that would break a rule stop the game with the
// file, line and key, and the colour table must cover every number the generator can make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SceneConfig.h"
#include "support/CaseNames.h"

namespace {

// Each case is a small scene text handed to ParseSceneConfig with a fresh SceneConfig and an empty
// error list. Bad texts must make it return false, and the first error must open with the file
// name and hold the section and key at fault; good texts must load. Only the first error is looked
// at, so a bad text should break one rule and keep the rest valid. The last test calls
// LargestBlockNumber directly, the number that decides how many colours a table needs.
struct BadCase {
    const char* name;
    const char* text;
    const char* key;
};
// Makes a failing case show up by its name instead of a dump of its pointers.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class FieldSettingsBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(FieldSettingsBad, NamesFileAndKey) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseSceneConfig(GetParam().text, "scene.toml", cfg, errors));
    ASSERT_FALSE(errors.empty());
    // The key is searched for anywhere in the message, so the wording around it may change freely
    // but the "Section.key" spelling may not.
    EXPECT_NE(errors.front().find(GetParam().key), std::string::npos) << errors.front();
    // rfind with position 0 can only match at the start, so this is a "begins with" test.
    EXPECT_EQ(errors.front().rfind("scene.toml:", 0), 0u) << errors.front();
}

// The key named is the one blamed, not always the one set: a ceiling of 30 raised by 10 shows up
// to 39, which bands of 3 cannot cover, so colorCodes is reported. Bands of 8 up to 15 need 2
// colours and get 1. HalfASlot has 17 numbers, an odd count for pairs. NoRoomForAFullRow has 8
// slots; less the 3 unused ones, that leaves 5 for a row of 6.
INSTANTIATE_TEST_SUITE_P(
    Field, FieldSettingsBad,
    ::testing::Values(
        BadCase{"BandWidthZero", "[PolygoneObstecal]\nnumberGapForColor = 0\n",
                "PolygoneObstecal.numberGapForColor"},
        // Bands of 3 up to 15 (ceiling 6 raised by 10) need 6 colours.
        BadCase{"TooFewColours", "[PolygoneObstecal]\ncolorCodes = [\"#ff0000\", \"#00ff00\"]\n",
                "PolygoneObstecal.colorCodes"},
        BadCase{"CeilingPastTheTable", "[GameData]\nmaxNumberOnBlock = 30\n", "PolygoneObstecal.colorCodes"},
        BadCase{"WideBandsStillShort",
                "[PolygoneObstecal]\nnumberGapForColor = 8\ncolorCodes = [\"#ff0000\"]\n",
                "PolygoneObstecal.colorCodes"},
        BadCase{"OneColumn", "[Spawner]\ntoatlColoumn = 1\n", "Spawner.toatlColoumn"},
        BadCase{"TooFewSlots", "[Spawner]\npositionArray = [0.0, 1.0, 2.0, 3.0]\n", "Spawner.positionArray"},
        BadCase{"HalfASlot",
                "[Spawner]\npositionArray = [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 2.0, 0.0, 3.0, 0.0, "
                "4.0, 0.0, "
                "5.0, 0.0, 6.0]\n",
                "Spawner.positionArray"},
        BadCase{
            "NoRoomForAFullRow",
            "[Spawner]\ntoatlColoumn = 6\npositionArray = [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 2.0, 0.0, "
            "3.0, 0.0, 4.0, 0.0, 5.0, 0.0]\n",
            "Spawner.positionArray"},
        BadCase{"ColumnsOfOtherLengths", "[Spawner]\npowerUpsObjType = [2, 3]\n", "Spawner.powerUpsObjType"},
        BadCase{
            "NotAPowerUp",
            "[Spawner]\npowerUpsObjType = [1]\npowerUpsStartingSpawningScreen = [1]\npowerUpsMinRaw = [1]\n"
            "powerUpsMaxRaw = [2]\npowerUpsMinScreen = [1]\npowerUpsMaxScreen = [2]\n",
            "Spawner.powerUpsObjType"},
        BadCase{
            "RowBeforeTheScreen",
            "[Spawner]\npowerUpsObjType = [2]\npowerUpsStartingSpawningScreen = [1]\npowerUpsMinRaw = [0]\n"
            "powerUpsMaxRaw = [2]\npowerUpsMinScreen = [1]\npowerUpsMaxScreen = [2]\n",
            "Spawner.powerUpsMinRaw"},
        BadCase{
            "RowRangeBackwards",
            "[Spawner]\npowerUpsObjType = [2]\npowerUpsStartingSpawningScreen = [1]\npowerUpsMinRaw = [5]\n"
            "powerUpsMaxRaw = [2]\npowerUpsMinScreen = [1]\npowerUpsMaxScreen = [2]\n",
            "Spawner.powerUpsMaxRaw"},
        BadCase{
            "NextScreenNow",
            "[Spawner]\npowerUpsObjType = [2]\npowerUpsStartingSpawningScreen = [1]\npowerUpsMinRaw = [1]\n"
            "powerUpsMaxRaw = [2]\npowerUpsMinScreen = [0]\npowerUpsMaxScreen = [2]\n",
            "Spawner.powerUpsMinScreen"},
        BadCase{"FrameTimeZero", "[GameKillerPowerUP]\nsecondForSpriteChange = 0.0\n",
                "GameKillerPowerUP.secondForSpriteChange"},
        BadCase{"AreaLifeNegative", "[BombEffect]\nlifeTime = -1.0\n", "BombEffect.lifeTime"},
        BadCase{"BurstLifeNegative", "[BombPartical]\nlifeTime = -0.5\n", "BombPartical.lifeTime"},
        BadCase{"UnknownKey", "[Spawner]\ntotalColumn = 5\n", "Spawner.totalColumn"}),
    CaseName());

struct GoodCase {
    const char* name;
    const char* text;
};
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class FieldSettingsGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(FieldSettingsGood, Load) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    // The guard matters because front() on an empty vector is undefined, and the parser might fail
    // without adding a message.
    EXPECT_TRUE(ParseSceneConfig(GetParam().text, "scene.toml", cfg, errors))
        << (errors.empty() ? "" : errors.front());
}

// These sit right on the limit. Without a raise the largest number is 5, and 5 / 3 = 1 needs
// colours 0 and 1. With a ceiling of 2 the largest is still 3, and 3 / 4 = 0 needs one colour.
INSTANTIATE_TEST_SUITE_P(
    Field, FieldSettingsGood,
    ::testing::Values(
        GoodCase{"Defaults", ""},
        // Exactly enough: bands of 3 up to 15.
        GoodCase{"SixColoursCoverFifteen", "[PolygoneObstecal]\ncolorCodes = [\"#000001\", \"#000002\", "
                                           "\"#000003\", \"#000004\", \"#000005\", "
                                           "\"#000006\"]\n"},
        // Never raised: up to 5.
        GoodCase{"NoRaise",
                 "[GameData]\nChangeAfterScreen = 0\n[PolygoneObstecal]\ncolorCodes = [\"#000001\", "
                 "\"#000002\"]\n"},
        // The first screen's full rows show up to 3 whatever the ceiling.
        GoodCase{"SmallCeiling",
                 "[GameData]\nmaxNumberOnBlock = 2\nChangeAfterScreen = 0\n[PolygoneObstecal]\n"
                 "numberGapForColor = 4\ncolorCodes = [\"#000001\"]\n"}),
    CaseName());

// The ceiling is exclusive: 6 + 10 - 1 = 15 with the raise, 6 - 1 = 5 when ChangeAfterScreen is 0.
// A ceiling of 2 would give 1, but the result never drops below the 3 that the first screen's full
// rows can show.
TEST(FieldSettings, TheLargestBlockNumberIsOneBelowTheRaisedCeiling) {
    GameDataSettings d;
    d.maxNumberOnBlock = 6;
    d.changeInMaxNumberOnBlock = 10;
    d.ChangeAfterScreen = 4;
    EXPECT_EQ(LargestBlockNumber(d), 15);
    d.ChangeAfterScreen = 0;
    EXPECT_EQ(LargestBlockNumber(d), 5);
    d.maxNumberOnBlock = 2;
    EXPECT_EQ(LargestBlockNumber(d), 3) << "the first screen's full rows";
}

} // namespace
