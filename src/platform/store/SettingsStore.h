#pragma once
// The game's persistent settings: int, float and string values by key, kept in one SQLite file
// <dataDir>/settings.db, table prefs(key TEXT PRIMARY KEY NOT NULL, value) with ints as INTEGER, floats as
// REAL and strings as TEXT. Other tools read that file, so its layout is part of the contract.
//
// Every Set is written through at once in its own transaction (or in the enclosing Transaction call), so a
// value that a Set has returned survives a killed process. Reads come from a copy in memory that every Set
// updates, even when the write to disk fails (disk full, file locked): the failure is logged and the running
// game keeps seeing the value it set; that value is then lost when the program ends.
//
// Used from the main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace eng {

class SettingsStore {
  public:
    // Opens or creates <dataDir>/settings.db, creating dataDir and its parents when missing. Never throws.
    // A file that is not a healthy settings database (garbage bytes, corrupt pages, a prefs table of another
    // shape, a file this process may not read or write) is renamed to settings.db.damaged-YYYYMMDD-HHMMSS
    // with its -wal and -shm, one error line names it, and a fresh store is created in its place. When the
    // folder cannot be created or written, one error line names it and the store keeps values in memory only
    // (Persistent() == false).
    static std::unique_ptr<SettingsStore> Open(const std::string& dataDir);
    // A store that never touches the disk (tools, tests, a game run without a data folder).
    static std::unique_ptr<SettingsStore> OpenInMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Absent keys, and keys stored as another type (GetFloat on an int, GetInt on a float or on a string
    // that looks like a number, GetInt on an integer outside int's range), give defaultValue.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

    // A Set replaces any earlier value of the key, whatever its type. SetFloat refuses NaN (SQLite cannot
    // keep it): it logs an error and leaves the key as it was.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    // Raises an int key to at least value and gives what it holds afterwards. The value on disk is read,
    // compared and written in one immediate transaction, so another program writing the same file (a
    // second copy of the game) never has a higher value replaced by a lower one; a stored value of
    // another type counts as absent. Other keys are last-writer-wins between programs.
    int SetIntAtLeast(const std::string& key, int value);
    // True when the key holds a value of any type (also one that no getter reads, e.g. a BLOB another tool
    // wrote).
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Every key a getter can read, in key order, with its type: 'i' (GetInt), 'f' (GetFloat) or 's'
    // (GetString), and the value as that getter gives it (floats in their shortest exact form). For
    // a recording, which starts its replay from the same values.
    struct Entry {
        std::string key;
        char type;
        std::string value;
    };
    std::vector<Entry> Entries() const;

    // Runs fn; its Sets and Deletes reach the disk together in one transaction, all or nothing (a purchase's
    // two writes). A Transaction inside fn joins the outer one. If fn throws, nothing of it is written, the
    // in-memory values return to what they were before, and the exception propagates. If the commit fails,
    // nothing is written and the values stay as set, in memory only.
    void Transaction(const std::function<void()>& fn);

    // The open connection to the settings file, or null when the store keeps values in memory. The
    // platform's other services keep their own tables in the same file through it, so that their rows
    // and a key commit in one Transaction.
    sqlite3* Database() const;

    // False for OpenInMemory and when Open fell back to memory.
    bool Persistent() const;
    // The database file: <dataDir>/settings.db for Open (also after a fall back to memory, so messages can
    // name it), empty for OpenInMemory.
    const std::string& Path() const;

    // The process-wide store game code uses; the engine sets it. nullptr when none. A store clears it when
    // it is destroyed while current.
    static SettingsStore* Current();
    static void SetCurrent(SettingsStore* store);

  private:
    struct Impl;
    SettingsStore();
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
