#include "platform/store/DataFolder.h"

#include <sqlite3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's start-up code (web/pre.js) mounts the folder and defines the copy-back.
EM_JS(void, qb_persist_data_folder, (), {
    if (Module.qbPersist) Module.qbPersist();
});
#endif

namespace eng {

void DataFolder::Persist() {
#ifdef __EMSCRIPTEN__
    qb_persist_data_folder();
#endif
}

void DataFolder::PersistAfterCommits([[maybe_unused]] sqlite3* db) {
#ifdef __EMSCRIPTEN__
    // The hook runs just before the commit is written; the copy starts after the game's call has
    // returned, so it sees the committed file.
    sqlite3_commit_hook(
        db,
        [](void*) {
            Persist();
            return 0;
        },
        nullptr);
#endif
}

const char* DataFolder::JournalMode() {
#ifdef __EMSCRIPTEN__
    return "delete";
#else
    return "wal";
#endif
}

} // namespace eng
