#pragma once
// A listener list for control events (clicks, value changes, drags). Unlike eng::Event it needs no
// subscription token: page builders add listeners once and the list lives as long as the control.
// A listener added with an owner is skipped (and dropped) once that owner is destroyed, so a
// behaviour can listen without unsubscribing. Invoke walks a snapshot: listeners may add, clear,
// hide or destroy controls while it runs.
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"

namespace eng {

template <class... Args> class UIEvent {
  public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) {
        if (listener) _entries.push_back({std::move(listener), {}, false});
    }
    void AddListener(Object* owner, Listener listener) {
        if (listener) _entries.push_back({std::move(listener), Ref<Object>(owner), owner != nullptr});
    }

    void Invoke(Args... args) {
        std::erase_if(_entries, [](const Entry& e) { return e.owned && !e.owner; });
        const std::vector<Entry> snapshot = _entries;
        for (const Entry& e : snapshot)
            if (!e.owned || e.owner) e.listener(args...);
    }

  private:
    struct Entry {
        Listener listener;
        Ref<Object> owner;
        bool owned;
    };
    std::vector<Entry> _entries;
};

} // namespace eng
