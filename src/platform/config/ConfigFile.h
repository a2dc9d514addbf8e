#pragma once
// A parsed TOML file, read-only. The parser's own types stay inside ConfigFile.cpp: callers get
// values copied out as ConfigFile::Value, each with the line it came from so errors can point at it.
// Copies share the parsed document.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class ConfigFile {
  public:
    struct Value {
        enum class Kind { Integer, Float, Boolean, String, Array, Table, Other };
        Kind kind = Kind::Other;
        long long integer = 0;
        double number = 0;
        bool boolean = false;
        // String: the text. Other (dates and times): the value as TOML would write it.
        std::string text;
        // Array: the elements in order. Table: the values, with their keys in `keys` (same order).
        std::vector<Value> items;
        std::vector<std::string> keys;
        // 1-based position in the file; 0 when unknown.
        int line = 0;
        int column = 0;
    };

    // Largest file Load reads: far above any real settings file, far below what would hurt.
    static constexpr long long kMaxBytes = 1 << 20;

    // Reads and parses `path`. On failure returns nothing and sets `error` to one line:
    // "FILE:LINE: COLUMN: parse error: WHAT", or "FILE: cannot open ..." when it cannot be read. A path
    // that is not a regular file (a directory, a FIFO, a device) or holds more than kMaxBytes is refused
    // before anything is read from it.
    static std::optional<ConfigFile> Load(const std::string& path, std::string& error);
    // Parses `text` as if read from `path` (which only names the source in errors).
    static std::optional<ConfigFile> Parse(std::string_view text, const std::string& path,
                                           std::string& error);
    // The same, appending the one-line error to a list of problems.
    static std::optional<ConfigFile> Load(const std::string& path, std::vector<std::string>& errors);
    static std::optional<ConfigFile> Parse(std::string_view text, const std::string& path,
                                           std::vector<std::string>& errors);

    const std::string& Path() const;
    // The whole file as one table: its top-level keys in `keys`, their values in `items`.
    Value Root() const;
    // The values as TOML in one fixed layout, without comments: equal for files that say the same.
    // The (table, key) pairs in `without` are left out, and a table they leave empty.
    std::string Canonical(const std::vector<std::pair<std::string, std::string>>& without = {}) const;
    // True when `name` (a top-level key, or a dotted path such as "Snake.Head") holds a table.
    bool HasTable(const std::string& name) const;
    // The value at `name` (same lookup as HasTable), copied out with everything below it;
    // nothing when the file has no such key.
    std::optional<Value> Find(const std::string& name) const;

  private:
    struct Impl;
    explicit ConfigFile(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> _impl;
};

} // namespace eng
