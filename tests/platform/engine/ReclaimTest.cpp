// A window loop defers handing memory back to a frame with room: the request is counted at once and
// carried out by ReclaimIfPending or by ending the deferral.
#include "platform/engine/Platform.h"

#include <gtest/gtest.h>

namespace {

using eng::Platform;

TEST(ReclaimTest, DeferredRequestsWaitForTheLoopAndEndingTheDeferralCarriesThemOut) {
    const int before = Platform::ReclaimCount();
    Platform::ReclaimMemory();
    EXPECT_FALSE(Platform::ReclaimPending()) << "not deferred: reclaimed at once";

    Platform::DeferReclaims(true);
    Platform::ReclaimMemory();
    Platform::ReclaimMemory();
    EXPECT_EQ(Platform::ReclaimCount(), before + 3);
    EXPECT_TRUE(Platform::ReclaimPending());
    Platform::ReclaimIfPending();
    EXPECT_FALSE(Platform::ReclaimPending());

    Platform::ReclaimMemory();
    Platform::DeferReclaims(false);
    EXPECT_FALSE(Platform::ReclaimPending());
    Platform::ReclaimMemory();
    EXPECT_FALSE(Platform::ReclaimPending());
}

} // namespace
