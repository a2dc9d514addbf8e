#include "app/PageServer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <iostream>

#include "app/ServicesConfig.h"
#endif

void ApplyPageServer([[maybe_unused]] std::string& serverUrl) {
#ifdef __EMSCRIPTEN__
    // The page's own JavaScript may also set `quillabyServer` before the game starts.
    // The JavaScript is kept as written: clang-format would split its === operators.
    // clang-format off
    const int bytes = EM_ASM_INT({
        var v = null;
        try {
            v = new URLSearchParams(location.search).get("server");
        } catch (e) {
        }
        if (v === null && typeof globalThis.quillabyServer === "string") v = globalThis.quillabyServer;
        Module.qbChosenServer = v;
        return v === null ? -1 : lengthBytesUTF8(v);
    });
    // clang-format on
    if (bytes < 0) return;
    if (bytes > 300) {
        std::cerr << "quillaby: page address: key 'server': expected at most 300 bytes; keeping the config's"
                     " serverUrl\n";
        return;
    }
    std::string value(size_t(bytes) + 1, '\0');
    EM_ASM({ stringToUTF8(Module.qbChosenServer, $0, $1); }, value.data(), bytes + 1);
    value.resize(size_t(bytes));
    if (!IsServerUrl(value)) {
        std::cerr
            << "quillaby: page address: key 'server': expected empty or http://HOST:PORT (a port from 1 "
               "to 65535); keeping the config's serverUrl\n";
        return;
    }
    serverUrl = value;
#endif
}
