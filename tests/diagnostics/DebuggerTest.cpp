// The log console on a real headless engine and the real log: what it captures, what it would
// list, the one listener slot; and, drawn through the GUI layer into an offscreen renderer, that
// the window appears where it should, in the severity colours, and can be dragged and cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/Debugger.h"
#include "platform/debug/ImGuiLayer.h"
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"

namespace {

constexpr eng::Color kWhite{1, 1, 1, 1};
constexpr eng::Color kRed{1, 0, 0, 1};
constexpr eng::Color kYellow{1, 1, 0, 1};

// The text of the lines the console would show now, without their colours; the collapse switch
// applies.
std::vector<std::string> Messages(const Debugger& d) {
    std::vector<std::string> out;
    for (auto& [message, color] : d.VisibleLines()) out.push_back(message);
    return out;
}

// Runs each test on a fresh engine with no window or sound and one Debugger in its scene. The log
// and the GUI layer are static and outlive the engine, so TearDown has to put them back for the
// next test.
class DebuggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetStderrEnabled(false);
        eng::EngineConfig config;
        config.headless = true;
        config.render = renderFrames;
        config.openAudio = false;
        config.width = width;
        config.height = height;
        engine = std::make_unique<eng::Engine>(config);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        if (renderFrames) {
            // Attaching needs the renderer that Init creates, so it comes after Init and only when
            // frames are rendered.
            ASSERT_TRUE(eng::ImGuiLayer::Attach(*engine));
        }
        consoleObject = engine->GetScene().CreateObject("Debugger");
        console = consoleObject->AddComponent<Debugger>();
        // One frame passes before the test body, so the console is already running when the test
        // logs or presses a key.
        Step();
    }

    void TearDown() override {
        // Moves the pointer far away with the button up, so a press left by one test cannot click
        // in the next.
        eng::ImGuiLayer::InjectMouse({-10000, -10000}, false);
        engine.reset();
        // Some tests install a listener that captures their local variables; it must not stay in
        // the log once those are gone.
        eng::Log::SetListener({});
        eng::Log::SetStderrEnabled(true);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Step(1.0f / 60.0f);
    }
    // One frame with the key pressed in it, then released.
    void PressKey(eng::Key key) {
        // The key goes down before the frame so that this frame sees the press. The release is
        // seen only by the next frame that runs.
        eng::Input::SetKey(key, true);
        Step();
        eng::Input::SetKey(key, false);
    }

    // Read by SetUp, so a derived fixture has to change this and the size before it calls the base
    // SetUp.
    bool renderFrames = false;
    int width = 400, height = 700;
    std::unique_ptr<eng::Engine> engine;
    // This object and the console belong to the scene, so both pointers are dead once the engine
    // is reset.
    eng::GameObject* consoleObject = nullptr;
    Debugger* console = nullptr;
};

TEST_F(DebuggerTest, TheToggleKeyShowsAndHidesAndMessagesLoggedWhileHiddenAreListed) {
    EXPECT_FALSE(console->show) << "the window starts hidden";
    eng::Log::Info("logged while hidden");
    eng::Log::Warning("also while hidden");

    PressKey(eng::Key::Backquote);
    EXPECT_TRUE(console->show);
    // Capturing does not depend on the window being shown, so messages from before it was opened
    // are there.
    EXPECT_EQ(Messages(*console), (std::vector<std::string>{"logged while hidden", "also while hidden"}));

    Step(3); // the key released: no more toggles
    EXPECT_TRUE(console->show);
    eng::Input::SetKey(eng::Key::Backquote, true);
    Step(5); // held for several frames: one toggle only
    eng::Input::SetKey(eng::Key::Backquote, false);
    EXPECT_FALSE(console->show);

    // The button handler flips the same flag as the key and needs no frame to pass.
    console->OnDebugBtnClicked();
    EXPECT_TRUE(console->show);
    console->OnDebugBtnClicked();
    EXPECT_FALSE(console->show);

    // The key can be changed while the game runs, and the old one stops working at once.
    console->toggleKey = eng::Key::P;
    PressKey(eng::Key::Backquote);
    EXPECT_FALSE(console->show) << "only the chosen key toggles";
    PressKey(eng::Key::P);
    EXPECT_TRUE(console->show);
}

