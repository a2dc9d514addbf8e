/*
 * Reads a JSON request body in one pass into a flat map from field name to plain value, then lets
 * callers check it. ParseJsonBody drives nlohmann's SAX parser, whose callbacks land in
 * FlatObject; that tracks the nesting depth and the current key, and a callback that returns false
 * ends the scan at once. OnlyFields then refuses extra names, and StringField and IntegerField
 * pull out typed values. A failure puts a message in `error`, while success leaves `error` as it
 * was.
 */
#include "server/JsonBody.h"

#include <nlohmann/json.hpp>

namespace srv {
namespace {

// Cutting at 64 bytes can split a UTF-8 character, and dump() would throw on that by default; the
// replace handler substitutes it instead.
std::string Quoted(const std::string& key) {
    // Field names come from the client: show them as JSON would, and never at length.
    const std::string shown =
        nlohmann::json(key.substr(0, 64)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return "'" + shown.substr(1, shown.size() - 2) + "'";
}

class FlatObject : public nlohmann::json_sax<nlohmann::json> {
  public:
    JsonBody body;
    std::string error;

    bool null() override { return Value(nullptr); }
    bool boolean(bool v) override { return Value(v); }
    // The parser reports negative integers here and the others through number_unsigned, so -5 is
    // stored as int64_t but 5 as uint64_t. IntegerField has to look for both.
    bool number_integer(number_integer_t v) override { return Value(int64_t(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Value(uint64_t(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Value(double(v)); }
    bool string(string_t& v) override { return Value(std::move(v)); }
    bool binary(binary_t&) override { return Value(JsonComposite{}); }
    bool start_object(std::size_t) override {
        if (_depth++ == 0) return true;
        return Composite();
    }
    bool key(string_t& k) override {
        // Kept for the value that follows and for the messages that name the field.
        if (_depth == 1) _key = std::move(k);
        return true;
    }
    bool end_object() override {
        --_depth;
        return true;
    }
    bool start_array(std::size_t) override {
        if (_depth == 0) return Fail("body must be a JSON object");
        ++_depth;
        return Composite();
    }
    bool end_array() override {
        --_depth;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        if (error.empty()) error = "body is not valid JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

  private:
    bool Fail(std::string message) {
        // The first message wins.
        if (error.empty()) error = std::move(message);
        return false;
    }
    // No field of any route takes an object or an array: the scan stops at the first.
    bool Composite() {
        if (_depth != 2) return Fail("body must be a JSON object");
        return Fail("field " + Quoted(_key) + " must not be an object or an array");
    }
    bool Value(JsonValue v) {
        if (_depth == 0) return Fail("body must be a JSON object");
        if (_depth > 1) return true;
        // emplace leaves an existing entry alone and reports false, so {"a":1,"a":2} is refused
        // rather than one value silently winning.
        if (!body.fields.emplace(_key, std::move(v)).second)
            return Fail("field " + Quoted(_key) + " appears twice");
        return true;
    }

    int _depth = 0;
    std::string _key;
};

} // namespace

std::optional<JsonBody> ParseJsonBody(std::string_view text, std::string& error) {
    FlatObject sax;
    // The `true` makes the parse strict, so text after the closing brace is an error; the `false`
    // refuses comments.
    const bool ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
    if (ok) return std::move(sax.body);
    error = sax.error.empty() ? "body must be a JSON object" : sax.error;
    return std::nullopt;
}

bool OnlyFields(const JsonBody& body, std::initializer_list<std::string_view> allowed, std::string& error) {
    // The map is sorted, so with several unknown fields the one reported is the first in key
    // order, not in body order.
    for (const auto& [key, value] : body.fields) {
        bool known = false;
        for (std::string_view a : allowed) known = known || key == a;
        if (!known) {
            error = "unknown field " + Quoted(key);
            return false;
        }
    }
    return true;
}

std::optional<std::string> StringField(const JsonBody& body, const std::string& key, std::string& error) {
    auto found = body.fields.find(key);
    if (found == body.fields.end()) {
        error = "field " + Quoted(key) + " is missing";
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&found->second)) return *s;
    error = "field " + Quoted(key) + " must be a string";
    return std::nullopt;
}

std::optional<int64_t> IntegerField(const JsonBody& body, const std::string& key, int64_t min, int64_t max,
                                    std::string& error) {
    auto found = body.fields.find(key);
    if (found == body.fields.end()) {
        error = "field " + Quoted(key) + " is missing";
        return std::nullopt;
    }
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    std::optional<int64_t> value;
    if (const auto* i = std::get_if<int64_t>(&found->second)) value = *i;
    // A value above INT64_MAX would not fit the cast, so it leaves `value` empty and gets the
    // range message. So do 5.0, stored as a double, and "5", stored as a string.
    if (const auto* u = std::get_if<uint64_t>(&found->second); u && *u <= uint64_t(INT64_MAX))
        value = int64_t(*u);
    if (!value || *value < min || *value > max) {
        error = "field " + Quoted(key) + " must be " + range;
        return std::nullopt;
    }
    return value;
}

} // namespace srv
