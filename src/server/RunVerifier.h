#pragma once
// Decides whether a submitted run is ranked. The server stores every run as it arrives; a verifier
// that answers at once (Immediate) is asked on the request path and its verdict is stored with the
// run in the same transaction. Any other is asked by the VerifyQueue's workers, off the request path:
// the run waits as "pending" and is then "ranked" or "refused" with the verifier's reason.
//
// A verifier that proves what was played names the play (Play): the store keeps it for each run the
// queue ranks, and a run whose play another run holds is refused, across restarts and processes.
#include "server/Store.h"

#include <memory>
#include <string>

namespace srv {

struct Verdict {
    bool ranked = true;
    std::string reason; // why not, when refused
};

class RunVerifier {
  public:
    virtual ~RunVerifier() = default;
    // True when Verify is cheap enough to run on a request thread.
    virtual bool Immediate() const = 0;
    // Called from any thread, several at once with several workers. A thrown exception leaves the
    // run pending, to be tried again.
    virtual Verdict Verify(const RunRecord& run) = 0;
    // What the run played, the same for the same play sent under another header; empty when the
    // verifier cannot tell (each run is then its own). Cheap: asked before Verify.
    virtual std::string Play(const RunRecord&) const { return {}; }
};

// Ranks every run as sent.
class AcceptingVerifier final : public RunVerifier {
  public:
    bool Immediate() const override { return true; }
    Verdict Verify(const RunRecord&) override { return {}; }
};

} // namespace srv