TEST_F(DebuggerTest, CollapseHidesOnlyARecordThatRepeatsTheOneJustBefore) {
    struct Case {
        const char* name;
        std::vector<std::string> logged;
        std::vector<std::string> collapsed;
    };
    const std::vector<Case> cases = {
        {"ten identical", std::vector<std::string>(10, "same"), {"same"}},
        {"A B A", {"A", "B", "A"}, {"A", "B", "A"}},
        {"runs", {"A", "A", "B", "B", "B", "A", "A"}, {"A", "B", "A"}},
        {"case differs", {"a", "A", "a"}, {"a", "A", "a"}},
        {"empty messages", {"", "", "x", ""}, {"", "x", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one console, so each has to start from an empty list.
        console->ClearLog();
        for (auto& m : c.logged) eng::Log::Info(m);
        console->collapse = true;
        EXPECT_EQ(Messages(*console), c.collapsed);
        // Switching collapse off brings every record back, since it filters only what is shown and
        // leaves logs whole.
        console->collapse = false;
        EXPECT_EQ(Messages(*console), c.logged) << "collapsing removes nothing";
        EXPECT_EQ(console->logs.size(), c.logged.size());
    }
}

TEST_F(DebuggerTest, TheListKeepsTheLatestMessagesUpToItsBoundAndCollapseStillHolds) {
    const size_t extra = 25;
    for (size_t i = 0; i < Debugger::maxLogs + extra; ++i) eng::Log::Info("line " + std::to_string(i));
    ASSERT_EQ(console->logs.size(), Debugger::maxLogs) << "a long session does not grow the list";
    EXPECT_EQ(console->logs.front().message, "line " + std::to_string(extra)) << "the oldest went first";
    EXPECT_EQ(console->logs.back().message, "line " + std::to_string(Debugger::maxLogs + extra - 1));

    // A run of repeats that the trim cuts into still shows as one line, and a new message after it.
    console->ClearLog();
    // After the trim the list holds maxLogs - 1 times "same" and then "other". The oldest record
    // left was itself a repeat of one now gone, and it still has to show.
    for (size_t i = 0; i < Debugger::maxLogs + 3; ++i) eng::Log::Warning("same");
    eng::Log::Info("other");
    console->collapse = true;
    EXPECT_EQ(Messages(*console), (std::vector<std::string>{"same", "other"}));
    EXPECT_EQ(console->VisibleLines().front().second, kYellow);
}

TEST_F(DebuggerTest, CollapseComparesTheTextOnlyAndKeepsTheFirstRecordsColour) {
    eng::Log::Warning("disk low");
    eng::Log::Error("disk low");
    console->collapse = true;
    const auto lines = console->VisibleLines();
    ASSERT_EQ(lines.size(), 1u);
    // The error is hidden as a repeat of the warning, so the one line left is yellow and no red
    // appears.
    EXPECT_EQ(lines[0].second, kYellow);
}

TEST_F(DebuggerTest, ClearEmptiesTheListAndLaterMessagesAppearAlone) {
    for (int i = 0; i < 25; ++i) eng::Log::Info("line " + std::to_string(i));
    Step(10);
    EXPECT_EQ(console->logs.size(), 25u) << "the list keeps growing without Clear";
    console->ClearLog();
    EXPECT_TRUE(console->logs.empty());
    EXPECT_TRUE(console->VisibleLines().empty());
    eng::Log::Error("after clear");
    ASSERT_EQ(console->logs.size(), 1u);
    EXPECT_EQ(console->logs[0].message, "after clear");
    EXPECT_EQ(console->logs[0].type, LogType::Error);
    // Messages that come through the log carry no stack trace; only a direct HandleLog call
    // supplies one in these tests.
    EXPECT_EQ(console->logs[0].stackTrace, "");
}

TEST_F(DebuggerTest, EachSeverityHasItsColour) {
    struct Case {
        LogType type;
        eng::Color color;
    };
    for (const Case& c :
         {Case{LogType::Log, kWhite}, Case{LogType::Assert, kWhite}, Case{LogType::Warning, kYellow},
          Case{LogType::Error, kRed}, Case{LogType::Exception, kRed}}) {
        SCOPED_TRACE(int(c.type));
        console->ClearLog();
        // Called directly because Assert and Exception have no counterpart among the three log
        // calls used below.
        console->HandleLog("m", "trace", c.type);
        const auto lines = console->VisibleLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].second, c.color);
        EXPECT_EQ(console->logs[0].stackTrace, "trace") << "kept, though never shown";
    }
    // The platform's levels arrive as these severities.
    console->ClearLog();
    eng::Log::Info("info");
    eng::Log::Warning("warning");
    eng::Log::Error("error");
    const auto lines = console->VisibleLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].second, kWhite);
    EXPECT_EQ(lines[1].second, kYellow);
    EXPECT_EQ(lines[2].second, kRed);
    EXPECT_EQ(console->logs[1].type, LogType::Warning);
}

