// A session's recording leaves out the fingers put down on the services' pages: a replay has no such
// page, so a tap on the sign-in page's arrow would otherwise press the menu's carousel arrow under it.
#include <string>

#include "app/Replay.h"
#include "platform/input/Input.h"
#include "services/ServicesFixture.h"

namespace {

class RecordingServicesTest : public ServicesFixture {
  protected:
    // Steps one frame and records its input, as the program's session does.
    void Frame(ReplayWriter& w) {
        Step(1);
        w.Frame();
    }
    void TapRecorded(ReplayWriter& w, eng::Vec2 at) {
        eng::Input::SetFinger(7, true, at);
        Frame(w);
        eng::Input::SetFinger(7, false, at);
        Frame(w);
    }
    // A new player's start, on the sign-in page, with the recording open.
    void StartOnSignIn() {
        Relaunch(now + 60, true);
        ASSERT_TRUE(Screens().SignInShown());
        w.OpenInMemory({1, "digest", 540, 960, {}, {}, {}, {}});
    }
    eng::Vec2 CentreOfControl(const std::string& name) {
        eng::GameObject* g = FindIn(ServicesCanvas(), name);
        EXPECT_NE(g, nullptr) << name;
        return g ? CentreOf(g) : eng::Vec2{};
    }
    static std::string Frames(const std::string& text) {
        const size_t from = text.find("frames\n") + 7;
        return text.substr(from, text.find("\nend ") - from);
    }
    ReplayWriter w;
};

TEST_F(RecordingServicesTest, TapsOnAServicesPageAreNotRecordedAndTheMenusAre) {
    ASSERT_NO_FATAL_FAILURE(StartOnSignIn());
    TapRecorded(w, CentreOfControl("NextNameButton"));
    EXPECT_EQ(Frames(w.Snapshot({})).find("7:"), std::string::npos) << Frames(w.Snapshot({}));

    TapRecorded(w, CentreOfControl("SignInButton"));
    Frame(w);
    ASSERT_FALSE(Screens().SignInShown());
    EXPECT_EQ(Frames(w.Snapshot({})).find("7:"), std::string::npos) << "the page's taps are the page's";

    // With the page gone, a tap on the menu is the game's.
    TapRecorded(w, {270, 300});
    const std::string frames = Frames(w.Snapshot({}));
    EXPECT_NE(frames.find("7:B:@270,@300"), std::string::npos) << frames;
    EXPECT_NE(frames.find("7:E:=,="), std::string::npos) << frames;
}

// A tap that goes down and up between two frames (a slow frame in a browser) is reported once, as
// ended, and may close the page it pressed: it is still the page's, though the page is gone when the
// recording reads the frame.
TEST_F(RecordingServicesTest, AOneFrameTapThatClosesThePageIsThePages) {
    ASSERT_NO_FATAL_FAILURE(StartOnSignIn());
    const eng::Vec2 at = CentreOfControl("SignInButton");
    eng::Input::SetFinger(7, true, at);
    eng::Input::SetFinger(7, false, at);
    Frame(w);
    Frame(w);
    ASSERT_FALSE(Screens().SignInShown()) << "the tap signed in";
    EXPECT_EQ(Frames(w.Snapshot({})).find("7:"), std::string::npos) << Frames(w.Snapshot({}));
}

} // namespace
