/*
 * Runs a table of raw names through CheckPlayerName, which returns the name as kept or nothing
 * along with a reason in `error`. Rows with a `kept` text must come back exactly so, and rows with
 * nullptr must be refused with a reason that is not empty.
 */
#include "server/PlayerName.h"

#include <gtest/gtest.h>

namespace srv {
namespace {

TEST(PlayerNameTest, LettersDigitsSpacesDashesAndUnderscoresOfAnyScript) {
    struct Case {
        const char* raw;
        const char* kept; // nullptr: refused
    };
    const Case cases[] = {
        {"Zed", "Zed"},
        {"  Zed  ", "Zed"},
        {"\tZed\n", "Zed"},
        {"\u3000Zed\u3000", "Zed"}, // ideographic spaces trim too
        {"Zed 2", "Zed 2"},
        {"a-b_c", "a-b_c"},
        {"Zoë", "Zoë"},
        {"Ærøskøbing", "Ærøskøbing"},
        {"Дмитрий", "Дмитрий"},
        {"山田太郎", "山田太郎"},
        {"محمد٣", "محمد٣"},
        {"abcdefghijklmnop", "abcdefghijklmnop"}, // 16
        {"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ", "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"}, // 16 characters, 32 bytes
        {"abcdefghijklmnopq", nullptr},           // 17
        {"", nullptr},
        {"    ", nullptr},
        {"a<b", nullptr},
        {"a.b", nullptr},
        {"a\u200Bb", nullptr}, // zero-width space
        {"a\u0007b", nullptr},
        {"a\tb", nullptr}, // only the plain space inside
        {"😀", nullptr},
        {"Robert'); DROP TABLE players;--", nullptr},
        {"\xC3", nullptr},         // cut short
        {"\xC0\xAF", nullptr},     // overlong
        {"\xED\xA0\x80", nullptr}, // a surrogate
        {"\xF4\x90\x80\x80", nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        auto name = CheckPlayerName(c.raw, error);
        if (c.kept) {
            // A wrong refusal puts its reason into the compared string, so the failure message
            // shows why the name was turned down.
            EXPECT_EQ(name.value_or("<refused: " + error + ">"), c.kept) << c.raw;
        } else {
            EXPECT_FALSE(name) << c.raw << " kept as " << name.value_or("");
            EXPECT_FALSE(error.empty()) << c.raw;
        }
    }
    // Stands after the table, so when rows in other scripts fail, this line also names the locale
    // as a likely cause.
    ASSERT_TRUE(UnicodeNamesAvailable()) << "the tests need the C.UTF-8 locale";
}

} // namespace
} // namespace srv