TEST_F(DebuggerTest, TheWindowKeepsTheSizeOfTheScreenAtConstruction) {
    // A margin of 20 on each side takes 40 off both dimensions: a 400 by 700 screen gives a window
    // of 360 by 660 at (20, 20).
    const eng::GuiRect expected{20, 20, float(width - 40), float(height - 40)};
    EXPECT_EQ(console->windowRect, expected);
    EXPECT_EQ(console->titleBarRect, (eng::GuiRect{0, 0, 10000, 20}));
    EXPECT_EQ(Debugger::margin, 20);

    eng::Screen::SetArea({0, 0, 800, 600}, 800, 600); // the window was resized
    console->show = true;
    Step(3);
    // The window is not refitted when the screen changes, even while it is shown.
    EXPECT_EQ(console->windowRect, expected);

    // Read when constructed, not fixed: one made now takes the new size.
    auto later = std::make_unique<Debugger>();
    // 800 - 40 = 760 and 600 - 40 = 560, from the area set above.
    EXPECT_EQ(later->windowRect, (eng::GuiRect{20, 20, 760, 560}));
}

TEST_F(DebuggerTest, EnablingTakesTheOneListenerSlotAndDisablingLeavesItEmpty) {
    std::vector<std::string> other;
    // The log has a single slot, so this pushes the console out although it is still enabled.
    eng::Log::SetListener([&](eng::LogLevel, const std::string& line) { other.push_back(line); });
    eng::Log::Info("to the other listener");
    // Disabling empties the slot without looking at who holds it, so the other listener is lost as
    // well.
    consoleObject->SetActive(false);
    EXPECT_EQ(other, std::vector<std::string>{"to the other listener"});

    eng::Log::Info("to nobody");
    EXPECT_EQ(other.size(), 1u) << "disabling clears the slot, whoever held it";
    // The console missed both messages: the first went to the other listener, the second came
    // while the slot was empty.
    EXPECT_TRUE(console->logs.empty());

    eng::Log::SetListener([&](eng::LogLevel, const std::string& line) { other.push_back(line); });
    consoleObject->SetActive(true);
    eng::Log::Info("to the console");
    EXPECT_EQ(other.size(), 1u) << "enabling replaces the listener set before";
    EXPECT_EQ(Messages(*console), std::vector<std::string>{"to the console"});

    // Disabling just the component works like deactivating its object: messages in between are
    // lost, and those captured before are kept.
    console->SetEnabled(false);
    eng::Log::Info("nobody again");
    console->SetEnabled(true);
    eng::Log::Info("back");
    EXPECT_EQ(Messages(*console), (std::vector<std::string>{"to the console", "back"}));
}

