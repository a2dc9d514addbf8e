/*
 * Ties each subscription token to its event through a handler record that both share. Subscribing
 * stores the record in the event's list and in the token, which refers to the list only weakly and
 * so may outlive the event. Raising calls the records that are still alive.
 */
#include "platform/engine/Event.h"

#include <algorithm>

namespace eng {

Subscription::Subscription(Subscription&& o) noexcept
    : _core(std::move(o._core)), _handler(std::move(o._handler)) {}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        Reset();
        _core = std::move(o._core);
        _handler = std::move(o._handler);
    }
    return *this;
}

void Subscription::Reset() {
    if (_handler) {
        // The flag reaches a raise already in progress, whose snapshot still holds this record
        // after the erase.
        _handler->alive = false;
        if (auto core = _core.lock()) std::erase(core->handlers, _handler);
    }
    _handler.reset();
    _core.reset();
}

bool Subscription::Active() const { return _handler && _handler->alive && !_core.expired(); }

Subscription Event::Subscribe(std::function<void()> handler) {
    auto h = std::make_shared<Subscription::Handler>();
    h->fn = std::move(handler);
    _core->handlers.push_back(h);
    return Subscription(_core, h);
}

void Event::Raise() {
    // Keep the core alive even if the event's owner is destroyed by a handler.
    auto core = _core;
    auto snapshot = core->handlers;
    for (auto& h : snapshot)
        if (h->alive && h->fn) h->fn();
}

} // namespace eng
