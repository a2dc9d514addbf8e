/*
 * Reads a TOML file into a toml++ table and hands out its contents as plain Value trees. Load
 * checks and reads the file, then passes the text to Parse, which both entry paths share. The
 * parsed table sits in an Impl held as const, and Root and Find copy from it, so a caller's
 * changes to a Value never reach the document. Failures come back as an empty optional plus one
 * error text that begins with the path.
 */
#include "platform/config/ConfigFile.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace eng {

// Filled in by Parse and const from then on; copies of a ConfigFile can share it because nothing
// changes it later.
struct ConfigFile::Impl {
    std::string path;
    toml::table root;
};

namespace {

// Parser messages may carry newlines; our errors are one line each.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

// Converts a node and everything below it, recursing through arrays and tables. Only the fields
// that belong to the kind are set; the rest keep their defaults.
ConfigFile::Value Copy(const toml::node& node) {
    ConfigFile::Value v;
    // The position in the source goes along with each value, so an error about a setting can point
    // at its line and column.
    v.line = static_cast<int>(node.source().begin.line);
    v.column = static_cast<int>(node.source().begin.column);
    using Kind = ConfigFile::Value::Kind;
    switch (node.type()) {
    case toml::node_type::integer:
        v.kind = Kind::Integer;
        v.integer = node.as_integer()->get();
        break;
    case toml::node_type::floating_point:
        v.kind = Kind::Float;
        v.number = node.as_floating_point()->get();
        break;
    case toml::node_type::boolean:
        v.kind = Kind::Boolean;
        v.boolean = node.as_boolean()->get();
        break;
    case toml::node_type::string:
        v.kind = Kind::String;
        v.text = node.as_string()->get();
        break;
    case toml::node_type::array:
        v.kind = Kind::Array;
        for (const toml::node& item : *node.as_array()) v.items.push_back(Copy(item));
        break;
    case toml::node_type::table:
        v.kind = Kind::Table;
        // The two lists run in parallel: keys[i] names items[i]. Arrays fill only items.
        for (auto&& [key, item] : *node.as_table()) {
            v.keys.emplace_back(key.str());
            v.items.push_back(Copy(item));
        }
        break;
    default: {
        // Dates and times: no setting takes one, but the error should show what was written.
        std::ostringstream text;
        node.visit([&](const auto& n) { text << n; });
        v.kind = Kind::Other;
        v.text = text.str();
        break;
    }
    }
    return v;
}

} // namespace

ConfigFile::ConfigFile(std::shared_ptr<const Impl> impl) : _impl(std::move(impl)) {}

std::optional<ConfigFile> ConfigFile::Load(const std::string& path, std::string& error) {
    // Opening a FIFO waits for a writer and a device may never end: only regular files are read.
    namespace fs = std::filesystem;
    std::error_code ec;
    // Follows symbolic links, so a link to a regular file is accepted. The error_code overload
    // reports failure through ec instead of throwing.
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        error = path + ": cannot open for reading (" + (ec ? ec.message() : "no such file") + ")";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        const char* kind = fs::is_directory(status)                                     ? "a directory"
                           : fs::is_fifo(status)                                        ? "a FIFO"
                           : fs::is_socket(status)                                      ? "a socket"
                           : fs::is_block_file(status) || fs::is_character_file(status) ? "a device"
                                                                                        : "not a file";
        error = path + ": cannot open: is " + std::string(kind) + " (expected a regular TOML file)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open for reading";
        return std::nullopt;
    }
    // Read one byte past the limit so that a file that grows while read is still caught.
    std::string text(static_cast<size_t>(kMaxBytes) + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as a failure.
    if (in.bad()) {
        error = path + ": read failed";
        return std::nullopt;
    }
    // Cuts the buffer to what was read: 300 bytes from a 300-byte file. A file of exactly
    // kMaxBytes passes the check below, and one byte more fails it.
    text.resize(static_cast<size_t>(in.gcount()));
    if (static_cast<long long>(text.size()) > kMaxBytes) {
        error = path + ": too large (expected at most " + std::to_string(kMaxBytes) + " bytes)";
        return std::nullopt;
    }
    return Parse(text, path, error);
}

std::optional<ConfigFile> ConfigFile::Parse(std::string_view text, const std::string& path,
                                            std::string& error) {
    auto impl = std::make_shared<Impl>();
    impl->path = path;
#if TOML_EXCEPTIONS
    try {
        impl->root = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error& e) {
        error = path + ":" + std::to_string(e.source().begin.line) + ": " +
                std::to_string(e.source().begin.column) + ": parse error: " + OneLine(e.description());
        return std::nullopt;
    }
#else
    toml::parse_result result = toml::parse(text, std::string_view(path));
    if (!result) {
        const toml::parse_error& e = result.error();
        error = path + ":" + std::to_string(e.source().begin.line) + ": " +
                std::to_string(e.source().begin.column) + ": parse error: " + OneLine(e.description());
        return std::nullopt;
    }
    impl->root = std::move(result).table();
#endif
    return ConfigFile(std::move(impl));
}

const std::string& ConfigFile::Path() const { return _impl->path; }

ConfigFile::Value ConfigFile::Root() const { return Copy(_impl->root); }

// Writes the table back as TOML text from the parsed values, so comments and spacing in the file
// have no effect on it. Each pair in `without` names a table and a key to leave out.
std::string ConfigFile::Canonical(const std::vector<std::pair<std::string, std::string>>& without) const {
    std::ostringstream out;
    if (without.empty()) {
        out << _impl->root;
        return out.str();
    }
    // Works on a copy, since the shared document must stay as parsed.
    toml::table copy = _impl->root;
    for (const auto& [table, key] : without)
        if (toml::table* t = copy[table].as_table()) {
            t->erase(key);
            // A table emptied this way goes too: leaving out the only key of [video] also removes
            // the [video] header, as if it had never been written.
            if (t->empty()) copy.erase(table);
        }
    out << copy;
    return out.str();
}

bool ConfigFile::HasTable(const std::string& name) const {
    return toml::at_path(_impl->root, name).is_table();
}

std::optional<ConfigFile::Value> ConfigFile::Find(const std::string& name) const {
    // The name is a toml++ path, so "audio.volume" reaches into a table. A path that leads nowhere
    // gives an empty view, which must be tested before node() is dereferenced.
    toml::node_view<const toml::node> node = toml::at_path(_impl->root, name);
    if (!node) return std::nullopt;
    return Copy(*node.node());
}

// Lets a caller gather errors from several files: a failure appends one entry, and success leaves
// the list alone.
std::optional<ConfigFile> ConfigFile::Load(const std::string& path, std::vector<std::string>& errors) {
    std::string error;
    auto file = Load(path, error);
    if (!file) errors.push_back(error);
    return file;
}

std::optional<ConfigFile> ConfigFile::Parse(std::string_view text, const std::string& path,
                                            std::vector<std::string>& errors) {
    std::string error;
    auto file = Parse(text, path, error);
    if (!file) errors.push_back(error);
    return file;
}

} // namespace eng