TEST_F(DebuggerTest, ASecondConsoleRemovesItselfAndLeavesTheFirstListening) {
    eng::GameObject* second = engine->GetScene().CreateObject("Second");
    // The second console must not take the slot for itself, nor empty it when it is removed, as an
    // ordinary disable would.
    second->AddComponent<Debugger>();
    eng::Log::Info("after the second");
    Step();
    EXPECT_EQ(Debugger::instance, console);
    // Only the component goes; a SoundManager that comes second takes its whole object with it.
    EXPECT_EQ(second->GetComponent<Debugger>(), nullptr) << "its behaviour is removed";
    EXPECT_EQ(engine->GetScene().Find("Second"), second) << "its object stays";
    eng::Log::Info("still the first");
    EXPECT_EQ(Messages(*console), (std::vector<std::string>{"after the second", "still the first"}));
}

TEST_F(DebuggerTest, TheListSurvivesASceneReload) {
    // The reload runs this builder and so makes another Debugger, as the real scene would. The new
    // one has to give way to the console that survived, along with its list.
    engine->GetScene().SetBuilder(
        [](eng::Scene& s) { s.CreateObject("Debugger")->AddComponent<Debugger>(); });
    eng::Log::Info("before the reload");
    engine->GetScene().Reload();
    // Gives the extra console time to remove itself before the count below.
    Step(2);
    EXPECT_EQ(Debugger::instance, console);
    std::vector<Debugger*> all;
    engine->GetScene().FindAll(all);
    EXPECT_EQ(all.size(), 1u);
    eng::Log::Info("after the reload");
    EXPECT_EQ(Messages(*console), (std::vector<std::string>{"before the reload", "after the reload"}));
}

TEST_F(DebuggerTest, MessagesFromOtherThreadsAreNotCaptured) {
    std::thread worker([] { eng::Log::Info("from a worker"); });
    // Joining first means the worker's message has been fully handled before the next one, so its
    // absence shows that it was dropped and not merely late.
    worker.join();
    eng::Log::Info("from the game loop");
    EXPECT_EQ(Messages(*console), std::vector<std::string>{"from the game loop"});
}

TEST_F(DebuggerTest, WithoutARendererTheGuiLayerStaysInactiveAndHarmless) {
    // This fixture renders nothing, so there is no renderer to attach to and the layer reports
    // failure instead of crashing.
    EXPECT_FALSE(eng::ImGuiLayer::Attach(*engine));
    EXPECT_FALSE(eng::ImGuiLayer::Active());
    EXPECT_EQ(eng::ImGuiLayer::GuiPassCount(), 1u) << "the console's pass waits for a layer";
    console->show = true;
    eng::Log::Info("x");
    Step(2);
    engine->RenderFrame();
    const eng::GuiRect r{1, 2, 3, 4};
    // With no layer, Window hands back the rectangle it was given and never runs the content. The
    // console can therefore store the result without losing its place.
    EXPECT_EQ(eng::ImGuiLayer::Window(1, r, "t", [](int) { ADD_FAILURE() << "no content without a layer"; }),
              r);
    EXPECT_FALSE(eng::ImGuiLayer::Button("b", ""));
    bool v = false;
    EXPECT_FALSE(eng::ImGuiLayer::Toggle("t", "", v));
    eng::ImGuiLayer::EndScroll(); // unmatched: ignored
    // Called directly, since no layer is there to run the pass; the window rectangle has to come
    // through unchanged.
    console->OnGUI();
    EXPECT_EQ(console->windowRect, (eng::GuiRect{20, 20, 360, 660}));
    consoleObject->SetActive(false);
    // Deactivating the console takes its pass off the list, even with show still true.
    EXPECT_EQ(eng::ImGuiLayer::GuiPassCount(), 0u) << "a hidden console draws nothing";
}

