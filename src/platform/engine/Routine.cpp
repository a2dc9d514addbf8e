/*
 * Steps a behaviour's coroutines from wait to wait. Awaiting writes the kind of wait and the
 * current frame into the promise, and Ready tests them when ResumeReady makes its pass. A running
 * routine may start or stop others on the same scheduler, so while _running is above zero entries
 * are only flagged or appended. Sweep removes them once the outermost call has finished.
 */
#include "platform/engine/Routine.h"

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace eng {

// Shared by all schedulers, so ids do not repeat between behaviours; starting at 1 leaves 0 for
// the empty handle.
uint64_t RoutineScheduler::_nextId = 1;

void Routine::promise_type::unhandled_exception() {
    // The game never throws on purpose; a stray exception ends this routine only.
    try {
        // Rethrowing the exception in flight is how its type is recovered. Returning normally then
        // takes the coroutine to its final suspend, so Done becomes true and Sweep drops it.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

bool Routine::Ready(double now) const {
    if (Done()) return false;
    const auto& p = _h.promise();
    // A routine that waited during this frame (started in Update, say) goes on in the next one.
    if (p.wait != Wait::None && Time::FrameCount() <= p.suspendedAt) return false;
    switch (p.wait) {
    case Wait::None:
    case Wait::NextFrame: return true;
    case Wait::Seconds: return now >= p.resumeAt;
    }
    return true;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::Seconds;
    // Waiting 0.5 at time 10.0 stores 10.5, so frames at 10.4 and 10.6 resume it in the second. A
    // wait of 0 still lasts until the next frame, because of suspendedAt.
    h.promise().resumeAt = Time::Now() + double(seconds);
    h.promise().suspendedAt = Time::FrameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::NextFrame;
    h.promise().suspendedAt = Time::FrameCount();
}

bool RoutineHandle::IsRunning() const {
    Behaviour* b = _owner.Get();
    return b && b->Routines().IsRunning(_id);
}

void RoutineHandle::Stop() {
    if (Behaviour* b = _owner.Get()) b->Routines().Stop(_id);
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
    if (!routine.Valid()) return {};
    const uint64_t id = _nextId++;
    _entries.push_back({id, std::move(routine), false});
    // The first step runs at once, up to the first wait.
    ++_running;
    for (auto& e : _entries) {
        if (e.id == id) {
            e.routine.Resume();
            // Leaves at once because the routine may have started another, and growing _entries
            // would make e dangle.
            break;
        }
    }
    --_running;
    RoutineHandle handle(Ref<Behaviour>(owner), id);
    // A nested start leaves the sweep to the outer call. A routine that ended in its first step is
    // removed here, and its handle reports not running.
    if (_running == 0) Sweep();
    return handle;
}

void RoutineScheduler::Stop(uint64_t id) {
    for (auto& e : _entries)
        if (e.id == id) e.stopped = true;
    if (_running == 0) Sweep();
}

void RoutineScheduler::StopAll() {
    for (auto& e : _entries) e.stopped = true;
    if (_running == 0) Sweep();
}

bool RoutineScheduler::IsRunning(uint64_t id) const {
    for (const auto& e : _entries)
        if (e.id == id) return !e.stopped && !e.routine.Done();
    return false;
}

void RoutineScheduler::ResumeReady(double now) {
    ++_running;
    // Only routines that existed before this pass: one started now already ran its first step.
    const size_t count = _entries.size();
    // Ids stay valid when a resumed routine appends to _entries and the vector reallocates;
    // references would not.
    std::vector<uint64_t> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i) ids.push_back(_entries[i].id);
    for (uint64_t id : ids) {
        for (size_t i = 0; i < _entries.size(); ++i) {
            if (_entries[i].id != id) continue;
            // The flag is read just before resuming, so a routine stopped by an earlier one in
            // this pass does not run again.
            if (!_entries[i].stopped && _entries[i].routine.Ready(now)) _entries[i].routine.Resume();
            break;
        }
    }
    --_running;
    if (_running == 0) Sweep();
}

void RoutineScheduler::Sweep() {
    // Erasing an entry destroys its coroutine frame, which must not happen while that routine is
    // executing; hence the depth check in each caller.
    std::erase_if(_entries, [](const Entry& e) { return e.stopped || e.routine.Done(); });
}

} // namespace eng
