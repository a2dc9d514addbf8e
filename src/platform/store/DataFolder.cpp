#include "platform/store/DataFolder.h"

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

const char* DataFolder::JournalMode() {
#ifdef __EMSCRIPTEN__
    return "delete";
#else
    return "wal";
#endif
}

} // namespace eng
