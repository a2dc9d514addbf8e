/*
 * Turns SVG text into pixels on one background thread, between two queues guarded by one mutex.
 * Request appends a job and wakes the thread, Run rasterises it with the lock released, and
 * TakeDone hands the finished surfaces to the caller, who then owns them. On destruction the
 * queued jobs are dropped and surfaces nobody took are freed.
 */
#include "platform/render/SvgWorker.h"

#include <SDL.h>

#include <utility>

#include "platform/engine/Platform.h"

namespace eng {

SvgWorker::SvgWorker(Rasterise rasterise) : _rasterise(std::move(rasterise)) {
    if (Platform::HasThreads())
        _thread = std::thread([this] {
            Run();
            SDL_TLSCleanup(); // a picture that failed left SDL's error text in this thread
        });
}

SvgWorker::~SvgWorker() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    // After the join no other thread can touch _done, so the loop below reads it without the lock.
    if (_thread.joinable()) _thread.join();
    for (Done& d : _done)
        if (d.surface) SDL_FreeSurface(d.surface);
}

bool SvgWorker::Request(std::uint64_t id, std::string svg, int w, int h) {
    if (!Running()) return false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _jobs.push_back({id, std::move(svg), w, h});
    }
    _wake.notify_one();
    return true;
}

std::vector<SvgWorker::Done> SvgWorker::TakeDone() {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::exchange(_done, {});
}

void SvgWorker::Run() {
    Platform::IdleThisThread(); // pictures ahead never delay a frame
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Not under the lock, so Request and TakeDone need not wait for a picture being
        // rasterised.
        SDL_Surface* made = _rasterise(job.svg, job.w, job.h);
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop) {
            if (made) SDL_FreeSurface(made);
            return;
        }
        _done.push_back({job.id, made});
    }
}

} // namespace eng
