#pragma once
// A parameterless multicast event. Handlers run in the order they subscribed. A subscription is a
// token that unsubscribes when destroyed, so a behaviour holding its tokens unsubscribes when it goes.
// A raise walks a snapshot: handlers may subscribe, unsubscribe or destroy objects while it runs;
// a handler unsubscribed during the raise is not called afterwards, one subscribed during it waits
// for the next raise.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Event;

class Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept;
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset(); // unsubscribes now
    bool Active() const;

  private:
    friend class Event;
    struct Handler {
        std::function<void()> fn;
        bool alive = true;
    };
    struct Core {
        std::vector<std::shared_ptr<Handler>> handlers;
    };
    Subscription(std::weak_ptr<Core> core, std::shared_ptr<Handler> handler)
        : _core(std::move(core)), _handler(std::move(handler)) {}
    std::weak_ptr<Core> _core;
    std::shared_ptr<Handler> _handler;
};

class Event {
  public:
    Event() : _core(std::make_shared<Subscription::Core>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(std::function<void()> handler);
    void Raise();
    size_t SubscriberCount() const { return _core->handlers.size(); }

  private:
    std::shared_ptr<Subscription::Core> _core;
};

} // namespace eng
