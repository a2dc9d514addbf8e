#pragma once
// The game's log: information, warning and error lines to standard error, optionally to a file,
// and one listener slot (the on-screen console takes it).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    using Listener = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // One slot: setting a listener replaces the previous one; an empty function clears it. Lines
    // logged before any listener was ever set (start-up, up to kStartupLines) are kept and handed to
    // the first listener, so the console lists the program from its start.
    static void SetListener(Listener listener);
    static constexpr size_t kStartupLines = 256;
    // Every line also goes to this file (appended); an empty path closes it. Returns false when the
    // file cannot be opened (the log then keeps writing to standard error only).
    static bool SetFile(const std::string& path);
    // Tests and the headless program may silence standard error; the file and listener still get lines.
    static void SetStderrEnabled(bool enabled);
    // Lines below this level stay off standard error (a program whose stdout is a report keeps its
    // errors visible but drops the chatter); the file and listener still get every line.
    static void SetStderrMinimum(LogLevel level);
};

} // namespace eng
