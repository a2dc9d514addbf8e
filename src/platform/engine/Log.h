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
    // A line the game's design writes at a level although nothing is wrong (the reminder's progress
    // lines are errors by their texts): the file and the listener get it at that level, standard error
    // only while it shows information lines too, so that under a summary standard error keeps to what
    // a person must act on.
    static void Routine(LogLevel level, std::string_view message);

    // One slot: setting a listener replaces the previous one; an empty function clears it. Lines
    // logged before any listener was ever set (start-up, up to kStartupLines) are kept and handed to
    // the first listener, so the console lists the program from its start.
    static void SetListener(Listener listener);
    static constexpr size_t kStartupLines = 256;
    // Every line also goes to this file (appended, "[level] text"); an empty path closes it. Opening
    // writes a first line through at once; returns false when the file cannot be opened or written
    // (the log then keeps writing to standard error only; FileError says why). Setting the file
    // already open keeps it. A write that fails later closes the file and says so once on standard
    // error.
    static bool SetFile(const std::string& path);
    // Why the log file stopped taking lines (or could not be opened); empty while it takes them.
    static const std::string& FileError();
    // Tests and the headless program may silence standard error; the file and listener still get lines.
    static void SetStderrEnabled(bool enabled);
    // Lines below this level stay off standard error (a program whose stdout is a report keeps its
    // errors visible but drops the chatter); the file and listener still get every line.
    static void SetStderrMinimum(LogLevel level);

  private:
    static void FileFailed(int error);
    // weight is the level standard error judges the line by.
    static void Emit(LogLevel level, std::string_view message, LogLevel weight);
};

} // namespace eng
