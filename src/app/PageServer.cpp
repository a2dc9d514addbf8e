#include "app/PageServer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <iostream>

#include "app/ServicesConfig.h"
#endif

void ApplyPageServer([[maybe_unused]] std::string& serverUrl) {
#ifdef __EMSCRIPTEN__
    // The page's own JavaScript may also set `quillabyServer` before the game starts.
    char* chosen = static_cast<char*>(EM_ASM_PTR({
        var v = null;
        try {
            v = new URLSearchParams(location.search).get("server");
        } catch (e) {
        }
        if (v == = null&& typeof globalThis.quillabyServer == = "string") v = globalThis.quillabyServer;
        if (v == = null) return 0;
        var n = lengthBytesUTF8(v) + 1;
        var p = _malloc(n);
        stringToUTF8(v, p, n);
        return p;
    }));
    if (!chosen) return;
    const std::string value(chosen);
    std::free(chosen);
    if (value.size() > 300 || !IsServerUrl(value)) {
        std::cerr
            << "quillaby: page address: key 'server': expected empty or http://HOST:PORT (a port from 1 "
               "to 65535); keeping the config's serverUrl\n";
        return;
    }
    serverUrl = value;
#endif
}