// Drawn into the offscreen renderer through the GUI layer.
class DebuggerDrawTest : public DebuggerTest {
  protected:
    void SetUp() override {
        // These come before the base SetUp, which copies them into the engine's settings. The 300
        // by 400 output gives a window of 260 by 360 at (20, 20).
        renderFrames = true;
        width = 300;
        height = 400;
        DebuggerTest::SetUp();
    }
    struct Rgb {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator==(const Rgb&) const = default;
    };
    // A failed read is reported, but the test goes on with a black pixel.
    Rgb Pixel(int x, int y) {
        Rgb p;
        EXPECT_TRUE(engine->GetRenderer()->ReadPixel(x, y, p.r, p.g, p.b));
        return p;
    }
    // Samples every step-th pixel in both directions. A step of 4 on 300 by 400 gives 75 * 100 =
    // 7500 pixels, enough to compare two frames cheaply.
    std::vector<Rgb> Grid(int step) {
        std::vector<Rgb> out;
        for (int y = 0; y < height; y += step)
            for (int x = 0; x < width; x += step) out.push_back(Pixel(x, y));
        return out;
    }
    // Counts the pixels in the rectangle that match; x1 and y1 themselves are left out.
    template <class F> int CountIn(int x0, int y0, int x1, int y1, F&& match) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += match(Pixel(x, y)) ? 1 : 0;
        return n;
    }
    // Step advances the game and RenderFrame draws the result, so a change shows in the pixels
    // only after both.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Step();
            engine->RenderFrame();
        }
    }
};

TEST_F(DebuggerDrawTest, TheShownConsoleIsDrawnInsideItsMarginsInTheSeverityColours) {
    ASSERT_TRUE(eng::ImGuiLayer::Active());
    eng::Log::Info("an ordinary line");
    eng::Log::Warning("a warning line");
    eng::Log::Error("an error line");
    Frame(2);
    const auto hidden = Grid(4);
    // Both points lie 5 pixels from a corner, inside the 20 pixel margin that the window must
    // leave alone.
    const Rgb topLeft = Pixel(5, 5), bottomRight = Pixel(width - 5, height - 5);

    console->show = true;
    Frame(2);
    const auto shown = Grid(4);
    // Saves a picture for a human to look at when the variable is set; no check depends on it.
    if (const char* dir = std::getenv("QUILLABY_SCREENSHOT_DIR"))
        engine->GetRenderer()->SavePng(std::string(dir) + "/console.png");
    int changed = 0;
    for (size_t i = 0; i < hidden.size(); ++i) changed += hidden[i] == shown[i] ? 0 : 1;
    // The window takes up 93600 of the 120000 pixels, about 78 percent, so the limit of a quarter
    // leaves plenty of room for pixels that happen to keep their colour.
    EXPECT_GT(changed, int(hidden.size()) / 4) << "the window covers most of the output";
    // The margins stay as they were.
    EXPECT_EQ(Pixel(5, 5), topLeft);
    EXPECT_EQ(Pixel(width - 5, height - 5), bottomRight);

    // The list's first lines, under the title bar.
    auto yellow = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b < 80; };
    auto red = [](Rgb p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    auto white = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    // The area starts at y = 40, which is the margin of 20 plus the title bar of 20, so the
    // title's own text is not counted.
    EXPECT_GT(CountIn(20, 40, width - 20, 110, yellow), 20);
    EXPECT_GT(CountIn(20, 40, width - 20, 110, red), 20);
    EXPECT_GT(CountIn(20, 40, width - 20, 110, white), 20);

    console->show = false;
    Frame(1);
    EXPECT_EQ(Grid(4), hidden) << "hidden again, nothing of it is left";
}

