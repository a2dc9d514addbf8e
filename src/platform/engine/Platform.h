#pragma once
// Small platform requests of the game.
#include <string>

namespace eng {

class Platform {
  public:
    // Opens a web address in the system's browser (in the browser: a new tab); headless runs only log
    // it.
    static void OpenURL(const std::string& url);
    static const std::string& LastOpenedURL();
    // In a browser, the address the page was opened at (no query or fragment); empty elsewhere.
    static std::string PageAddress();
    // Hands freed heap memory back to the system (the end of a run absorbs the pause).
    static void ReclaimMemory();
    // While deferred, ReclaimMemory only notes the request and ReclaimIfPending hands the memory
    // back: a window loop does it on a frame with room to spare rather than on the busy frame that
    // ends a run. Ending the deferral reclaims what is pending.
    static void DeferReclaims(bool defer);
    static void ReclaimIfPending();
    static bool ReclaimPending();
    static int ReclaimCount();
    static void SetHeadless(bool headless);
    // False where work must stay on the main thread (a browser page without worker threads).
    static bool HasThreads();
    // Puts the calling worker thread below the main thread (Linux; elsewhere nothing), so on a busy
    // machine the frames come first and the work in the background waits.
    static void LowerThisThreadsPriority();
    // Runs the calling worker thread only when its core has nothing else to do (Linux's SCHED_IDLE;
    // lowered as above where that is refused): a frame that wakes takes the core back at once, where
    // a lowered priority still lets the worker finish its time slice (4 ms) first when both share a
    // core. For work that only saves time later and may wait for as long as the machine is busy.
    static void IdleThisThread();
    // True in a browser page (the WebAssembly build).
    static bool InBrowser();
};

} // namespace eng
