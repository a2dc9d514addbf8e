// Fuzzes run recordings as a leaderboard receives them: arbitrary bytes are parsed and, when they
// read as a recording of the shipped config, replayed. Nothing may crash or hang, and every refusal
// is one printable line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ReplayVerifier.h"
#include "platform/engine/Log.h"

namespace {
const ReplayVerifier& Verifier() {
    static const ReplayVerifier verifier = [] {
        eng::Log::SetStderrEnabled(false);
        ReplayVerifier v;
        std::string error;
        if (!v.Load(std::string(QUILLABY_SOURCE_DIR) + "/config", error)) std::abort();
        // Short replays keep the fuzzer fast; the limits themselves are the same code.
        v.limits.maxFrames = 6000;
        v.limits.maxWallSeconds = 5;
        return v;
    }();
    return verifier;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RunVerdict v = Verifier().Verify(text);
    if (!v.verified && v.reason.empty()) std::abort(); // refused without a word
    for (char c : v.reason)
        if (c < 0x20 || c > 0x7e) std::abort();
    (void)PlayDigest(text);
    return 0;
}
