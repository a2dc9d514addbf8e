#pragma once
// The in-game log console. While enabled it holds the platform log's one listener slot and keeps
// the messages logged on the game loop (the latest maxLogs of them, the oldest going first); when
// shown (toggle key or OnDebugBtnClicked) it lists them in a draggable window over the game,
// coloured by severity, with Clear and Collapse. Only the lines in view are drawn, so neither a
// long session's memory nor its frame time grows with the list.
//
// The first console becomes `instance` and survives scene reloads, so its list is emptied only
// by Clear; a later one (the rebuilt scene's) removes its own behaviour and never takes the slot.
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/debug/ImGuiLayer.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/input/Input.h"

enum class LogType { Error, Assert, Warning, Log, Exception };

// One captured message.
struct Log {
    std::string message;
    std::string stackTrace; // kept, never shown; the platform's log reports none (empty)
    LogType type = LogType::Log;
};

class Debugger : public eng::Behaviour {
  public:
    static Debugger* instance;
    // Text colour of each severity.
    static const std::map<LogType, eng::Color> logTypeColors;
    // Distance of the window from the output's edges, pixels.
    static constexpr int margin = 20;
    // The GUI id of the console window.
    static constexpr int consoleWindowId = 123456;

    // Set in the scene; shows or hides the console when it goes down.
    eng::Key toggleKey = eng::Key::Backquote;
    // The most messages kept: at about 200 bytes a line, under 2 MB.
    static constexpr size_t maxLogs = 10000;
    // The messages captured, in arrival order; past maxLogs the oldest goes.
    std::deque<Log> logs;
    // Scroll offset of the list, pixels (y down).
    eng::Vec2 scrollPosition{0, 0};
    bool show = false;
    // Hide a message that repeats the one just before it (drawn or not).
    bool collapse = false;
    // Output pixels, top-left origin: the margins inside the output's size at construction (a
    // later resize keeps it); moved by dragging.
    eng::GuiRect windowRect;
    // Window coordinates: the top 20 pixels over any width drag the window.
    eng::GuiRect titleBarRect{0, 0, 10000, 20};
    eng::GuiContent clearLabel{"Clear", "Clear the contents of the console."};
    eng::GuiContent collapseLabel{"Collapse", "Hide repeated messages."};

    Debugger();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // The log listener: appends a record.
    void HandleLog(const std::string& message, const std::string& stackTrace, LogType type);
    // Bound to an on-screen control: shows or hides the console.
    void OnDebugBtnClicked();
    void ClearLog();
    // The window's content: the list in a scroll view, then Clear and Collapse in one row; the
    // title bar drags the window.
    void ConsoleWindow(int windowID);
    // The GUI pass (run by the GUI layer each drawn frame while enabled): the window, when shown.
    void OnGUI();

    // What ConsoleWindow lists now: (message, colour) per drawn record, in order.
    std::vector<std::pair<std::string, eng::Color>> VisibleLines() const;
    static eng::Color ColorOf(LogType type);
    static LogType FromLevel(eng::LogLevel level);

  private:
    bool Drawn(size_t index) const;
    // Per record: its message repeats the one before it (kept with logs, so Collapse costs no
    // string comparisons while drawing).
    std::deque<bool> _repeats;
    std::vector<size_t> _drawn; // the records drawn under Collapse, rebuilt per pass
    int _guiPass = 0;
    std::thread::id _gameLoop; // messages from other threads are not captured
};
