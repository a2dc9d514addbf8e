#pragma once
// Every live component of one engine type, in creation order (drawers, colliders, sources...).
// Components add themselves when constructed and leave when deleted.
#include <algorithm>
#include <vector>

namespace eng {

template <class T> class ComponentList {
  public:
    static std::vector<T*>& All() {
        static std::vector<T*> items;
        return items;
    }
    static void Add(T* item) { All().push_back(item); }
    static void Remove(T* item) {
        auto& v = All();
        auto it = std::find(v.begin(), v.end(), item);
        if (it != v.end()) v.erase(it);
    }
};

} // namespace eng
