#pragma once
// The server's log: one line per event, "2027-01-04T10:00:00.123Z LEVEL message", to standard error
// and, when set, appended to a file. Safe from any thread.
#include <string>
#include <string_view>

namespace srv {

enum class LogLevel { Debug, Info, Warning, Error };

class ServerLog {
  public:
    static void SetLevel(LogLevel level);
    static bool Enabled(LogLevel level);
    // False with `error` set when the file cannot be opened for appending.
    static bool SetFile(const std::string& path, std::string& error);
    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
    static void Info(std::string_view m) { Write(LogLevel::Info, m); }
    static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
    static void Error(std::string_view m) { Write(LogLevel::Error, m); }
};

// Milliseconds since 1970 as "2027-01-04T10:00:00.123Z".
std::string IsoTime(int64_t ms);
int64_t NowMs();
// A steady clock in milliseconds, for timeouts and rate limits.
int64_t SteadyMs();

} // namespace srv
