// The rating link's configuration: the shipped file loads, and a value that would open a wrong or
// dangerous address stops the game with the file, line and key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SceneConfig.h"
#include "app/ServicesConfig.h"
#include "support/CaseNames.h"

namespace {

// Loads the whole config folder through LoadSceneConfig, so the services values are reached by the
// same path as the other scene settings. The expected address is the store prefix with the bundle
// id joined straight on, so a change to either shipped value needs this literal changed too.
TEST(ServicesConfig, ShippedFileLoadsWithANeutralStorePage) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors))
        << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(cfg.services.StorePageUrl(),
              "https://store.example.com/store/apps/details?id=com.quillaby.game");
}

// A folder that does not exist is an error, not a silent fall back to the defaults already in cfg.
TEST(ServicesConfig, AMissingFileIsNamed) {
    ServicesConfig cfg;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadServicesConfig("/nonexistent-quillaby-dir", cfg, errors));
    // Asserted rather than expected, because front() on an empty vector below would be undefined.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("services.toml"), std::string::npos) << errors.front();
}

// One refused file: text is the whole file, and key is looked for anywhere in the first error. It
// can therefore hold more than a key name, as MisspeltTable does with the full hint.
struct BadCase {
    const char* name;
    const char* text;
    const char* key;
};
// googletest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ServicesConfigBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(ServicesConfigBad, NamesFileLineAndKeyAndKeepsTheValues) {
    ServicesConfig cfg;
    // Taken before parsing, so the last check compares with the defaults cfg was built with.
    const std::string url = cfg.StorePageUrl();
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseServicesConfig(GetParam().text, "services.toml", cfg, errors));
    ASSERT_FALSE(errors.empty());
    // rfind with position 0 matches only at the start, so this is a prefix test. It stops at the
    // colon: the line number itself is pinned by the [Ads] cases further down.
    EXPECT_EQ(errors.front().rfind("services.toml:", 0), 0u) << errors.front();
    EXPECT_NE(errors.front().find(GetParam().key), std::string::npos) << errors.front();
    EXPECT_EQ(cfg.StorePageUrl(), url) << "a bad file changes nothing";
}

// Each case breaks one rule and keeps the rest of the file well formed. NoHost has three slashes,
// which leaves nothing between the second and third. UnknownKey differs from bundleId only in the
// case of its last letter, so keys are case-sensitive. In PageQuote the C++ escapes leave \" in
// the file, a legal TOML escape, so it is the quote inside the value that is refused and not the
// syntax.
INSTANTIATE_TEST_SUITE_P(
    Values, ServicesConfigBad,
    ::testing::Values(
        BadCase{"NoStorePath", "[Store]\nstorePagePrefix = \"https://store.example.com/app?id=\"\n",
                "storePagePrefix"},
        BadCase{"NotWeb", "[Store]\nstorePagePrefix = \"file:///store/apps/details?id=\"\n",
                "storePagePrefix"},
        BadCase{"NoHost", "[Store]\nstorePagePrefix = \"https:///store/apps/details?id=\"\n",
                "storePagePrefix"},
        BadCase{"Space", "[Store]\nstorePagePrefix = \"https://a b.com/store/apps/details?id=\"\n",
                "storePagePrefix"},
        BadCase{"NotAString", "[Store]\nbundleId = 12\n", "bundleId"},
        BadCase{"OneName", "[Store]\nbundleId = \"quillaby\"\n", "bundleId"},
        BadCase{"EmptyName", "[Store]\nbundleId = \"com..quillaby\"\n", "bundleId"},
        BadCase{"DigitFirst", "[Store]\nbundleId = \"com.1quillaby\"\n", "bundleId"},
        BadCase{"QueryInId", "[Store]\nbundleId = \"com.quillaby&x=1\"\n", "bundleId"},
        BadCase{"UnknownKey", "[Store]\nbundleID = \"com.quillaby.game\"\n", "bundleID"},
        BadCase{"PageNotWeb", "[Store]\nwebPageAddress = \"javascript:alert(1)\"\n", "webPageAddress"},
        BadCase{"PageNoHost", "[Store]\nwebPageAddress = \"https:///quillaby/\"\n", "webPageAddress"},
        BadCase{"PageQuote", "[Store]\nwebPageAddress = \"https://a.com/\\\"x\"\n", "webPageAddress"},
        BadCase{"MisspeltTable", "[Stor]\nbundleId = \"com.quillaby.game\"\n",
                "key 'Stor': unknown table (did you mean 'Store'?)"}),
    CaseName());

