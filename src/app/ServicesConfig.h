#pragma once
// Implementer configuration that is not a designer setting, loaded from config/services.toml and
// validated like the scene's settings. The game does not start on a bad file.
#include <string>
#include <vector>

#include "platform/config/Schema.h"

// [Store]: the app's page in the app store, opened by the rating link.
struct StoreSettings {
    // A web address ending in "/store/apps/details?id="; the package id follows it.
    std::string storePagePrefix = "https://store.example.com/store/apps/details?id=";
    // The app's package id: dot-separated names of letters, digits and underscores.
    std::string bundleId = "com.quillaby.game";
};
const eng::Schema<StoreSettings>& StoreSettingsSchema();

struct ServicesConfig {
    StoreSettings store;

    // The rating link: the store page of this app.
    std::string StorePageUrl() const { return store.storePagePrefix + store.bundleId; }
};

// Loads <dir>/services.toml into out. False with one line per problem in errors.
bool LoadServicesConfig(const std::string& dir, ServicesConfig& out, std::vector<std::string>& errors);
// The same from text (tests).
bool ParseServicesConfig(const std::string& text, const std::string& name, ServicesConfig& out,
                         std::vector<std::string>& errors);
