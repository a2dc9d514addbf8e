#include "platform/engine/Log.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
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
    std::string filePath;
    std::string fileError; // why the file stopped taking lines; empty while it takes them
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

void Log::Routine(LogLevel level, std::string_view message) { Emit(level, message, LogLevel::Info); }

void Log::Write(LogLevel level, std::string_view message) { Emit(level, message, level); }

void Log::Emit(LogLevel level, std::string_view message, LogLevel weight) {
    auto& s = State();
    if (s.toStderr && weight >= s.stderrMinimum)
        std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), int(message.size()), message.data());
    if (s.file) {
        std::fprintf(s.file, "[%s] %.*s\n", Prefix(level), int(message.size()), message.data());
        if (std::fflush(s.file) != 0 || std::ferror(s.file)) FileFailed(errno);
    }
    if (s.listener) {
        // Copy first: a listener may replace itself while it runs.
        auto listener = s.listener;
        listener(level, std::string(message));
    } else if (!s.listenerEverSet && s.startup.size() < kStartupLines) {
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
    if (s.file && path == s.filePath) return true;
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.filePath = path;
    s.fileError.clear();
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file) {
        s.fileError = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    // A first line, written through at once: a file that takes no lines (a full disk, /dev/full) is
    // found now, not after a session whose log it lost.
    std::fprintf(s.file, "[info] log opened\n");
    if (std::fflush(s.file) != 0 || std::ferror(s.file)) {
        s.fileError = std::error_code(errno, std::generic_category()).message();
        std::fclose(s.file);
        s.file = nullptr;
        return false;
    }
    return true;
}

const std::string& Log::FileError() { return State().fileError; }

void Log::FileFailed(int error) {
    auto& s = State();
    s.fileError = std::error_code(error, std::generic_category()).message();
    std::fclose(s.file);
    s.file = nullptr;
    // Said on standard error whatever its level: the file was where the lines were meant to go.
    std::fprintf(stderr, "[error] log file %s: cannot be written (%s); later lines are not kept there\n",
                 s.filePath.c_str(), s.fileError.c_str());
}

void Log::SetStderrEnabled(bool enabled) { State().toStderr = enabled; }

void Log::SetStderrMinimum(LogLevel level) { State().stderrMinimum = level; }

} // namespace eng