TEST_F(DebuggerDrawTest, DraggingTheTitleBarMovesTheWindowForGood) {
    console->show = true;
    Frame(2);
    const eng::GuiRect start = console->windowRect;

    // Pressed below the title bar, in the list: no move.
    eng::ImGuiLayer::InjectMouse({start.x + 100, start.y + 60}, true);
    Frame(1);
    eng::ImGuiLayer::InjectMouse({start.x + 140, start.y + 90}, true);
    Frame(1);
    eng::ImGuiLayer::InjectMouse({start.x + 140, start.y + 90}, false);
    Frame(1);
    EXPECT_EQ(console->windowRect, start);

    // Pressed in the top 20 pixels, moved by (30, 45), released.
    eng::ImGuiLayer::InjectMouse({start.x + 100, start.y + 10}, true);
    Frame(1);
    // Tells the game that the GUI has the pointer, so that a drag need not also count as play
    // input.
    EXPECT_TRUE(eng::ImGuiLayer::WantsMouse());
    // The way is split into (10, 15) and then (20, 30), so the steps have to add up to (30, 45)
    // with none lost or counted twice.
    eng::ImGuiLayer::InjectMouse({start.x + 110, start.y + 25}, true);
    Frame(1);
    eng::ImGuiLayer::InjectMouse({start.x + 130, start.y + 55}, true);
    Frame(1);
    eng::ImGuiLayer::InjectMouse({start.x + 130, start.y + 55}, false);
    Frame(2);
    EXPECT_EQ(console->windowRect, (eng::GuiRect{start.x + 30, start.y + 45, start.width, start.height}));
    // The window has moved from (20, 20) to (50, 65), so the pixel at (30, 30) is uncovered and
    // matches the background in the corner.
    EXPECT_EQ(Pixel(int(start.x) + 10, int(start.y) + 10), Pixel(5, 5)) << "drawn at its new place";
}

TEST_F(DebuggerDrawTest, ALongListDrawsOnlyTheLinesInView) {
    for (int i = 0; i < 5000; ++i) eng::Log::Info("line " + std::to_string(i % 7 == 0 ? 0 : i));
    console->show = true;
    for (bool collapse : {false, true}) {
        SCOPED_TRACE(collapse ? "collapsed" : "all lines");
        console->collapse = collapse;
        Frame(2);
        // Counts labels really drawn, which has to depend on the window's height and not on the
        // length of the list.
        const size_t drawn = eng::ImGuiLayer::LabelsDrawnLastFrame();
        EXPECT_GT(drawn, 5u) << "the lines in view are drawn";
        // The window is 360 pixels tall: a few dozen rows fit, never thousands.
        EXPECT_LT(drawn, 60u);
    }
}

TEST_F(DebuggerDrawTest, TheClearButtonAndTheCollapseSwitchWork) {
    for (int i = 0; i < 4; ++i) eng::Log::Info("again");
    console->show = true;
    Frame(2);
    const eng::GuiRect r = console->windowRect;
    // The row of controls sits at the window's bottom left: Clear, then Collapse.
    const float rowY = r.y + r.height - 8 - 10;
    // The press and the release each get a frame of their own, because the layer must see the
    // button down and then up to count a click.
    auto click = [&](float x) {
        eng::ImGuiLayer::InjectMouse({x, rowY}, true);
        Frame(1);
        eng::ImGuiLayer::InjectMouse({x, rowY}, false);
        Frame(1);
    };
    click(r.x + 90); // the Collapse box is right of the Clear button
    EXPECT_TRUE(console->collapse);
    // The four equal messages shrink to one line, so the switch works on the list and not just on
    // its own tick mark.
    EXPECT_EQ(console->VisibleLines().size(), 1u);
    // A second click on the same spot has to switch it back.
    click(r.x + 90);
    EXPECT_FALSE(console->collapse);

    click(r.x + 20);
    EXPECT_TRUE(console->logs.empty());
}

} // namespace
