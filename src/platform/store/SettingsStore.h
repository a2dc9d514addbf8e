#pragma once
// The game's persistent settings: int, float and string values by key, kept in one SQLite file
// <dataDir>/settings.db, table prefs(key TEXT PRIMARY KEY NOT NULL, value) with ints as INTEGER, floats as
// REAL and strings as TEXT. Other tools read that file, so its layout is part of the contract.
//
// Every Set is written through at once in its own transaction (or in the enclosing Transaction call), so a
// value that a Set has returned survives a killed process. Reads come from a copy in memory that every Set
// updates, even when the write to disk fails (disk full, file locked): the running game keeps seeing the
// value it set; that value is then lost when the program ends. The first failed write of each key is
// logged in one line; later ones are only counted, and the count is logged when the store goes.
//
// Several programs may share the file (two copies of the game on one folder). A getter first asks SQLite
// whether another connection committed since this store last read the file (PRAGMA data_version, about
// 1.5 us) and if so reads all values afresh, so a getter gives what the file holds; a key whose write
// failed this session keeps the value this program set. It asks before every read until the host calls
// NextFrame, and from then on at the first read of a frame once kLookSeconds have passed since it last
// asked (a balance on screen follows another copy's purchase within a tenth of a second). Plain
// Sets are last-writer-wins. To merge instead, read, check and write inside one Transaction: it starts with
// BEGIN IMMEDIATE, reads the file afresh, and no other program can commit until it ends, so the getters
// inside fn give what is on disk and the writes land on exactly that (AddInt, SetIntAtLeast and the game's
// purchases are built that way).
//
// Used from the main thread only.
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace eng {

class SettingsStore {
  public:
    // Opens or creates <dataDir>/settings.db, creating dataDir and its parents when missing. Never throws.
    // A file that is not a healthy settings database (garbage bytes, corrupt pages, a prefs table of another
    // shape) is renamed to settings.db.damaged-YYYYMMDD-HHMMSS
    // with its -wal and -shm, one error line names it, and a fresh store is created in its place. When the
    // folder cannot be created or written, one error line names it and the store keeps values in memory only
    // (Persistent() == false). An empty file, or a database with no tables at all, counts as damaged. A
    // FIFO, device, socket or folder at that name is never opened (that could wait for ever): one line,
    // memory only. When the file cannot be written (read-only file or folder, full disk, I/O error at
    // start) its values are still read, and one line says that saving is off (SavingOff() == true).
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

    // Adds delta to the int key as the file holds it now (absent, or another type, counts as defaultValue),
    // keeping the sum within [minValue, maxValue], in one immediate transaction; gives the new value. Two
    // programs adding at once both count: neither replaces the other's sum.
    int AddInt(const std::string& key, int delta, int defaultValue = 0, int minValue = INT_MIN,
               int maxValue = INT_MAX);

    // Runs fn; its Sets and Deletes reach the disk together in one transaction, all or nothing (a purchase's
    // two writes). On a file it is BEGIN IMMEDIATE: the values are read afresh first and no other program
    // commits until it ends, so fn may check what is saved and write on it (see the top). Other services'
    // statements on Database() inside fn join it too. A Transaction inside fn joins the outer one. If fn
    // throws, nothing of it is written, the in-memory values return to what they were before, and the
    // exception propagates. If the commit fails, nothing is written and the values stay as set, in memory
    // only (each key's failure is reported as for a Set).
    void Transaction(const std::function<void()>& fn);

    // For a value the caller finds damaged (wrong type, out of range): moves the key's row into table
    // prefs_damaged(key, value, found_at, reason), found_at in UTC, and removes it from prefs, in one
    // transaction, so getters give their defaults and the bad value stays on disk for a person. True when
    // the row was moved; false when the key was gone already (another program moved it) or the file
    // cannot be written (the getters then give the default for this run, the file keeps the value).
    bool SetAside(const std::string& key, const std::string& reason);
    // The type a key is stored as: 'i', 'f', 's', 'n' (NULL or BLOB), or 0 when absent.
    char TypeOf(const std::string& key) const;
    // An integer value as stored, also outside int's range; nothing for another type or an absent key.
    std::optional<long long> GetInt64(const std::string& key) const;
    // What the key holds, for messages: "the integer 5", "the text 'abc'", "NULL", "nothing".
    std::string Describe(const std::string& key) const;

    // Called by a host that runs frames, once before each, with its clock in seconds: getters then look
    // for other programs' commits only as the top says. Transactions always look.
    void NextFrame(double seconds);
    static constexpr double kLookSeconds = 0.1;

    // Writes that did not reach the file this session.
    long long FailedWrites() const;
    // Open found the file unwritable and read it only.
    bool SavingOff() const;

    // The open connection to the settings file, or null when the store keeps values in memory. The
    // platform's other services keep their own tables in the same file through it, so that their rows
    // and a key commit in one Transaction.
    sqlite3* Database() const;

    // False for OpenInMemory and when Open fell back to memory.
    bool Persistent() const;
    // The database file: <dataDir>/settings.db for Open (also after a fall back to memory, so messages can
    // name it), empty for OpenInMemory.
    const std::string& Path() const;

    // The store game code uses: the engine's (Engine::CurrentStore), nullptr without an engine or
    // before its Init. SetCurrent without an engine changes nothing. A store clears it when it is
    // destroyed while current.
    static SettingsStore* Current();
    static void SetCurrent(SettingsStore* store);

  private:
    struct Impl;
    SettingsStore();
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
