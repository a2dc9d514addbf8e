/*
 * Formats each event as one timestamped line and writes it to standard error and, once SetFile has
 * opened one, to a file. The level is an atomic that Write checks before it builds anything, so a
 * disabled event costs one load. gLock guards gFile and is held over both writes of an event, so
 * lines from different threads do not mix.
 */
#include "server/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace srv {
namespace {

std::atomic<LogLevel> gLevel{LogLevel::Info};
std::mutex gLock;
std::FILE* gFile = nullptr;

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

} // namespace

std::string IsoTime(int64_t ms) {
    // Rounds down for times before 1970, where plain division would round toward zero: -1 ms gives
    // (-1 - 999) / 1000 = -1 s, and the milliseconds below come out as 999.
    const std::time_t seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(((ms % 1000) + 1000) % 1000));
    return text;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ServerLog::SetLevel(LogLevel level) { gLevel = level; }

bool ServerLog::Enabled(LogLevel level) { return level >= gLevel.load(std::memory_order_relaxed); }

bool ServerLog::SetFile(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        error = "log file " + path + ": cannot open for appending";
        return false;
    }
    // The new file is already open here, so a SetFile that fails leaves the earlier file in use.
    std::lock_guard hold(gLock);
    if (gFile) std::fclose(gFile);
    gFile = f;
    return true;
}

void ServerLog::Write(LogLevel level, std::string_view message) {
    if (!Enabled(level)) return;
    std::string line = IsoTime(NowMs());
    line += ' ';
    line += LevelName(level);
    line += ' ';
    // One event is one line of plain text, whatever a client put in the message.
    for (char c : message) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    line += '\n';
    std::lock_guard hold(gLock);
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (gFile) {
        std::fwrite(line.data(), 1, line.size(), gFile);
        std::fflush(gFile);
    }
}

} // namespace srv
