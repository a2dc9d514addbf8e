// Fuzzes the designer settings loader with arbitrary files: it must never crash or hang, and every
// problem must come back as one line naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/SceneConfig.h"
#include "app/ServicesConfig.h"

namespace {
void Check(bool ok, const std::vector<std::string>& errors, const char* name) {
    if (!ok && errors.empty()) std::abort(); // refused without a word
    for (const std::string& e : errors)
        if (e.empty() || e.find('\n') != std::string::npos || e.rfind(name, 0) != 0) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        SceneConfig cfg;
        std::vector<std::string> errors;
        Check(ParseSceneConfig(text, "scene.toml", cfg, errors), errors, "scene.toml");
    }
    {
        ServicesConfig cfg;
        std::vector<std::string> errors;
        Check(ParseServicesConfig(text, "services.toml", cfg, errors), errors, "services.toml");
    }
    return 0;
}
