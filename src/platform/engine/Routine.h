#pragma once
// Frame routines: C++20 coroutines started on a behaviour, which owns them.
//
//   eng::Routine Blink(int times) {          // parameters by value, never by reference
//       for (int i = 0; i < times; ++i) {
//           co_await eng::WaitSeconds(0.5f);  // scaled game time: frozen while the time scale is 0
//           co_await eng::NextFrame();        // resumes next frame whatever the time scale
//       }
//   }
//   RoutineHandle h = StartRoutine(Blink(3)); // runs at once up to its first wait
//
// A routine dies with its owner's object (hidden or destroyed) and never resumes on a dead owner.
// Do not write a capturing lambda as a routine, and keep temporaries with destructors out of
// co_await expressions (g++ 12 destroys them twice).
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/compat/Coroutine.h"

namespace eng {

class Behaviour;

class Routine {
  public:
    enum class Wait { None, NextFrame, Seconds };
    struct promise_type {
        Wait wait = Wait::None;
        double resumeAt = 0;  // scaled game time
        long suspendedAt = 0; // frame count when it last waited: it resumes in a later frame
        Routine get_return_object() {
            return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _h = o._h;
            o._h = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return bool(_h); }
    bool Done() const { return !_h || _h.done(); }
    // True when the routine may run now (its wait is over) at the given game time.
    bool Ready(double now) const;
    void Resume() {
        // A local copy: the routine may start others and move this object while it runs.
        Handle h = _h;
        if (h && !h.done()) h.resume();
    }

  private:
    void Reset() {
        if (_h) _h.destroy();
        _h = nullptr;
    }
    Handle _h = nullptr;
};

// co_await eng::WaitSeconds(s): resumes in the first frame whose game time is at least now + s.
struct WaitSeconds {
    // A constructor, not only an aggregate: clang 14 (the browser toolchain) cannot build an aggregate
    // from parentheses.
    constexpr WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await eng::NextFrame(): resumes in the next frame, also while the game is paused.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Names one started routine. Stopping it after it ended, or after its owner went, does nothing.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    bool IsRunning() const;
    void Stop();
    explicit operator bool() const { return _id != 0; }

  private:
    friend class RoutineScheduler;
    RoutineHandle(Ref<Behaviour> owner, uint64_t id) : _owner(owner), _id(id) {}
    Ref<Behaviour> _owner;
    uint64_t _id = 0;
};

// The routines of one behaviour. Resumed by the frame loop once per frame; a stop only flags the
// entry and the frame is destroyed after the resume loop, never while it runs.
class RoutineScheduler {
  public:
    RoutineHandle Start(Behaviour* owner, Routine routine);
    void Stop(uint64_t id);
    void StopAll();
    bool IsRunning(uint64_t id) const;
    void ResumeReady(double now);
    bool Empty() const { return _entries.empty(); }
    size_t Count() const { return _entries.size(); }

  private:
    struct Entry {
        uint64_t id;
        Routine routine;
        bool stopped = false;
    };
    void Sweep();
    std::vector<Entry> _entries;
    int _running = 0; // nesting depth of resumes in progress on this scheduler
    static uint64_t _nextId;
};

// The list of handles that game over stops.
using RoutineList = std::vector<RoutineHandle>;

} // namespace eng
