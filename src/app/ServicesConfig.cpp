#include "app/ServicesConfig.h"

#include <cctype>
#include <string_view>

#include "platform/config/ConfigFile.h"

namespace {
constexpr std::string_view kStorePath = "/store/apps/details?id=";

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsStorePrefix(const std::string& s) {
    // Only a web address: the link is handed to the system's opener.
    const bool web = s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
    const size_t hostStart = s.find("//") + 2;
    const bool host = s.size() > hostStart + kStorePath.size() && s[hostStart] != '/';
    for (char c : s)
        if (std::isspace(static_cast<unsigned char>(c)) || !std::isprint(static_cast<unsigned char>(c)))
            return false;
    return web && host && EndsWith(s, kStorePath);
}

bool IsBundleId(const std::string& s) {
    // Android's package-name form: at least two names, each starting with a letter.
    int names = 0;
    bool atStart = true;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            if (atStart) return false;
            atStart = true;
            continue;
        }
        if (atStart) {
            if (!std::isalpha(u)) return false;
            ++names;
            atStart = false;
        } else if (!std::isalnum(u) && c != '_') {
            return false;
        }
    }
    return !atStart && names >= 2;
}

bool LoadAll(const eng::ConfigFile& file, ServicesConfig& out, std::vector<std::string>& errors) {
    return StoreSettingsSchema().Load(file, out.store, errors);
}
} // namespace

const eng::Schema<StoreSettings>& StoreSettingsSchema() {
    using S = StoreSettings;
    static const auto schema = [] {
        eng::Schema<S> s("Store");
        s.String("storePagePrefix", &S::storePagePrefix)
            .String("bundleId", &S::bundleId)
            .Check(
                "storePagePrefix", [](const S& v) { return IsStorePrefix(v.storePagePrefix); },
                "an http(s) address with a host, ending in \"/store/apps/details?id=\"")
            .Check(
                "bundleId", [](const S& v) { return IsBundleId(v.bundleId); },
                "a package id such as \"com.example.game\" (dot-separated names of letters, digits, _)");
        return s;
    }();
    return schema;
}

bool LoadServicesConfig(const std::string& dir, ServicesConfig& out, std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Load(dir + "/services.toml", errors);
    if (!file) return false;
    return LoadAll(*file, out, errors);
}

bool ParseServicesConfig(const std::string& text, const std::string& name, ServicesConfig& out,
                         std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Parse(text, name, errors);
    if (!file) return false;
    return LoadAll(*file, out, errors);
}
