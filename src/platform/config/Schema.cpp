/*
 * Checks one table of a parsed config file against a list of field descriptions and writes the
 * accepted values into a caller's object through each field's setter. LoadInto drives it:
 * SchemaReader reads each key and gathers problems, rules that look at the whole object run only
 * if there were none, and the problems are then sorted by line and handed over as text. Reading
 * goes on after a problem, so one run reports as many mistakes as it can. The phrases for expected
 * values are shared by the errors and by Describe.
 */
#include "platform/config/Schema.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/engine/compat/CharConv.h"

namespace eng {
namespace {

using Value = ConfigFile::Value;
using VKind = ConfigFile::Value::Kind;

// The largest value stands for no upper limit, and CountExpect leaves such a limit out of its
// text.
constexpr std::size_t kNoMaxCount = std::numeric_limits<std::size_t>::max();
constexpr long long kInt64Min = std::numeric_limits<long long>::min();
constexpr long long kInt64Max = std::numeric_limits<long long>::max();
constexpr const char* kColourForm =
    "colour ([r, g, b] or [r, g, b, a] in [0, 1], or \"#RRGGBB\" / \"#RRGGBBAA\")";

template <class F> std::string Shortest(F v) { return compat::ShortestText(v); }

// A limit for a float member is printed as a float, so 0.1f reads "0.1" instead of the long tail
// it has as a double.
std::string Bound(double v, bool narrow) { return narrow ? Shortest(static_cast<float>(v)) : Shortest(v); }

// A float as the file wrote it: whole numbers keep ".0" so "got 3.0" reads as a float, not an int.
std::string FloatLiteral(double v) {
    // Handled first because the text of these has no point to find, and the step below would turn
    // inf into "inf.0".
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string s = Shortest(v);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Keys and strings from the file may hold anything, newlines included; errors stay on one line.
std::string Escaped(std::string_view s, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below. As unsigned they are copied through, which leaves UTF-8 text readable.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7f) {
            // An escape takes four characters and the terminator, so eight bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// What the file held, for "got ...": numbers bare, everything else with its kind.
std::string Got(const Value& v) {
    switch (v.kind) {
    case VKind::Integer: return std::to_string(v.integer);
    case VKind::Float: return FloatLiteral(v.number);
    case VKind::Boolean: return v.boolean ? "boolean true" : "boolean false";
    case VKind::String: return "string \"" + Escaped(v.text, 60) + "\"";
    case VKind::Table: return "table";
    case VKind::Other: return "date/time " + Escaped(v.text, 60);
    case VKind::Array: {
        constexpr std::size_t shown = 6;
        std::string out = "[";
        for (std::size_t i = 0; i < v.items.size() && i < shown; ++i) {
            if (i) out += ", ";
            // Inner arrays are shortened to "[...]", so the recursion goes one level deep and the
            // message stays short. With nine items, six are shown, followed by ", ... (9 items)".
            out += v.items[i].kind == VKind::Array ? "[...]" : Got(v.items[i]);
        }
        if (v.items.size() > shown) out += ", ... (" + std::to_string(v.items.size()) + " items)";
        return out + "]";
    }
    }
    return "?";
}

bool IsNumber(const Value& v) { return v.kind == VKind::Integer || v.kind == VKind::Float; }
// Call only after IsNumber: for other kinds it would return the unused number member, which is 0
// by default.
double AsDouble(const Value& v) {
    return v.kind == VKind::Integer ? static_cast<double>(v.integer) : v.number;
}

// An open side has no limit and is left out of the text; with both open, only the type name
// remains in the message. Given limits are inclusive.
std::string Range(const std::string& lo, const std::string& hi, bool openLow, bool openHigh) {
    if (openLow && openHigh) return "";
    if (openLow) return " <= " + hi;
    if (openHigh) return " >= " + lo;
    return " in [" + lo + ", " + hi + "]";
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Edit distance ignoring case, so a mistyped key can name the one it probably meant.
std::size_t Distance(std::string_view a, std::string_view b) {
    const std::string x = Lower(a), y = Lower(b);
    // One row of the edit-distance table is enough. Before each pass, row[j] holds the cost of
    // turning the first i - 1 letters of x into the first j letters of y.
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        // Keeps the value up and to the left, which the writes to row would otherwise destroy
        // before it is used.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            // Takes the cheapest of dropping a letter, adding one, or matching or replacing one.
            // "Sped" against "speed" gives 1: the case is ignored and one letter is added.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Color> ParseHexColour(std::string_view s) {
    // Either six or eight digits follow the '#', so the pairs read below never run past the end.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    float channels[4] = {1, 1, 1, 1};
    // i steps over pairs of digits while c counts channels. "#FF8000" gives 1, 128/255 (about
    // 0.502) and 0, and alpha keeps its starting value of 1.
    for (std::size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

// One message still without its file name; line is 0 when no position is known, and LoadInto then
// leaves the number out.
struct Problem {
    int line;
    std::string text;
};

} // namespace

// Reads one table's values against the field descriptions, collecting problems by line.
class SchemaReader {
  public:
    using Field = SchemaBase::Field;
    using Kind = SchemaBase::Kind;
    using FieldValue = SchemaBase::FieldValue;

    explicit SchemaReader(std::vector<Problem>& problems) : _problems(problems) {}

    static std::string FloatExpect(const Field& f) {
        return "float" + Range(Bound(f.minFloat, f.narrow), Bound(f.maxFloat, f.narrow), f.floatOpenLow,
                               f.floatOpenHigh);
    }
    static std::string IntExpect(const Field& f) {
        return "integer" + Range(std::to_string(f.minInt), std::to_string(f.maxInt), f.minInt == kInt64Min,
                                 f.maxInt == kInt64Max);
    }
    static std::string CountExpect(const Field& f) {
        // Equal limits read as an exact count, as in "list of 2 floats". With no limit on either
        // side the text is empty and ListExpect writes just "list of floats".
        if (f.minCount == f.maxCount) return std::to_string(f.minCount);
        if (f.maxCount == kNoMaxCount) return f.minCount == 0 ? "" : "at least " + std::to_string(f.minCount);
        if (f.minCount == 0) return "at most " + std::to_string(f.maxCount);
        return std::to_string(f.minCount) + " to " + std::to_string(f.maxCount);
    }
    static std::string ListExpect(const Field& f) {
        std::string count = CountExpect(f);
        std::string out = "list of " + (count.empty() ? "" : count + " ");
        switch (f.kind) {
        case Kind::FloatList:
            return out + "floats" +
                   Range(Bound(f.minFloat, f.narrow), Bound(f.maxFloat, f.narrow), f.floatOpenLow,
                         f.floatOpenHigh);
        case Kind::IntList:
            return out + "integers" +
                   Range(std::to_string(f.minInt), std::to_string(f.maxInt), f.minInt == kInt64Min,
                         f.maxInt == kInt64Max);
        default: return out + "colours";
        }
    }
    static std::string Expect(const Field& f) {
        switch (f.kind) {
        case Kind::Float: return FloatExpect(f);
        case Kind::Int: return IntExpect(f);
        case Kind::Bool: return "boolean";
        case Kind::String: return "string";
        case Kind::Color: return kColourForm;
        default: return ListExpect(f);
        }
    }

    // Only records the problem; the caller decides whether to carry on. The path is escaped
    // because it can hold a key taken straight from the file.
    void Report(int line, const std::string& keyPath, const std::string& what) {
        _problems.push_back({line, "key '" + Escaped(keyPath, 120) + "': " + what});
    }

    // Returns the value in the type the field's setter takes, or nothing once the problem has been
    // reported, so callers need not report it again.
    std::optional<FieldValue> Read(const Field& f, const Value& v, const std::string& path) {
        switch (f.kind) {
        case Kind::Float:
            if (auto x = ReadFloat(f, v, path)) return FieldValue(*x);
            return std::nullopt;
        case Kind::Int:
            if (auto x = ReadInt(f, v, path)) return FieldValue(*x);
            return std::nullopt;
        case Kind::Bool:
            if (v.kind == VKind::Boolean) return FieldValue(v.boolean);
            Report(v.line, path, "expected boolean, got " + Got(v));
            return std::nullopt;
        case Kind::String:
            if (v.kind == VKind::String) return FieldValue(v.text);
            Report(v.line, path, "expected string, got " + Got(v));
            return std::nullopt;
        case Kind::Color:
            if (auto c = ReadColour(v, path)) return FieldValue(*c);
            return std::nullopt;
        case Kind::FloatList:
            // Elements are read with the list's own field, so its limits apply to each number in
            // the list.
            return ReadList<double>(f, v, path,
                                    [&](const Value& e, const std::string& p) { return ReadFloat(f, e, p); });
        case Kind::IntList:
            return ReadList<long long>(
                f, v, path, [&](const Value& e, const std::string& p) { return ReadInt(f, e, p); });
        case Kind::ColorList:
            return ReadList<Color>(f, v, path,
                                   [&](const Value& e, const std::string& p) { return ReadColour(e, p); });
        }
        return std::nullopt;
    }

  private:
    static bool InFloatRange(const Field& f, double x) {
        // Infinity is refused even where a side is open, since it would pass a comparison with an
        // infinite limit. NaN goes the same way.
        if (!std::isfinite(x)) return false;
        if (!f.narrow) return x >= f.minFloat && x <= f.maxFloat;
        // Compare as the member will hold it; the magnitude test keeps the cast defined.
        if (std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) return false;
        // Both sides are rounded to float before comparing. If the minimum came from 0.1f, it is
        // slightly above 0.1 as a double, and a file that says 0.1 would be refused without this.
        const float fx = static_cast<float>(x);
        return fx >= static_cast<float>(f.minFloat) && fx <= static_cast<float>(f.maxFloat);
    }

    std::optional<double> ReadFloat(const Field& f, const Value& v, const std::string& path) {
        // Whole numbers are accepted too, so 3 works where a float is expected. The kind is tested
        // first because AsDouble is meaningful only for numbers.
        if (!IsNumber(v) || !InFloatRange(f, AsDouble(v))) {
            Report(v.line, path, "expected " + FloatExpect(f) + ", got " + Got(v));
            return std::nullopt;
        }
        return AsDouble(v);
    }

    std::optional<long long> ReadInt(const Field& f, const Value& v, const std::string& path) {
        // Nothing is rounded here: 3.0 is a float and is refused even though its value is whole.
        if (v.kind != VKind::Integer || v.integer < f.minInt || v.integer > f.maxInt) {
            Report(v.line, path, "expected " + IntExpect(f) + ", got " + Got(v));
            return std::nullopt;
        }
        return v.integer;
    }

    std::optional<Color> ReadColour(const Value& v, const std::string& path) {
        if (v.kind == VKind::String) {
            if (auto c = ParseHexColour(v.text)) return c;
        } else if (v.kind == VKind::Array && (v.items.size() == 3 || v.items.size() == 4)) {
            // Alpha starts at 1, so a list of three numbers gives an opaque colour.
            float channels[4] = {1, 1, 1, 1};
            bool ok = true;
            for (std::size_t i = 0; i < v.items.size() && ok; ++i) {
                const Value& e = v.items[i];
                // NaN fails both comparisons and so is refused like any number out of range.
                ok = IsNumber(e) && AsDouble(e) >= 0.0 && AsDouble(e) <= 1.0;
                if (ok) channels[i] = static_cast<float>(AsDouble(e));
            }
            if (ok) return Color{channels[0], channels[1], channels[2], channels[3]};
        }
        // Every failed form ends up here: bad hex text, a wrong number of channels, a channel out
        // of range or another kind of value.
        Report(v.line, path, std::string("expected ") + kColourForm + ", got " + Got(v));
        return std::nullopt;
    }

    template <class E, class ReadElement>
    std::optional<FieldValue> ReadList(const Field& f, const Value& v, const std::string& path,
                                       ReadElement readElement) {
        if (v.kind != VKind::Array) {
            Report(v.line, path, "expected " + ListExpect(f) + ", got " + Got(v));
            return std::nullopt;
        }
        // A wrong count or a bad element doesn't end the check; the remaining elements are still
        // read so that each mistake gets its own message. Nothing is returned unless all of them
        // passed.
        bool ok = true;
        if (v.items.size() < f.minCount || v.items.size() > f.maxCount) {
            Report(v.line, path,
                   "expected " + ListExpect(f) + ", got " + Plural(v.items.size(), "item", "items"));
            ok = false;
        }
        std::vector<E> out;
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            // The index goes into the path, so the third element of a list "Snake.Sizes" is
            // reported as 'Snake.Sizes[2]'.
            auto e = readElement(v.items[i], path + "[" + std::to_string(i) + "]");
            if (e)
                out.push_back(*e);
            else
                ok = false;
        }
        if (!ok) return std::nullopt;
        return FieldValue(std::move(out));
    }

    std::vector<Problem>& _problems;
};

// Fields keep the order in which they are added, which Describe prints and LoadInto uses for its
// indexes. The asserts do nothing in builds with NDEBUG.
void SchemaBase::AddField(Field field) {
    // Programmer errors in a schema definition, caught on the first run.
    assert(std::none_of(_fields.begin(), _fields.end(), [&](const Field& f) { return f.key == field.key; }));
    assert(field.minFloat <= field.maxFloat);
    assert(field.minInt <= field.maxInt);
    assert(field.minCount <= field.maxCount);
    _fields.push_back(std::move(field));
}

// The object must be of the type the setters and rules were written for, since it arrives as a
// bare pointer. Values are set as they are read, so after a false return the object may hold some
// new values beside its old ones.
bool SchemaBase::LoadInto(const ConfigFile& file, void* object, std::vector<std::string>& errors) const {
    std::vector<Problem> problems;
    SchemaReader reader(problems);
    // A table missing from the file is no error in itself: no field is set, and the rules below
    // still judge the object as it came in.
    const std::optional<Value> table = file.Find(_table);
    int tableLine = 0;
    // Points from each field to the value the file gave for it, or null. The pointers lead into
    // table, which lives until the function returns.
    std::vector<const Value*> given(_fields.size(), nullptr);

    if (table && table->kind != VKind::Table) {
        reader.Report(table->line, _table, "expected table, got " + Got(*table));
    } else if (table) {
        tableLine = table->line;
        for (std::size_t i = 0; i < table->keys.size(); ++i) {
            const std::string& key = table->keys[i];
            const Value& value = table->items[i];
            const std::string path = _table + "." + key;
            auto field =
                std::find_if(_fields.begin(), _fields.end(), [&](const Field& f) { return f.key == key; });
            if (field == _fields.end()) {
                std::string what = "unknown key";
                const Field* nearest = nullptr;
                std::size_t best = 3; // further than this is a different word, not a typo
                for (const Field& f : _fields) {
                    const std::size_t d = Distance(key, f.key);
                    // Only a strictly smaller distance replaces the candidate, so in a tie the
                    // field added first is suggested. Starting at 3 means at most two edits are
                    // forgiven.
                    if (d < best) best = d, nearest = &f;
                }
                if (nearest) what += " (did you mean '" + Escaped(nearest->key, 120) + "'?)";
                reader.Report(value.line, path, what);
                continue;
            }
            // Recorded so that a broken rule can later quote the value and its line.
            given[static_cast<std::size_t>(field - _fields.begin())] = &value;
            if (auto read = reader.Read(*field, value, path)) field->set(object, *read);
        }
    }

    // A rule may compare several fields, and after a failed read it would be judging leftover
    // values and adding misleading errors.
    if (problems.empty()) {
        for (const Rule& rule : _rules) {
            if (rule.holds(object)) continue;
            const Value* value = nullptr;
            for (std::size_t i = 0; i < _fields.size(); ++i)
                if (_fields[i].key == rule.key) value = given[i];
            // When the file didn't give the rule's key, the error points at the table's line and
            // leaves out the "got" part. If the table is missing as well, the line is 0.
            reader.Report(value ? value->line : tableLine, _table + "." + rule.key,
                          "expected " + rule.message + (value ? ", got " + Got(*value) : ""));
        }
    }

    // The file's order reads best: fields are matched in map order, not as written.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& p : problems) {
        if (p.line > 0)
            errors.push_back(file.Path() + ":" + std::to_string(p.line) + ": " + p.text);
        else
            errors.push_back(file.Path() + ": " + p.text);
    }
    return problems.empty();
}

// Goes over the top level of the file and adds one error for each name not in `tables`; the match
// is exact, including case. A listed name passes whatever kind of value it holds, since LoadInto
// reports one that isn't a table.
bool RefuseUnknownTables(const ConfigFile& file, const std::vector<std::string>& tables,
                         std::vector<std::string>& errors) {
    const Value root = file.Root();
    bool ok = true;
    for (std::size_t i = 0; i < root.keys.size(); ++i) {
        const std::string& key = root.keys[i];
        if (std::find(tables.begin(), tables.end(), key) != tables.end()) continue;
        ok = false;
        const Value& value = root.items[i];
        std::string what = value.kind == VKind::Table ? "unknown table" : "unknown key outside any table";
        const std::string* nearest = nullptr;
        std::size_t best = 3;
        // The same limit of two edits as for field names. Case doesn't count in the distance, so a
        // table written "snake" is pointed to "Snake".
        for (const std::string& t : tables) {
            const std::size_t d = Distance(key, t);
            if (d < best) best = d, nearest = &t;
        }
        if (nearest) what += " (did you mean '" + *nearest + "'?)";
        errors.push_back(file.Path() + (value.line > 0 ? ":" + std::to_string(value.line) : std::string()) +
                         ": key '" + Escaped(key, 120) + "': " + what);
    }
    return ok;
}

std::string SchemaBase::Describe() const {
    std::string out = "[" + _table + "]\n";
    // Uses the same wording as the errors, so the description and the messages can't drift apart.
    for (const Field& f : _fields) out += f.key + ": " + SchemaReader::Expect(f) + "\n";
    for (const Rule& r : _rules) out += r.key + ": must be " + r.message + "\n";
    return out;
}

} // namespace eng
