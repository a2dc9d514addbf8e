/*
 * Passes each message in turn to standard error, the open file and the listener, each of which may
 * be absent or switched off. Until a first listener is set, lines are also buffered for a single
 * replay to it. All functions work on one state object, created on first use, so logging also
 * works during static initialisation.
 */
#include "platform/engine/Log.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace eng {
namespace {
struct LogState {
    Log::Listener listener;
    bool listenerEverSet = false;
    std::vector<std::pair<LogLevel, std::string>> startup; // until the first listener
    std::FILE* file = nullptr;
    bool toStderr = true;
    LogLevel stderrMinimum = LogLevel::Info;
    ~LogState() {
        if (file) std::fclose(file);
    }
};
LogState& State() {
    static LogState state;
    return state;
}
const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}
} // namespace

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    // The precision limits the print to the view's length, because a string_view need not end in a
    // null character.
    if (s.toStderr && level >= s.stderrMinimum)
        std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), int(message.size()), message.data());
    if (s.file) {
        std::fprintf(s.file, "%.*s\n", int(message.size()), message.data());
        // Flushing per line keeps what was logged so far in the file if the process crashes.
        std::fflush(s.file);
    }
    if (s.listener) {
        // Copy first: a listener may replace itself while it runs.
        auto listener = s.listener;
        listener(level, std::string(message));
    } else if (!s.listenerEverSet && s.startup.size() < kStartupLines) {
        // A full buffer drops later lines, so the earliest ones are kept.
        s.startup.emplace_back(level, std::string(message));
    }
}

void Log::SetListener(Listener listener) {
    auto& s = State();
    s.listener = std::move(listener);
    // Clearing the slot before any listener was set leaves the buffer intact and still filling.
    if (!s.listener || s.listenerEverSet) return;
    // The flag is set and the lines are moved out before the replay, so a listener that logs or
    // calls SetListener cannot disturb the loop or start a second replay.
    s.listenerEverSet = true;
    auto startup = std::move(s.startup);
    s.startup.clear();
    auto first = s.listener;
    for (auto& [level, line] : startup) first(level, line);
}

bool Log::SetFile(const std::string& path) {
    auto& s = State();
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetStderrEnabled(bool enabled) { State().toStderr = enabled; }

void Log::SetStderrMinimum(LogLevel level) { State().stderrMinimum = level; }

} // namespace eng
