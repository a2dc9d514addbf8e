/*
 * Reads the services configuration from services.toml, or from text, and checks it before the game
 * uses it. Both entry points produce a ConfigFile and pass it to LoadAll, which applies one schema
 * per table: Store, Ads, DesktopAds and GameServices. A schema ties the keys of its table to
 * struct fields and attaches the checks, which are small yes-or-no functions paired with a text
 * saying what is accepted. Problems are gathered in the caller's error list. Once loaded,
 * RatingLink picks the address to rate or share the game at.
 */
#include "app/ServicesConfig.h"

#include <cctype>
#include <string_view>

#include "platform/config/ConfigFile.h"

namespace {
// Ends in "id=" so that a package id put straight after the prefix completes the link.
constexpr std::string_view kStorePath = "/store/apps/details?id=";

// The size is compared first: with a longer tail the unsigned subtraction would wrap and substr
// would throw.
bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsStorePrefix(const std::string& s) {
    // Only a web address: the link is handed to the system's opener.
    const bool web = s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
    const size_t hostStart = s.find("//") + 2;
    const bool host = s.size() > hostStart + kStorePath.size() && s[hostStart] != '/';
    // A blank counts as printable, so it needs its own test. The cast is there because these
    // functions are undefined for negative char values.
    for (char c : s)
        if (std::isspace(static_cast<unsigned char>(c)) || !std::isprint(static_cast<unsigned char>(c)))
            return false;
    return web && host && EndsWith(s, kStorePath);
}

bool IsBundleId(const std::string& s) {
    // Android's package-name form: at least two names, each starting with a letter.
    int names = 0;
    // True while the next character must open a name. It catches a leading dot and a doubled one
    // in the loop, and a trailing one at the return. "com.example.game" counts three names; "game"
    // counts one and is refused.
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

// The length must match exactly, so an empty value fails for any length but 0. Lower-case digits
// pass unless upperOnly is set.
bool IsHex(const std::string& s, size_t length, bool upperOnly) {
    if (s.size() != length) return false;
    for (char c : s) {
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'F';
        const bool lower = c >= 'a' && c <= 'f';
        if (!digit && !upper && !(lower && !upperOnly)) return false;
    }
    return true;
}

// True for an empty view as well, so the caller has to check the length itself, as IsAdUnitId
// does.
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Blanks are printable, so a phrase of several words is accepted.
bool IsKeyword(const std::string& s) {
    if (s.empty() || s.size() > 80) return false;
    for (char c : s)
        if (!std::isprint(static_cast<unsigned char>(c))) return false;
    return true;
}

bool IsConsoleId(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

bool IsWebPage(const std::string& s) {
    // The length of the scheme, which is also the index where the host starts; 0 means neither
    // scheme matched. The size test on the next line comes before s[scheme] is read.
    const size_t scheme = s.rfind("https://", 0) == 0 ? 8 : s.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || s.size() <= scheme || s[scheme] == '/' || s.size() > 2000) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>') return false;
    return true;
}

// All four tables are loaded whatever the earlier ones reported, so one start shows the problems
// of the whole file. Finish gives the verdict on them together.
bool LoadAll(const eng::ConfigFile& file, ServicesConfig& out, std::vector<std::string>& errors) {
    eng::TableLoader load(file, errors);
    load(StoreSettingsSchema(), out.store);
    load(AdUnitSettingsSchema(), out.ads);
    load(DesktopAdSettingsSchema(), out.desktopAds);
    load(GameServicesSettingsSchema(), out.gameServices);
    return load.Finish();
}
} // namespace

// An empty pageAddress means the game is not on a web page and gets the store link. On a page the
// configured webPageAddress wins over the page's own, and the id is empty so that prefix followed
// by id is still the plain address.
ServicesConfig::Link ServicesConfig::RatingLink(const std::string& pageAddress) const {
    if (pageAddress.empty()) return {store.storePagePrefix, store.bundleId};
    return {store.webPageAddress.empty() ? pageAddress : store.webPageAddress, ""};
}

// The schema is built on the first call and kept for the life of the program, so the returned
// reference stays valid. The other schema functions work the same way. Here webPageAddress may be
// left empty, while the prefix and the package id must pass their checks even for a game played on
// a page.
const eng::Schema<StoreSettings>& StoreSettingsSchema() {
    using S = StoreSettings;
    static const auto schema = [] {
        eng::Schema<S> s("Store");
        s.String("storePagePrefix", &S::storePagePrefix)
            .String("bundleId", &S::bundleId)
            .String("webPageAddress", &S::webPageAddress)
            .Check(
                "webPageAddress",
                [](const S& v) { return v.webPageAddress.empty() || IsWebPage(v.webPageAddress); },
                "empty (the page's own address) or an http(s) address with a host")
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

bool IsAdUnitId(const std::string& s) {
    constexpr std::string_view kPrefix = "ca-app-pub-";
    constexpr size_t kPublisher = 16, kUnit = 10;
    // The total must be 11 + 16 + 1 + 10 = 38 characters. With that settled, the fixed positions
    // below are in range: the slash at index 27 and the unit's digits from 28.
    if (s.size() != kPrefix.size() + kPublisher + 1 + kUnit || s.rfind(kPrefix, 0) != 0) return false;
    const std::string_view v(s);
    return AllDigits(v.substr(kPrefix.size(), kPublisher)) && v[kPrefix.size() + kPublisher] == '/' &&
           AllDigits(v.substr(kPrefix.size() + kPublisher + 1));
}

// None of the four values may be empty. The two test devices differ in one point:
// requestSettingsTestDevice takes upper-case digits alone, adRequestTestDevice either case.
const eng::Schema<AdUnitSettings>& AdUnitSettingsSchema() {
    using S = AdUnitSettings;
    static const auto schema = [] {
        eng::Schema<S> s("Ads");
        s.String("rewardedAdUnitId", &S::rewardedAdUnitId)
            .String("requestSettingsTestDevice", &S::requestSettingsTestDevice)
            .String("adRequestTestDevice", &S::adRequestTestDevice)
            .String("keyword", &S::keyword)
            .Check(
                "rewardedAdUnitId", [](const S& v) { return IsAdUnitId(v.rewardedAdUnitId); },
                "an ad unit id: \"ca-app-pub-\", 16 digits, \"/\", 10 digits")
            .Check(
                "requestSettingsTestDevice",
                [](const S& v) { return IsHex(v.requestSettingsTestDevice, 32, true); },
                "32 upper-case hexadecimal digits")
            .Check(
                "adRequestTestDevice", [](const S& v) { return IsHex(v.adRequestTestDevice, 32, false); },
                "32 hexadecimal digits")
            .Check(
                "keyword", [](const S& v) { return IsKeyword(v.keyword); }, "1 to 80 printable characters");
        return s;
    }();
    return schema;
}

// Rates are shares from 0 to 1. The times may be 0, and the video page's frame callback relies on
// its own guard for a videoSeconds of 0.
const eng::Schema<eng::DesktopAdSettings>& DesktopAdSettingsSchema() {
    using S = eng::DesktopAdSettings;
    static const auto schema = [] {
        eng::Schema<S> s("DesktopAds");
        s.Float("startSeconds", &S::startSeconds, 0.0f, 60.0f)
            .Float("loadSeconds", &S::loadSeconds, 0.0f, 600.0f)
            .Float("videoSeconds", &S::videoSeconds, 0.0f, 120.0f)
            .Float("fillRate", &S::fillRate, 0.0f, 1.0f)
            .Float("loadFailureRate", &S::loadFailureRate, 0.0f, 1.0f)
            .Float("showFailureRate", &S::showFailureRate, 0.0f, 1.0f)
            .Float("closeBeforeRewardRate", &S::closeBeforeRewardRate, 0.0f, 1.0f)
            .Bool("closedBeforeReward", &S::closedBeforeReward)
            .Int("seed", &S::seed);
        return s;
    }();
    return schema;
}

bool IsServerUrl(const std::string& s) {
    if (s.empty()) return true;
    const std::string scheme = "http://";
    if (s.rfind(scheme, 0) != 0) return false;
    std::string rest = s.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const size_t colon = rest.rfind(':');
    // Without a colon this takes the whole rest, because substr(0, npos) runs to the end.
    const std::string host = rest.substr(0, colon);
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    if (colon == std::string::npos) return true;
    const std::string port = rest.substr(colon + 1);
    // At most five digits reach stoi, so it can neither throw nor overflow. The range test then
    // refuses values such as 0 and 65536.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int p = std::stoi(port);
    return p >= 1 && p <= 65535;
}

const eng::Schema<GameServicesSettings>& GameServicesSettingsSchema() {
    using S = GameServicesSettings;
    static const auto schema = [] {
        eng::Schema<S> s("GameServices");
        s.String("leaderboardId", &S::leaderboardId)
            .Check(
                "leaderboardId", [](const S& v) { return IsConsoleId(v.leaderboardId); },
                "an id of 1 to 64 letters, digits, '_' or '-'")
            .String("serverUrl", &S::serverUrl)
            .Check(
                "serverUrl", [](const S& v) { return IsServerUrl(v.serverUrl); },
                "empty or http://HOST:PORT (a port from 1 to 65535)");
        return s;
    }();
    return schema;
}

// A file that cannot be loaded returns before out is touched.
bool LoadServicesConfig(const std::string& dir, ServicesConfig& out, std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Load(dir + "/services.toml", errors);
    if (!file) return false;
    return LoadAll(*file, out, errors);
}

// Text goes through the same LoadAll as the file, so it is held to the same checks.
bool ParseServicesConfig(const std::string& text, const std::string& name, ServicesConfig& out,
                         std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Parse(text, name, errors);
    if (!file) return false;
    return LoadAll(*file, out, errors);
}
