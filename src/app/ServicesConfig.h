#pragma once
// Implementer configuration that is not a designer setting, loaded from config/services.toml and
// validated like the scene's settings. The game does not start on a bad file.
#include <string>
#include <vector>

#include "platform/ads/DesktopAdSettings.h"
#include "platform/config/Schema.h"

// [Store]: the app's page in the app store, opened by the rating link.
struct StoreSettings {
    // A web address ending in "/store/apps/details?id="; the package id follows it.
    std::string storePagePrefix = "https://store.example.com/store/apps/details?id=";
    // The app's package id: dot-separated names of letters, digits and underscores.
    std::string bundleId = "com.quillaby.game";
    // In a browser the rating and share links are the game's own page: this http(s) address, or
    // when empty the address the page was opened at.
    std::string webPageAddress;
};
const eng::Schema<StoreSettings>& StoreSettingsSchema();

// [Ads]: the publisher's ad account and what every ad request carries.
struct AdUnitSettings {
    // The live rewarded ad unit: "ca-app-pub-" + 16 digits + "/" + 10 digits.
    std::string rewardedAdUnitId = "ca-app-pub-4817305926481733/6093714258";
    // The test device of the request settings: 32 upper-case hexadecimal digits.
    std::string requestSettingsTestDevice = "5E2B9C41A07D4F8E93C6B1D25A8F0E47";
    // The second test device of every ad request: 32 hexadecimal digits.
    std::string adRequestTestDevice = "A3F08C5D2E9B47C1B6D4E0F2937A5C18";
    // The one keyword of every ad request.
    std::string keyword = "game";
};
const eng::Schema<AdUnitSettings>& AdUnitSettingsSchema();

// [DesktopAds]: the desktop stand-in for the ad network (timings in seconds, rates in [0, 1]).
const eng::Schema<eng::DesktopAdSettings>& DesktopAdSettingsSchema();

// The ad network's form of an ad unit id.
bool IsAdUnitId(const std::string& s);

// [GameServices]: ids issued by the game-services console.
struct GameServicesSettings {
    // The best-score leaderboard: a short opaque id (letters, digits, '_' and '-').
    std::string leaderboardId = "CgkIquillabyEAIQAQ";
    // The online leaderboard's server, "http://HOST:PORT"; empty keeps the scores on this device.
    std::string serverUrl;
};
// "http://HOST" with an optional ":PORT" (1 to 65535), or empty.
bool IsServerUrl(const std::string& s);
const eng::Schema<GameServicesSettings>& GameServicesSettingsSchema();

struct ServicesConfig {
    StoreSettings store;
    AdUnitSettings ads;
    eng::DesktopAdSettings desktopAds;
    GameServicesSettings gameServices;

    // The rating link: the store page of this app.
    std::string StorePageUrl() const { return store.storePagePrefix + store.bundleId; }
    // What the rating and share links are made of (prefix + id): the store page, or in a browser
    // (pageAddress not empty) the game's own page, with no id.
    struct Link {
        std::string prefix, id;
    };
    Link RatingLink(const std::string& pageAddress) const;
};

// Loads <dir>/services.toml into out. False with one line per problem in errors.
bool LoadServicesConfig(const std::string& dir, ServicesConfig& out, std::vector<std::string>& errors);
// The same from text (tests).
bool ParseServicesConfig(const std::string& text, const std::string& name, ServicesConfig& out,
                         std::vector<std::string>& errors);
