#pragma once
// Designer settings: one Schema<T> per plain settings struct says, once per field, its TOML key,
// type and allowed range, and then both loads the struct from its table and validates it.
//
//   Schema<GamePlayManagerSettings> s("GamePlayManager");
//   s.Float("startingSpeed", &GamePlayManagerSettings::startingSpeed, 0.0f, 100.0f)
//    .Int("poolSize", &GamePlayManagerSettings::poolSize, 2, 1000);
//   std::vector<std::string> errors;
//   if (!s.Load(file, settings, errors)) { /* print errors, refuse to start */ }
//
// Loading rules: a key absent from the table keeps the struct's current value (its initialiser);
// an absent table keeps them all. Unknown keys, wrong types, out-of-range values, lists of the
// wrong length and failed checks are errors, one line each: "FILE:LINE: key 'Table.key': ...".
// An integer is accepted where a float is expected; a float where an integer is expected is not.
// NaN and infinities are never accepted. Ranges are inclusive; leaving a bound out means the
// member type's own limit.
#include "platform/config/ConfigFile.h"
#include "platform/engine/Color.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

// The type-erased part: field descriptions, the reading and the checking. Schema<T> only adds the
// member-pointer setters.
class SchemaBase {
  public:
    const std::string& Table() const { return _table; }
    // One line per key: "key  type and range", then one per check. For --help style docs.
    std::string Describe() const;

  protected:
    friend class SchemaReader; // Schema.cpp's reader works on the descriptions below

    enum class Kind { Float, Int, Bool, String, FloatList, IntList, Color, ColorList };
    // What a field hands its setter, already converted and range-checked:
    // Float -> double, Int -> long long, Bool, String, FloatList -> vector<double>,
    // IntList -> vector<long long>, Color, ColorList -> vector<Color>.
    using FieldValue = std::variant<double, long long, bool, std::string, std::vector<double>,
                                    std::vector<long long>, eng::Color, std::vector<eng::Color>>;

    struct Field {
        std::string key;
        Kind kind = Kind::Float;
        // Float and FloatList elements. `narrow` when the member is a float, so bounds are
        // compared and printed in single precision (0.1f is "0.1", and 0.1 in the file passes it).
        double minFloat = 0, maxFloat = 0;
        bool narrow = false;
        bool floatOpenLow = false, floatOpenHigh = false;
        // Int and IntList elements, clamped to the member type.
        long long minInt = 0, maxInt = 0;
        // Lists.
        std::size_t minCount = 0, maxCount = std::numeric_limits<std::size_t>::max();
        std::function<void(void*, const FieldValue&)> set;
    };

    struct Rule {
        std::string key;
        std::string message;
        std::function<bool(const void*)> holds;
    };

    explicit SchemaBase(std::string table) : _table(std::move(table)) {}

    void AddField(Field field);
    void AddRule(Rule rule) { _rules.push_back(std::move(rule)); }
    // Reads the table into *object (a T) and runs the checks; appends errors. Checks run only when
    // every field read cleanly, so they never report on a value already rejected.
    bool LoadInto(const ConfigFile& file, void* object, std::vector<std::string>& errors) const;

    template <class F> static void FloatBounds(Field& f, F lo, F hi) {
        f.minFloat = lo;
        f.maxFloat = hi;
        f.narrow = std::is_same_v<F, float>;
        f.floatOpenLow = lo == std::numeric_limits<F>::lowest();
        f.floatOpenHigh = hi == std::numeric_limits<F>::max();
    }
    template <class I> static long long ClampToInt64(I v) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(long long)) {
            constexpr auto top = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
            return v > top ? std::numeric_limits<long long>::max() : static_cast<long long>(v);
        } else {
            return static_cast<long long>(v);
        }
    }
    template <class I> static void IntBounds(Field& f, I lo, I hi) {
        f.minInt = ClampToInt64(lo);
        f.maxInt = ClampToInt64(hi);
    }

  private:
    std::string _table;
    std::vector<Field> _fields;
    std::vector<Rule> _rules;
};

template <class F>
concept SchemaFloat = std::same_as<F, float> || std::same_as<F, double>;
template <class I>
concept SchemaInt = std::integral<I> && !std::same_as<I, bool> && sizeof(I) <= sizeof(long long);

