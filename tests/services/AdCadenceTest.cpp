// The ad cadence: what a loss at play count n leads to, for the default counts over a whole period
// of 6, and with either count at 1. Each case is played with the ad network ready (a video held)
// and before it is ready (none requested yet), which tells the ad step's offer from the direct one.
#include <string>

#include "services/AdFixture.h"

namespace {

enum class Path {
    Offer,    // the rewarded-continue offer
    AtOnce,   // the run ends at once, without the ad step
    AdStepEnd // the ad step ends the run (and drops the offer)
};

struct CadenceCase {
    int a, r, n;
    Path ready;    // the network has a video in hand
    Path notReady; // before the network is ready
};

std::string Name(const CadenceCase& c) {
    return "A" + std::to_string(c.a) + "R" + std::to_string(c.r) + "n" + std::to_string(c.n);
}
const char* NameOf(Path p) {
    switch (p) {
    case Path::Offer: return "offer";
    case Path::AtOnce: return "end at once";
    case Path::AdStepEnd: return "ad step ends";
    }
    return "";
}
void PrintTo(const CadenceCase& c, std::ostream* os) {
    *os << Name(c) << ": " << NameOf(c.ready) << " when ready, " << NameOf(c.notReady) << " before";
}

class AdCadenceTest : public AdFixture, public ::testing::WithParamInterface<CadenceCase> {
  protected:
    void Configure(SceneConfig& c) override {
        AdFixture::Configure(c);
        c.ads.showAdAfterGamePlayCount = GetParam().a;
        c.ads.showRewardedAdAfterGamePlayCount = GetParam().r;
    }
    Path Taken() {
        if (Offered()) return Path::Offer;
        EXPECT_TRUE(Over());
        return Gpm().canBeRewarded ? Path::AtOnce : Path::AdStepEnd;
    }
};

TEST_P(AdCadenceTest, ALossTakesItsPath) {
    const CadenceCase& c = GetParam();
    WaitForLoadedAd();
    LoseAt(c.n);
    EXPECT_EQ(Taken(), c.ready) << "with a video in hand";
}

TEST_P(AdCadenceTest, BeforeTheNetworkIsReadyTheAdStepEndsTheRun) {
    const CadenceCase& c = GetParam();
    Ads().rewardedAd.reset(); // as before the first request
    AdNetwork().settings.loadSeconds = 3600;
    LoseAt(c.n);
    EXPECT_EQ(Taken(), c.notReady) << "no video requested yet";
}

constexpr Path O = Path::Offer, E = Path::AtOnce, S = Path::AdStepEnd;

INSTANTIATE_TEST_SUITE_P(Counts, AdCadenceTest,
                         ::testing::Values(
                             // The default counts: the pattern of n mod 6.
                             CadenceCase{2, 3, 0, O, S}, CadenceCase{2, 3, 1, E, E},
                             CadenceCase{2, 3, 2, S, S}, CadenceCase{2, 3, 3, O, O},
                             CadenceCase{2, 3, 4, S, S}, CadenceCase{2, 3, 5, E, E},
                             CadenceCase{2, 3, 6, O, S},
                             // R = 1: every loss is offered, through the ad step on the counts A divides.
                             CadenceCase{2, 1, 0, O, S}, CadenceCase{2, 1, 1, O, O},
                             CadenceCase{2, 1, 2, O, S}, CadenceCase{2, 1, 3, O, O},
                             // A = 1: every loss passes the ad step.
                             CadenceCase{1, 3, 0, O, S}, CadenceCase{1, 3, 1, S, S},
                             CadenceCase{1, 3, 2, S, S}, CadenceCase{1, 3, 3, O, S},
                             CadenceCase{1, 3, 4, S, S}, CadenceCase{1, 3, 5, S, S}),
                         [](const auto& info) { return Name(info.param); });

} // namespace
