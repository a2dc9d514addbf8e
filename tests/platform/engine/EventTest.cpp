// Multicast events: order, token lifetime, and changes made by handlers while a raise runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "support/EngineFixture.h"

namespace {

// A behaviour that listens while it exists, the way the game's behaviours hold their tokens.
class Listener : public eng::Behaviour {
  public:
    Listener(eng::Event& event, std::vector<std::string>* out, const std::string& name) {
        token = event.Subscribe([out, name] { out->push_back(name); });
    }
    eng::Subscription token;
};

TEST(EventTest, HandlersRunInSubscriptionOrderAndTokensUnsubscribe) {
    eng::Event event;
    std::vector<std::string> got;
    auto a = event.Subscribe([&] { got.push_back("a"); });
    auto b = event.Subscribe([&] { got.push_back("b"); });
    auto c = event.Subscribe([&] { got.push_back("c"); });
    EXPECT_EQ(event.SubscriberCount(), 3u);
    event.Raise();
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));

    got.clear();
    b.Reset();
    EXPECT_FALSE(b.Active());
    b.Reset(); // twice is harmless
    EXPECT_EQ(event.SubscriberCount(), 2u);
    {
        auto scoped = event.Subscribe([&] { got.push_back("scoped"); });
        EXPECT_EQ(event.SubscriberCount(), 3u);
        event.Raise();
    }
    EXPECT_EQ(event.SubscriberCount(), 2u) << "a token going out of scope unsubscribes";
    event.Raise();
    EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "scoped", "a", "c"}));
}

TEST(EventTest, MovedTokensKeepOrDropTheirSubscription) {
    eng::Event event;
    std::vector<std::string> got;
    eng::Subscription held;
    {
        auto temp = event.Subscribe([&] { got.push_back("moved"); });
        held = std::move(temp); // the moved-from token going away must not unsubscribe
    }
    EXPECT_TRUE(held.Active());
    auto other = event.Subscribe([&] { got.push_back("replaced"); });
    EXPECT_EQ(event.SubscriberCount(), 2u);
    other = event.Subscribe([&] { got.push_back("new"); }); // assigning over a live token drops it
    EXPECT_EQ(event.SubscriberCount(), 2u);
    eng::Subscription constructed(std::move(other));
    event.Raise();
    EXPECT_EQ(got, (std::vector<std::string>{"moved", "new"}));
    EXPECT_FALSE(eng::Subscription().Active());
}

TEST(EventTest, HandlersMayChangeTheListDuringARaise) {
    eng::Event event;
    std::vector<std::string> got;
    eng::Subscription later, added, self;
    bool addOnce = true;
    auto first = event.Subscribe([&] {
        got.push_back("first");
        later.Reset(); // a later handler unsubscribed mid-raise is not called
        if (addOnce) {
            addOnce = false;
            added = event.Subscribe([&] { got.push_back("added"); });
        }
    });
    self = event.Subscribe([&] {
        got.push_back("self");
        self.Reset(); // unsubscribing yourself while running
    });
    later = event.Subscribe([&] { got.push_back("later"); });
    auto last = event.Subscribe([&] { got.push_back("last"); });

    event.Raise();
    EXPECT_EQ(got, (std::vector<std::string>{"first", "self", "last"})) << "added waits for the next raise";
    got.clear();
    event.Raise();
    EXPECT_EQ(got, (std::vector<std::string>{"first", "last", "added"}));
    EXPECT_EQ(event.SubscriberCount(), 3u);
}

TEST(EventTest, EventGoingFirstLeavesTokensHarmless) {
    std::vector<std::string> got;
    auto event = std::make_unique<eng::Event>();
    auto a = event->Subscribe([&] { got.push_back("a"); });
    auto b = event->Subscribe([&] { got.push_back("b"); });
    event.reset();
    EXPECT_FALSE(a.Active());
    a.Reset();
    eng::Subscription moved(std::move(b));
    EXPECT_FALSE(moved.Active());
    // b and moved go out of scope after the event: nothing to unsubscribe from.

    // An event destroyed by one of its own handlers finishes the raise on its snapshot.
    auto owned = std::make_unique<eng::Event>();
    auto killer = owned->Subscribe([&] {
        got.push_back("killer");
        owned.reset();
    });
    auto after = owned->Subscribe([&] { got.push_back("after"); });
    owned->Raise();
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{"killer", "after"}));
}

using EventSceneTest = EngineFixture;

TEST_F(EventSceneTest, HandlerDestroyingTheObjectThatHoldsALaterToken) {
    auto& scene = GetScene();
    eng::Event event;
    eng::GameObject* holder = scene.CreateObject("holder");
    eng::Ref<eng::GameObject> holderRef(holder);
    auto killer = event.Subscribe([&] {
        calls.push_back("killer");
        if (holderRef) scene.Destroy(holderRef.Get());
    });
    holder->AddComponent<Listener>(event, &calls, "held");
    auto tail = event.Subscribe([&] { calls.push_back("tail"); });
    Step();
    ASSERT_EQ(event.SubscriberCount(), 3u);

    // The destroy is deferred: the later handler's token and its memory still live this raise.
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"killer", "held", "tail"}));
    Step();
    EXPECT_FALSE(holderRef);
    EXPECT_EQ(event.SubscriberCount(), 2u) << "the destroyed behaviour's token unsubscribed";
    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"killer", "tail"}));
}

} // namespace
