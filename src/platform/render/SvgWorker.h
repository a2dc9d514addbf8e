#pragma once
// Rasterises SVG pictures on one background thread, for pictures that will be wanted soon (the
// images of a page not yet shown): the frame that shows them then finds them made instead of
// spending tens of milliseconds on them. The worker only makes pixels; textures are made from them
// on the renderer's thread. Without threads (the browser build) nothing is started and every
// request is refused.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace eng {

class SvgWorker {
  public:
    // Makes the pixels of `svg` at w x h, or null; called on the worker thread.
    using Rasterise = std::function<SDL_Surface*(const std::string& svg, int w, int h)>;
    struct Done {
        std::uint64_t id;
        SDL_Surface* surface; // owned by the taker; null when the picture could not be made
    };

    explicit SvgWorker(Rasterise rasterise);
    // Waits for the picture in hand, drops the rest and frees what was not taken.
    ~SvgWorker();
    SvgWorker(const SvgWorker&) = delete;
    SvgWorker& operator=(const SvgWorker&) = delete;

    bool Running() const { return _thread.joinable(); }
    // Queues a picture; false when no worker runs.
    bool Request(std::uint64_t id, std::string svg, int w, int h);
    // The pictures finished since the last call, oldest first.
    std::vector<Done> TakeDone();

  private:
    struct Job {
        std::uint64_t id;
        std::string svg;
        int w, h;
    };
    void Run();

    Rasterise _rasterise;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<Done> _done;
    bool _stop = false;
    std::thread _thread;
};

} // namespace eng
