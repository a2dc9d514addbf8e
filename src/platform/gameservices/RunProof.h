#pragma once
// What a game-services client that ranks only proven runs (the online one) asks of the program: each
// reported run's recording, handed over after the frame in which the run ended. A client that
// proves nothing does not implement it.
#include <cstdint>
#include <string>

namespace eng {

class RunProofClient {
  public:
    virtual ~RunProofClient() = default;
    // The recording that proves the run last reported (the session's, up to that run's end) and the
    // score it replays to.
    virtual void AttachRecording(const std::string& recording, int64_t score) = 0;
};

} // namespace eng
