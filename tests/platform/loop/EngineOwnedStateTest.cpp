// The settings store and the device's services are the engine's: the accessors game code calls
// reach them through the live engine, and find none once it is gone.
#include "platform/gameservices/GameServices.h"
#include "platform/loop/Engine.h"
#include "platform/notify/LocalNotifications.h"
#include "platform/services/PlatformServices.h"
#include "platform/share/ShareSheet.h"
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using eng::SettingsStore;

// Builds an engine with no window and no rendering. A failed Init is reported by EXPECT, since
// ASSERT cannot be used in a function that returns a value, so the caller still gets the engine
// and runs on.
std::unique_ptr<eng::Engine> StartedEngine() {
    eng::EngineConfig config;
    config.headless = true;
    config.render = false;
    auto engine = std::make_unique<eng::Engine>(config);
    std::string error;
    EXPECT_TRUE(engine->Init(error)) << error;
    return engine;
}

TEST(EngineOwnedStateTest, TheServicesAreTheEnginesWhileItLives) {
    // Checked before the engine exists, so the pointers compared below cannot be left over from an
    // earlier test in the same process.
    EXPECT_EQ(eng::PlatformServices::Current(), nullptr);
    EXPECT_EQ(SettingsStore::Current(), nullptr);
    auto engine = StartedEngine();
    eng::PlatformServices* services = engine->Services();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(eng::PlatformServices::Current(), services);
    EXPECT_EQ(SettingsStore::Current(), &engine->Store());
    EXPECT_EQ(eng::GameServices::Installed(), &services->gameServices);
    // Starting the engine installs its game services but leaves none active; that takes the
    // separate Activate call.
    EXPECT_EQ(eng::GameServices::Active(), nullptr);
    eng::GameServices::Activate(eng::GameServices::Installed());
    EXPECT_EQ(eng::GameServices::Active(), &services->gameServices);
    EXPECT_EQ(eng::LocalNotifications::Current(), &services->notifications);
    EXPECT_EQ(eng::ShareSheet::Current(), &services->shareSheet);

    // From here on services dangles, so the checks compare with null and never read through it.
    engine.reset();
    EXPECT_EQ(eng::PlatformServices::Current(), nullptr);
    EXPECT_EQ(SettingsStore::Current(), nullptr);
    EXPECT_EQ(eng::GameServices::Installed(), nullptr);
    EXPECT_EQ(eng::GameServices::Active(), nullptr);
    EXPECT_EQ(eng::LocalNotifications::Current(), nullptr);
    EXPECT_EQ(eng::ShareSheet::Current(), nullptr);
    // Nothing to set without an engine: a later one starts clean.
    eng::GameServices::Activate(nullptr);
    // This store is alive when it is offered, so the null that follows comes from there being no
    // engine, not from a dead store.
    auto store = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store.get());
    EXPECT_EQ(SettingsStore::Current(), nullptr);
}

TEST(EngineOwnedStateTest, AnotherStoreStandsInUntilItIsDestroyed) {
    auto engine = StartedEngine();
    auto store = SettingsStore::OpenInMemory();
    auto other = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store.get());
    EXPECT_EQ(SettingsStore::Current(), store.get());
    other.reset();
    EXPECT_EQ(SettingsStore::Current(), store.get());
    // Destroying the current store leaves none: the engine's own does not come back by itself and
    // has to be set again.
    store.reset();
    EXPECT_EQ(SettingsStore::Current(), nullptr);
    SettingsStore::SetCurrent(&engine->Store());
    EXPECT_EQ(SettingsStore::Current(), &engine->Store());
}

} // namespace
