/*
 * Captures log lines and draws them as a console window. OnEnable hooks the log listener and a GUI
 * pass; each line from the game loop's thread goes through HandleLog into logs, with a matching
 * flag in _repeats, and each pass runs OnGUI, which draws the list through ConsoleWindow. Awake
 * has to settle the shared instance before OnEnable, since only that instance registers. The two
 * deques are kept at equal length, which Drawn relies on when Collapse is on.
 */
#include "diagnostics/Debugger.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/Screen.h"

Debugger* Debugger::instance = nullptr;

const std::map<LogType, eng::Color> Debugger::logTypeColors = {
    {LogType::Assert, eng::White()}, {LogType::Error, {1, 0, 0, 1}},   {LogType::Exception, {1, 0, 0, 1}},
    {LogType::Log, eng::White()},    {LogType::Warning, {1, 1, 0, 1}},
};

// The position is one margin in and the size loses two: a 1920 by 1080 output gives 20, 20, 1880,
// 1040.
Debugger::Debugger()
    : windowRect{float(margin), float(margin), float(eng::Screen::OutputWidth() - 2 * margin),
                 float(eng::Screen::OutputHeight() - 2 * margin)} {}

void Debugger::Awake() {
    if (instance && instance != this) {
        // Disabled first, so it never takes the listener slot from the console that stays.
        SetEnabled(false);
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
    // Scene reloads must not empty the list: only Clear does.
    gameObject->DontDestroyOnLoad();
}

void Debugger::OnEnable() {
    if (instance != this) return;
    _gameLoop = std::this_thread::get_id();
    eng::Log::SetListener([this](eng::LogLevel level, const std::string& line) {
        if (std::this_thread::get_id() != _gameLoop) return; // the list is the game loop's alone
        HandleLog(line, std::string(), FromLevel(level));
    });
    _guiPass = eng::ImGuiLayer::AddGuiPass([this] { OnGUI(); });
}

void Debugger::OnDisable() {
    if (_guiPass == 0) return; // never registered (a removed second console)
    // Both callbacks capture this object, so they are withdrawn before it can go away.
    eng::Log::SetListener({});
    eng::ImGuiLayer::RemoveGuiPass(_guiPass);
    _guiPass = 0;
}

void Debugger::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Debugger::Update() {
    if (eng::Input::GetKeyDown(toggleKey)) show = !show;
}

void Debugger::HandleLog(const std::string& message, const std::string& stackTrace, LogType type) {
    // Flags cannot be matched to records changed from outside, so all restart as false and only
    // messages added from here on are compared.
    if (_repeats.size() != logs.size()) _repeats.assign(logs.size(), false); // logs changed directly
    // Worked out before the push, while back() is still the preceding record.
    const bool repeats = !logs.empty() && logs.back().message == message;
    logs.push_back({message, stackTrace, type});
    _repeats.push_back(repeats);
    // Both deques drop their front together to stay aligned. The new first record may keep a true
    // flag from a neighbour now gone, but Drawn shows index 0 regardless.
    while (logs.size() > maxLogs) {
        logs.pop_front();
        _repeats.pop_front();
    }
}

void Debugger::OnDebugBtnClicked() { show = !show; }

void Debugger::ClearLog() {
    logs.clear();
    _repeats.clear();
}

eng::Color Debugger::ColorOf(LogType type) {
    auto it = logTypeColors.find(type);
    return it == logTypeColors.end() ? eng::White() : it->second;
}

LogType Debugger::FromLevel(eng::LogLevel level) {
    switch (level) {
    case eng::LogLevel::Info: return LogType::Log;
    case eng::LogLevel::Warning: return LogType::Warning;
    case eng::LogLevel::Error: return LogType::Error;
    }
    return LogType::Log;
}

bool Debugger::Drawn(size_t index) const {
    // Compared with the record just before, drawn or not: a run of one message shows once.
    if (!collapse || index == 0) return true;
    // The messages A, A, B, A carry the flags false, true, false, false, so records 0, 2 and 3 are
    // drawn. When the lengths differ the flags cannot be trusted and the strings are compared
    // instead.
    if (_repeats.size() == logs.size()) return !_repeats[index];
    return logs[index].message != logs[index - 1].message;
}

std::vector<std::pair<std::string, eng::Color>> Debugger::VisibleLines() const {
    std::vector<std::pair<std::string, eng::Color>> lines;
    for (size_t i = 0; i < logs.size(); ++i)
        if (Drawn(i)) lines.emplace_back(logs[i].message, ColorOf(logs[i].type));
    return lines;
}

void Debugger::ConsoleWindow(int /*windowID*/) {
    scrollPosition = eng::ImGuiLayer::BeginScroll(scrollPosition);
    // Only the rows in view are drawn. By index and bounds-checked: a message logged while drawing
    // may grow (and trim) the list.
    auto draw = [this](size_t i) {
        if (i < logs.size()) eng::ImGuiLayer::Label(logs[i].message, ColorOf(logs[i].type));
    };
    if (!collapse) {
        eng::ImGuiLayer::ClippedLines(logs.size(), draw);
    } else {
        // The clipped list needs consecutive rows, so this maps each row to its record: for A, A,
        // B it holds 0 and 2, and row 1 draws record 2.
        _drawn.clear();
        for (size_t i = 0; i < logs.size(); ++i)
            if (Drawn(i)) _drawn.push_back(i);
        eng::ImGuiLayer::ClippedLines(_drawn.size(), [&](size_t row) {
            if (row < _drawn.size()) draw(_drawn[row]);
        });
    }
    eng::ImGuiLayer::EndScroll();

    // Placed after the scroll view has closed, so clearing never empties the list while its rows
    // are being drawn.
    if (eng::ImGuiLayer::Button(clearLabel.text, clearLabel.tooltip)) ClearLog();
    eng::ImGuiLayer::SameLine();
    eng::ImGuiLayer::Toggle(collapseLabel.text, collapseLabel.tooltip, collapse);

    eng::ImGuiLayer::DragWindow(titleBarRect);
}

void Debugger::OnGUI() {
    if (!show) return;
    // The returned rectangle is stored and passed in again on the next pass, which is how a drag
    // persists.
    windowRect = eng::ImGuiLayer::Window(consoleWindowId, windowRect, "Console",
                                         [this](int id) { ConsoleWindow(id); });
}
