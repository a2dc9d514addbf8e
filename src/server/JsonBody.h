#pragma once
// A request body: one JSON object of plain values, read without building a document (a deep or huge
// body costs nothing beyond its scan). Nested objects and arrays are kept only as "composite", since
// no field of the API takes one.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace srv {

struct JsonComposite {};
using JsonValue = std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, std::string, JsonComposite>;

struct JsonBody {
    std::map<std::string, JsonValue> fields;
};

// The object, or none with `error` set ("body must be a JSON object", "field 'x' appears twice").
std::optional<JsonBody> ParseJsonBody(std::string_view text, std::string& error);

// Checks the fields against the names in `allowed`; the first one not there is reported.
bool OnlyFields(const JsonBody& body, std::initializer_list<std::string_view> allowed, std::string& error);
// The field as a string / a whole number, or none with `error` naming the field and what it must be.
std::optional<std::string> StringField(const JsonBody& body, const std::string& key, std::string& error);
std::optional<int64_t> IntegerField(const JsonBody& body, const std::string& key, int64_t min, int64_t max,
                                    std::string& error);

} // namespace srv