template <class T> class Schema : public SchemaBase {
  public:
    // `table` is the TOML table holding this struct: "GamePlayManager" reads [GamePlayManager].
    explicit Schema(std::string table) : SchemaBase(std::move(table)) {}

    template <SchemaFloat F>
    Schema& Float(std::string key, F T::*member,
                  std::type_identity_t<F> minValue = std::numeric_limits<F>::lowest(),
                  std::type_identity_t<F> maxValue = std::numeric_limits<F>::max()) {
        Field f = Make(std::move(key), Kind::Float);
        FloatBounds<F>(f, minValue, maxValue);
        f.set = [member](void* o, const FieldValue& v) {
            static_cast<T*>(o)->*member = static_cast<F>(std::get<double>(v));
        };
        return Add(std::move(f));
    }

    template <SchemaInt I>
    Schema& Int(std::string key, I T::*member,
                std::type_identity_t<I> minValue = std::numeric_limits<I>::min(),
                std::type_identity_t<I> maxValue = std::numeric_limits<I>::max()) {
        Field f = Make(std::move(key), Kind::Int);
        IntBounds<I>(f, minValue, maxValue);
        f.set = [member](void* o, const FieldValue& v) {
            static_cast<T*>(o)->*member = static_cast<I>(std::get<long long>(v));
        };
        return Add(std::move(f));
    }

    Schema& Bool(std::string key, bool T::*member) {
        Field f = Make(std::move(key), Kind::Bool);
        f.set = [member](void* o, const FieldValue& v) { static_cast<T*>(o)->*member = std::get<bool>(v); };
        return Add(std::move(f));
    }

    Schema& String(std::string key, std::string T::*member) {
        Field f = Make(std::move(key), Kind::String);
        f.set = [member](void* o, const FieldValue& v) {
            static_cast<T*>(o)->*member = std::get<std::string>(v);
        };
        return Add(std::move(f));
    }

    template <SchemaFloat F>
    Schema& FloatList(std::string key, std::vector<F> T::*member, std::size_t minCount = 0,
                      std::size_t maxCount = std::numeric_limits<std::size_t>::max(),
                      std::type_identity_t<F> minValue = std::numeric_limits<F>::lowest(),
                      std::type_identity_t<F> maxValue = std::numeric_limits<F>::max()) {
        Field f = Make(std::move(key), Kind::FloatList);
        FloatBounds<F>(f, minValue, maxValue);
        f.minCount = minCount;
        f.maxCount = maxCount;
        f.set = [member](void* o, const FieldValue& v) {
            const auto& in = std::get<std::vector<double>>(v);
            auto& out = static_cast<T*>(o)->*member;
            out.clear();
            for (double x : in) out.push_back(static_cast<F>(x));
        };
        return Add(std::move(f));
    }

    template <SchemaInt I>
    Schema& IntList(std::string key, std::vector<I> T::*member, std::size_t minCount = 0,
                    std::size_t maxCount = std::numeric_limits<std::size_t>::max(),
                    std::type_identity_t<I> minValue = std::numeric_limits<I>::min(),
                    std::type_identity_t<I> maxValue = std::numeric_limits<I>::max()) {
        Field f = Make(std::move(key), Kind::IntList);
        IntBounds<I>(f, minValue, maxValue);
        f.minCount = minCount;
        f.maxCount = maxCount;
        f.set = [member](void* o, const FieldValue& v) {
            const auto& in = std::get<std::vector<long long>>(v);
            auto& out = static_cast<T*>(o)->*member;
            out.clear();
            for (long long x : in) out.push_back(static_cast<I>(x));
        };
        return Add(std::move(f));
    }

    // In TOML: [r, g, b] or [r, g, b, a] with each in [0, 1] (alpha defaults to 1), or a
    // "#RRGGBB" / "#RRGGBBAA" string.
    Schema& Color(std::string key, eng::Color T::*member) {
        Field f = Make(std::move(key), Kind::Color);
        f.set = [member](void* o, const FieldValue& v) {
            static_cast<T*>(o)->*member = std::get<eng::Color>(v);
        };
        return Add(std::move(f));
    }

    Schema& ColorList(std::string key, std::vector<eng::Color> T::*member, std::size_t minCount = 0,
                      std::size_t maxCount = std::numeric_limits<std::size_t>::max()) {
        Field f = Make(std::move(key), Kind::ColorList);
        f.minCount = minCount;
        f.maxCount = maxCount;
        f.set = [member](void* o, const FieldValue& v) {
            static_cast<T*>(o)->*member = std::get<std::vector<eng::Color>>(v);
        };
        return Add(std::move(f));
    }

    // A rule across fields, checked on the loaded struct. A failure is reported at `key`'s line
    // (the table's line when the key is not in the file) as "expected MESSAGE".
    Schema& Check(std::string key, std::function<bool(const T&)> rule, std::string message) {
        AddRule(Rule{std::move(key), std::move(message),
                     [rule = std::move(rule)](const void* o) { return rule(*static_cast<const T*>(o)); }});
        return *this;
    }

    // Loads the table into `out`. On success `out` holds the file's values over its own; on
    // failure `out` is left as it was and `errors` has one line per problem.
    bool Load(const ConfigFile& file, T& out, std::vector<std::string>& errors) const {
        T work = out;
        if (!LoadInto(file, &work, errors)) return false;
        out = std::move(work);
        return true;
    }

  private:
    static Field Make(std::string key, Kind kind) {
        Field f;
        f.key = std::move(key);
        f.kind = kind;
        return f;
    }
    Schema& Add(Field f) {
        AddField(std::move(f));
        return *this;
    }
};

// Every top-level key of the file must name one of `tables`: a misspelt table header or a key outside
// any table is refused like an unknown key ("FILE:LINE: key 'Snak': unknown table (did you mean
// 'Snake'?)"), instead of leaving the table it meant at its built-in values. False when one was found.
bool RefuseUnknownTables(const ConfigFile& file, const std::vector<std::string>& tables,
                         std::vector<std::string>& errors);

// Loads a file's settings structs schema by schema and remembers their tables, so that Finish refuses
// every other table: a new settings struct is known the moment it is loaded.
class TableLoader {
  public:
    TableLoader(const ConfigFile& file, std::vector<std::string>& errors) : _file(file), _errors(errors) {}
    template <class T> TableLoader& operator()(const Schema<T>& schema, T& out) {
        _tables.push_back(schema.Table());
        _ok = schema.Load(_file, out, _errors) && _ok;
        return *this;
    }
    // True when every table loaded cleanly and the file holds no other.
    bool Finish() { return RefuseUnknownTables(_file, _tables, _errors) && _ok; }

  private:
    const ConfigFile& _file;
    std::vector<std::string>& _errors;
    std::vector<std::string> _tables;
    bool _ok = true;
};

} // namespace eng