// In a browser the rating and share links are the game's own page; elsewhere its store page.
struct LinkCase {
    const char* name;
    const char* configured; // [Store] webPageAddress
    const char* page;       // the address the page was opened at; empty: not in a browser
    const char* link;       // prefix + id
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class RatingLinkTest : public ::testing::TestWithParam<LinkCase> {};

// The page address is passed in as an argument, so the browser cases run in an ordinary desktop
// test.
TEST_P(RatingLinkTest, PointsWhereAPlayerCanFollowIt) {
    ServicesConfig cfg;
    std::vector<std::string> errors;
    // An empty configured value is still written out as webPageAddress = "", so these cases also
    // show that an empty address is accepted, unlike a malformed one.
    const std::string text = std::string("[Store]\nwebPageAddress = \"") + GetParam().configured + "\"\n";
    ASSERT_TRUE(ParseServicesConfig(text, "services.toml", cfg, errors))
        << (errors.empty() ? "" : errors.front());
    const ServicesConfig::Link link = cfg.RatingLink(GetParam().page);
    // Only the joined address is compared; how it is divided between prefix and id is left open.
    EXPECT_EQ(link.prefix + link.id, GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RatingLinkTest,
    ::testing::Values(LinkCase{"Desktop", "", "",
                               "https://store.example.com/store/apps/details?id=com.quillaby.game"},
                      LinkCase{"DesktopIgnoresThePage", "https://games.example.org/quillaby/", "",
                               "https://store.example.com/store/apps/details?id=com.quillaby.game"},
                      LinkCase{"BrowserOwnAddress", "", "https://host.example.net/play/index.html",
                               "https://host.example.net/play/index.html"},
                      LinkCase{"BrowserConfigured", "https://games.example.org/quillaby/",
                               "http://127.0.0.1:8016/index.html", "https://games.example.org/quillaby/"}),
    CaseName());

// The ad account's values: a bad one is refused at its own line and key, as the game prints it.
struct AdsBadCase {
    const char* name;
    const char* line; // the [Ads] line that is wrong, on line 3 of the file
    // Written without its table; the test puts "Ads." in front.
    const char* key;
};
void PrintTo(const AdsBadCase& c, std::ostream* os) { *os << c.name; }

class ServicesConfigAdsBad : public ::testing::TestWithParam<AdsBadCase> {};

TEST_P(ServicesConfigAdsBad, RefusedAtItsLineAndKey) {
    const std::string text = std::string("# ads\n[Ads]\n") + GetParam().line + "\n";
    ServicesConfig cfg;
    const std::string unit = cfg.ads.rewardedAdUnitId;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseServicesConfig(text, "config/services.toml", cfg, errors));
    // Exactly one error: a bad value must not set off further messages.
    ASSERT_EQ(errors.size(), 1u);
    // The closing quote after the key is part of the match, so a longer key that merely starts the
    // same way would not pass.
    EXPECT_EQ(
        errors.front().rfind(std::string("config/services.toml:3: key 'Ads.") + GetParam().key + "'", 0), 0u)
        << errors.front();
    EXPECT_EQ(cfg.ads.rewardedAdUnitId, unit);
}

// The unit cases each miss the accepted form by one step: "ca-app-pub-", 16 digits, a slash, 10
// digits. UnitShortPublisher has 15 digits before the slash and UnitLongUnit 11 after it.
// DeviceShort has 31 characters where 32 are needed.
INSTANTIATE_TEST_SUITE_P(
    Values, ServicesConfigAdsBad,
    ::testing::Values(
        AdsBadCase{"UnitOtherNetwork", "rewardedAdUnitId = \"ca-app-xyz-4817305926481733/6093714258\"",
                   "rewardedAdUnitId"},
        AdsBadCase{"UnitShortPublisher", "rewardedAdUnitId = \"ca-app-pub-481730592648173/6093714258\"",
                   "rewardedAdUnitId"},
        AdsBadCase{"UnitLongUnit", "rewardedAdUnitId = \"ca-app-pub-4817305926481733/60937142581\"",
                   "rewardedAdUnitId"},
        AdsBadCase{"UnitTilde", "rewardedAdUnitId = \"ca-app-pub-4817305926481733~6093714258\"",
                   "rewardedAdUnitId"},
        AdsBadCase{"UnitLetter", "rewardedAdUnitId = \"ca-app-pub-48173059264817x3/6093714258\"",
                   "rewardedAdUnitId"},
        AdsBadCase{"UnitEmpty", "rewardedAdUnitId = \"\"", "rewardedAdUnitId"},
        AdsBadCase{"DeviceLowerCase", "requestSettingsTestDevice = \"5e2b9c41a07d4f8e93c6b1d25a8f0e47\"",
                   "requestSettingsTestDevice"},
        AdsBadCase{"DeviceShort", "adRequestTestDevice = \"A3F08C5D2E9B47C1B6D4E0F2937A5C1\"",
                   "adRequestTestDevice"},
        AdsBadCase{"DeviceNotHex", "adRequestTestDevice = \"G3F08C5D2E9B47C1B6D4E0F2937A5C18\"",
                   "adRequestTestDevice"},
        AdsBadCase{"KeywordEmpty", "keyword = \"\"", "keyword"},
        AdsBadCase{"UnknownKey", "rewardedUnitId = \"ca-app-pub-4817305926481733/6093714258\"",
                   "rewardedUnitId"}),
    CaseName());

// The device id here is 32 lower-case hex digits and is taken for adRequestTestDevice, while
// DeviceLowerCase above shows requestSettingsTestDevice refusing lower case. The two keys have
// different rules, so one check cannot serve both.
TEST(ServicesConfig, AdValuesAreTakenAndTheShippedOnesHoldTheirForms) {
    ServicesConfig cfg;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseServicesConfig("[Ads]\nrewardedAdUnitId = \"ca-app-pub-0000000000000001/0000000002\"\n"
                                    "adRequestTestDevice = \"a3f08c5d2e9b47c1b6d4e0f2937a5c18\"\n"
                                    "[DesktopAds]\nvideoSeconds = 0\nfillRate = 0.25\n",
                                    "services.toml", cfg, errors))
        << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(cfg.ads.rewardedAdUnitId, "ca-app-pub-0000000000000001/0000000002");
    // Zero is a valid length, the lower edge of what is accepted.
    EXPECT_EQ(cfg.desktopAds.videoSeconds, 0);
    // 0.25 is exact in binary, so plain equality holds whatever precision it was parsed in.
    EXPECT_EQ(cfg.desktopAds.fillRate, 0.25f);

    SceneConfig shipped;
    ASSERT_TRUE(LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", shipped, errors));
    EXPECT_TRUE(IsAdUnitId(shipped.services.ads.rewardedAdUnitId));
    // The sample unit has the same form as a real one, so IsAdUnitId cannot tell them apart.
    EXPECT_TRUE(IsAdUnitId("ca-app-pub-3940256099942544/5224354917")) << "the network's sample unit";
    // The test mode switch sits in the scene's own ads settings, apart from services.ads, and must
    // be off in the shipped config.
    EXPECT_FALSE(shipped.ads.IsTestMode);
}

// The accepting side of the bad cases: plain http is allowed as well as https, and a name in the
// id may hold an underscore or a digit as long as the digit is not first, so "snake_game2" passes
// where "1quillaby" does not.
TEST(ServicesConfig, GoodValuesAreTaken) {
    ServicesConfig cfg;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseServicesConfig("[Store]\nstorePagePrefix = \"http://shop.test/store/apps/details?id=\"\n"
                                    "bundleId = \"org.example.snake_game2\"\n",
                                    "services.toml", cfg, errors))
        << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(cfg.StorePageUrl(), "http://shop.test/store/apps/details?id=org.example.snake_game2");
}

} // namespace
