// Every key of the shipped config files, given a value of the wrong kind (and every list, an empty one):
// each error names that key and its line, and no other key. A cross-key check must not blame a
// neighbour for the value that was changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/SceneConfig.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty list, which the test's ASSERT_FALSE on the lines
// catches.
std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void Write(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const auto& line : lines) out << line << "\n";
}

TEST(ConfigKeyErrors, EachErrorNamesOnlyTheKeyThatWasChanged) {
    const fs::path shipped = fs::path(QUILLABY_SOURCE_DIR) / "config";
    // mkdtemp writes the directory's name over the X's, so this must be a writable array, read
    // only after the call.
    char pattern[] = "/tmp/config-keys-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // Blank and comment lines match neither pattern and are skipped.
    const std::regex table(R"(^\s*\[([A-Za-z_]+)\]\s*(#.*)?$)");
    const std::regex entry(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.*?)\s*(#.*)?$)");
    int variants = 0;
    for (const char* name : {"scene.toml", "services.toml"}) {
        const std::vector<std::string> lines = Lines(shipped / name);
        ASSERT_FALSE(lines.empty()) << name;
        std::string current;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (std::regex_match(lines[i], m, table)) {
                current = m[1];
                continue;
            }
            if (!std::regex_match(lines[i], m, entry)) continue;
            const std::string key = m[1], value = m[2];
            // A list may go on over several lines: those lines are blanked with it, so lines keep numbers.
            size_t last = i;
            // Net brackets opened by a text: "[" gives 1, "[1, 2]," gives 0, "]" gives -1.
            auto depth = [](const std::string& text) {
                int d = 0;
                for (char c : text) d += c == '[' ? 1 : c == ']' ? -1 : 0;
                return d;
            };
            // Moves last to the line where the brackets balance; a value closed on its own line
            // leaves last at i.
            for (int open = depth(value); open > 0 && last + 1 < lines.size();) open += depth(lines[++last]);
            // Key b under table a is reported as a.b; a key above the first table stays bare.
            std::string path = current;
            if (!path.empty()) path += '.';
            path += key;
            std::vector<std::pair<std::string, bool>> replacements; // value, may be accepted
            // A quoted string becomes a number and everything else a string, so the kind is wrong
            // either way.
            replacements.push_back({value.rfind('"', 0) == 0 ? "12345" : "\"not this\"", false});
            if (value.rfind('[', 0) == 0) {
                // Some lists may be empty, so loading is allowed here; if it fails, its errors are
                // checked like the others.
                replacements.push_back({"[]", true});
                replacements.push_back({"[\"not this\"]", false});
                replacements.push_back({"[[1], {a = 2}]", false});
            }
            for (const auto& [replacement, mayPass] : replacements) {
                std::string trace = name;
                trace.append(":").append(std::to_string(i + 1)).append(" ").append(key).append(" = ");
                trace += replacement;
                SCOPED_TRACE(trace);
                ++variants;
                std::vector<std::string> changed = lines;
                changed[i] = key;
                changed[i].append(" = ").append(replacement);
                for (size_t j = i + 1; j <= last; ++j) changed[j].clear();
                // The loader gets the whole directory, so both files are restored first: otherwise
                // the last variant of scene.toml would still be there while services.toml is
                // tested.
                for (const char* other : {"scene.toml", "services.toml"})
                    fs::copy_file(shipped / other, dir / other, fs::copy_options::overwrite_existing);
                Write(dir / name, changed);
                SceneConfig config;
                std::vector<std::string> errors;
                const bool loaded = LoadSceneConfig(dir.string(), config, errors);
                if (loaded && mayPass) continue;
                EXPECT_FALSE(loaded);
                ASSERT_FALSE(errors.empty());
                // The closing quote is left off because an error may name the key or an element of
                // it: 'a.b' and 'a.b[0]' pass, while the longer key 'a.bc' fails on its next
                // character.
                const std::string where = std::string(name) + ":" + std::to_string(i + 1) + ": key '" + path;
                for (const std::string& error : errors) {
                    const size_t at = error.find(where);
                    const bool own = at != std::string::npos &&
                                     (error[at + where.size()] == '\'' || error[at + where.size()] == '[');
                    EXPECT_TRUE(own) << error;
                }
            }
        }
    }
    // Without this, patterns that matched no entries would let the test pass with nothing checked.
    EXPECT_GT(variants, 100) << "the shipped files were not read as expected";
    // With an error code, a failed clean-up does not throw and so cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
