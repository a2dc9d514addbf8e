// The rating link's configuration: the shipped file loads, and a value that would open a wrong or
// dangerous address stops the game with the file, line and key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SceneConfig.h"
#include "app/ServicesConfig.h"

namespace {

// Loads the shipped config folder and parses small TOML texts, judging each result by the returned
// bool, the error list and the store page URL. The URL joins the page prefix and the bundle id, so
// a change to either value shows there. Rejected texts are rows of one table that run through a
// single parameterised test. Each test starts from its own config and an empty error list, with no
// engine or scene.
TEST(ServicesConfig, ShippedFileLoadsWithANeutralStorePage) {
    SceneConfig cfg;
    std::vector<std::string> errors;
    // On failure the message shows the first error; front() on an empty vector would be undefined,
    // hence the check for empty.
    ASSERT_TRUE(LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors))
        << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(cfg.services.StorePageUrl(),
              "https://store.example.com/store/apps/details?id=com.quillaby.game");
}

TEST(ServicesConfig, AMissingFileIsNamed) {
    ServicesConfig cfg;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadServicesConfig("/nonexistent-quillaby-dir", cfg, errors));
    // An ASSERT, because front() below needs an element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("services.toml"), std::string::npos) << errors.front();
}

struct BadCase {
    const char* name;
    const char* text;
    // Text the first error must contain; for UnknownKey it is the unaccepted spelling itself.
    const char* key;
};

class ServicesConfigBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(ServicesConfigBad, NamesFileLineAndKeyAndKeepsTheValues) {
    ServicesConfig cfg;
    // Taken before the parse, so the last check compares against the values the config had on its
    // own.
    const std::string url = cfg.StorePageUrl();
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseServicesConfig(GetParam().text, "services.toml", cfg, errors));
    ASSERT_FALSE(errors.empty());
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(errors.front().rfind("services.toml:", 0), 0u) << errors.front();
    EXPECT_NE(errors.front().find(GetParam().key), std::string::npos) << errors.front();
    EXPECT_EQ(cfg.StorePageUrl(), url) << "a bad file changes nothing";
}

// Each text sets a single key, so its error can't come from another one. UnknownKey differs from
// the real key only in the case of its last letter.
INSTANTIATE_TEST_SUITE_P(
    Values, ServicesConfigBad,
    ::testing::Values(BadCase{"NoStorePath",
                              "[Store]\nstorePagePrefix = \"https://store.example.com/app?id=\"\n",
                              "storePagePrefix"},
                      BadCase{"NotWeb", "[Store]\nstorePagePrefix = \"file:///store/apps/details?id=\"\n",
                              "storePagePrefix"},
                      BadCase{"NoHost", "[Store]\nstorePagePrefix = \"https:///store/apps/details?id=\"\n",
                              "storePagePrefix"},
                      BadCase{"Space",
                              "[Store]\nstorePagePrefix = \"https://a b.com/store/apps/details?id=\"\n",
                              "storePagePrefix"},
                      BadCase{"NotAString", "[Store]\nbundleId = 12\n", "bundleId"},
                      BadCase{"OneName", "[Store]\nbundleId = \"quillaby\"\n", "bundleId"},
                      BadCase{"EmptyName", "[Store]\nbundleId = \"com..quillaby\"\n", "bundleId"},
                      BadCase{"DigitFirst", "[Store]\nbundleId = \"com.1quillaby\"\n", "bundleId"},
                      BadCase{"QueryInId", "[Store]\nbundleId = \"com.quillaby&x=1\"\n", "bundleId"},
                      BadCase{"UnknownKey", "[Store]\nbundleID = \"com.quillaby.game\"\n", "bundleID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServicesConfig, GoodValuesAreTaken) {
    ServicesConfig cfg;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseServicesConfig("[Store]\nstorePagePrefix = \"http://shop.test/store/apps/details?id=\"\n"
                                    "bundleId = \"org.example.snake_game2\"\n",
                                    "services.toml", cfg, errors))
        << (errors.empty() ? "" : errors.front());
    // The id follows the prefix with nothing added between. Plain http, an underscore and a digit
    // after the first letter are all accepted.
    EXPECT_EQ(cfg.StorePageUrl(), "http://shop.test/store/apps/details?id=org.example.snake_game2");
}

} // namespace
