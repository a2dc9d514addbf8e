#pragma once
// How the data folder keeps what is written to it.
//
// On the desktop the folder is on disk: a write is kept once SQLite's commit returns, and the store
// uses WAL. In the browser the folder is an in-memory copy of what the page's IndexedDB holds;
// Persist() copies the changes back (asynchronously, after the current call into the game has
// returned; one copy in flight and at most one more queued). Only whole files are kept there, never
// a live -wal beside its database, so the store uses a rollback journal, which leaves every
// committed write in the main file.
struct sqlite3;

namespace eng {

class DataFolder {
  public:
    // Copies the folder's changes to where they last (nothing to do on the desktop).
    static void Persist();
    // Persists after every commit on the connection: its own writes and the other services' tables.
    static void PersistAfterCommits(sqlite3* db);
    // The SQLite journal mode the settings store asks for.
    static const char* JournalMode();
};

} // namespace eng
