/*
 * Checks how TOML text becomes a filled struct, and what is reported when it cannot.
 * ConfigFile::Load reads and parses a file, then Schema::Load copies one table into a Tuning,
 * checking types, ranges and cross-field rules. Most tests write a small file into a TempDir and
 * run both stages through LoadErrors, which merges parse and schema errors into one list. Errors
 * are matched by path, line and wording, so a changed message has to be changed here too. A failed
 * load must leave the target struct untouched.
 */
#include "platform/config/Schema.h"
#include "platform/config/ConfigFile.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using eng::Color;
using eng::ConfigFile;
using eng::Schema;

// Has a member for each kind of field the schema offers. The initialisers matter: they are what
// absent keys must keep, and they satisfy the ranges and the check in MakeSchema.
struct Tuning {
    float startingSpeed = 5.0f;
    float maxSpeed = 20.0f;
    float minGap = 0.5f;
    // A double here and a float above are both registered through Float, so both member types are
    // covered.
    double gravity = -9.5;
    int poolSize = 10;
    // Registered without a range, so the limits come from the type: 0 to 255.
    std::uint8_t layer = 3;
    bool flag = false;
    std::string name = "default";
    std::vector<float> slots = {0.0f, 1.0f};
    std::vector<int> schedule = {1, 2, 3};
    Color tint = eng::White();
    std::vector<Color> colours = {eng::White()};
    // Compares all members, so tests can prove that nothing else changed; a member added later is
    // included automatically.
    bool operator==(const Tuning&) const = default;
};

// Binds each key to a member. List arguments are the least and greatest item count, then the range
// of an item: slots takes 2 to 4 floats, each in [0, 1].
Schema<Tuning> MakeSchema() {
    Schema<Tuning> s("Tuning");
    // The key named in Check decides where a failure is reported, although the rule also reads
    // maxSpeed.
    s.Float("startingSpeed", &Tuning::startingSpeed, 0.0f, 100.0f)
        .Float("maxSpeed", &Tuning::maxSpeed, 0.0f, 100.0f)
        .Float("minGap", &Tuning::minGap, 0.1f, 10.0f)
        .Float("gravity", &Tuning::gravity)
        .Int("poolSize", &Tuning::poolSize, 2, 1000)
        .Int("layer", &Tuning::layer)
        .Bool("flag", &Tuning::flag)
        .String("name", &Tuning::name)
        .FloatList("slots", &Tuning::slots, 2, 4, 0.0f, 1.0f)
        .IntList("schedule", &Tuning::schedule, 1, 8, 0, 50)
        .Color("tint", &Tuning::tint)
        .ColorList("colours", &Tuning::colours, 1, 3)
        .Check(
            "startingSpeed", [](const Tuning& t) { return t.startingSpeed <= t.maxSpeed; },
            "at most maxSpeed");
    return s;
}

// A fresh directory per test, removed afterwards.
class TempDir {
  public:
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and creates the directory
    // under a name not yet in use. A constructor cannot use ASSERT, so failure throws.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quillaby-schema-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    // Binary mode writes the text byte for byte, which the size-limit test counts on. The unnamed
    // stream is closed before the path is returned, so a reader sees the whole file.
    std::string Write(const std::string& name, const std::string& text) const {
        const fs::path file = _path / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    const fs::path& path() const { return _path; }

  private:
    fs::path _path;
};

// Loads `text` through both stages, as the game does; returns every error line.
std::vector<std::string> LoadErrors(const TempDir& dir, const std::string& text, Tuning& out,
                                    std::string* filePath = nullptr) {
    const std::string path = dir.Write("scene.toml", text);
    // Set before loading, so the caller can build the expected message even when parsing fails.
    if (filePath) *filePath = path;
    std::string parseError;
    std::optional<ConfigFile> file = ConfigFile::Load(path, parseError);
    // A file that does not parse never reaches the schema; its one message becomes the whole list.
    if (!file) return {parseError};
    std::vector<std::string> errors;
    const bool ok = MakeSchema().Load(*file, out, errors);
    // Checked on every schema load made here: success and an empty error list have to agree.
    EXPECT_EQ(ok, errors.empty());
    return errors;
}

TEST(SchemaLoad, GoodFileSetsEveryKindOfField) {
    TempDir dir;
    Tuning t;
    const auto errors = LoadErrors(dir, R"(
[Tuning]
startingSpeed = 12.5
maxSpeed = 40
minGap = 0.1
gravity = -1e6
poolSize = 1000
layer = 255
flag = true
name = "Riverside"
slots = [0.0, 0.25, 1]
schedule = [0, 50, 7]
tint = "#FF800040"
colours = [[1, 0, 0], "#00ff00", [0, 0, 1, 0.5]]
)",
                                   t);
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_FLOAT_EQ(t.startingSpeed, 12.5f);
    EXPECT_FLOAT_EQ(t.maxSpeed, 40.0f);
    EXPECT_FLOAT_EQ(t.minGap, 0.1f); // the file's 0.1 meets the single-precision bound 0.1f
    EXPECT_DOUBLE_EQ(t.gravity, -1e6);
    // 1000 is the upper limit itself, so ranges include their ends; the 255, 0 and 50 below test
    // the same.
    EXPECT_EQ(t.poolSize, 1000);
    EXPECT_EQ(t.layer, 255);
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.name, "Riverside");
    EXPECT_EQ(t.slots, (std::vector<float>{0.0f, 0.25f, 1.0f}));
    EXPECT_EQ(t.schedule, (std::vector<int>{0, 50, 7}));
    EXPECT_FLOAT_EQ(t.tint.r, 1.0f);
    // Each hex pair is divided by 255: in "#FF800040", 80 is 128 and gives about 0.502, and the
    // last pair, 40, is 64 and gives an alpha of about 0.251.
    EXPECT_FLOAT_EQ(t.tint.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(t.tint.b, 0.0f);
    EXPECT_FLOAT_EQ(t.tint.a, 64.0f / 255.0f);
    // Fatal on a wrong size, because the lines below index the list.
    ASSERT_EQ(t.colours.size(), 3u);
    // Three components, as a list or as hex, leave alpha at 1.
    EXPECT_EQ(t.colours[0], (Color{1, 0, 0, 1}));
    EXPECT_EQ(t.colours[1], (Color{0, 1, 0, 1}));
    EXPECT_EQ(t.colours[2], (Color{0, 0, 1, 0.5f}));
}

TEST(SchemaLoad, AbsentKeysKeepInitialisers) {
    TempDir dir;
    Tuning t;
    ASSERT_TRUE(LoadErrors(dir, "[Tuning]\npoolSize = 64\n", t).empty());
    Tuning expected;
    expected.poolSize = 64;
    // Comparing the whole struct shows that the one key present changed nothing but its own
    // member.
    EXPECT_EQ(t, expected);
}

// A missing table is no error. The 99 sits under another table, and would fail the check against
// the default maxSpeed of 20 if it were picked up.
TEST(SchemaLoad, MissingTableKeepsEveryInitialiser) {
    TempDir dir;
    Tuning t;
    ASSERT_TRUE(LoadErrors(dir, "[SomethingElse]\nstartingSpeed = 99\n", t).empty());
    EXPECT_EQ(t, Tuning{});
}

// TOML keeps integers and floats apart, so the schema has to convert, inside lists and colours as
// well. The reverse is refused: see the WholeFloatWhereIntExpected case.
TEST(SchemaLoad, IntegerAcceptedWhereFloatExpected) {
    TempDir dir;
    Tuning t;
    ASSERT_TRUE(
        LoadErrors(dir, "[Tuning]\nstartingSpeed = 3\ngravity = -10\nslots = [0, 1]\ntint = [1, 0, 1]\n", t)
            .empty());
    EXPECT_EQ(t.startingSpeed, 3.0f);
    EXPECT_EQ(t.gravity, -10.0);
    EXPECT_EQ(t.slots, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(t.tint, (Color{1, 0, 1, 1}));
}

TEST(SchemaLoad, ChecksSeeTheLoadedValues) {
    TempDir dir;
    Tuning t;
    // Both move together: judged against the old maxSpeed this would fail.
    EXPECT_TRUE(LoadErrors(dir, "[Tuning]\nstartingSpeed = 50\nmaxSpeed = 60\n", t).empty());
    EXPECT_EQ(t.startingSpeed, 50.0f);
}

// One faulty file and the error it must give.
struct BadInput {
    const char* name;
    const char* body; // goes after the header below, whose last line is line 6
    // Counted from 1 in the complete file, header included, so the first line of body is 7.
    int line;
    // Part of the message only; the test builds the path and line prefix itself.
    const char* fragment;
};
// GoogleTest finds this by argument type and prints the case's name in place of raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Lines 1-6; the body starts at line 7.
constexpr const char* kHeader =
    "# tuning used by the schema tests\n[Other]\nstartingSpeed = -1\n\n[Tuning]\n# designer values\n";

// Line numbers point at the offending item. In ListElementOnItsOwnLine the list opens on 7, 0.5 is
// on 8 and the bad 1.5 on 9. When a check fails on an absent key there is no such line, so the
// table header's line, 5, is used: maxSpeed = 1 is below the default startingSpeed of 5. The -1
// under [Other] in the header would be out of range in [Tuning], so it also shows that other
// tables are ignored.
const BadInput kBadInputs[] = {
    {"UnknownKey", "flag = true\nstartingSpeeed = 3\n", 8,
     "key 'Tuning.startingSpeeed': unknown key (did you mean 'startingSpeed'?)"},
    {"UnknownKeyFarFromAny", "wobble = 1\n", 7, "key 'Tuning.wobble': unknown key"},
    {"UnknownSubTable", "[Tuning.extra]\nx = 1\n", 7, "key 'Tuning.extra': unknown key"},
    {"FloatWhereIntExpected", "poolSize = 2.5\n", 7,
     "key 'Tuning.poolSize': expected integer in [2, 1000], got 2.5"},
    {"WholeFloatWhereIntExpected", "poolSize = 3.0\n", 7, "expected integer in [2, 1000], got 3.0"},
    {"StringWhereFloatExpected", "startingSpeed = \"fast\"\n", 7,
     "key 'Tuning.startingSpeed': expected float in [0, 100], got string \"fast\""},
    {"BoolWhereIntExpected", "poolSize = true\n", 7, "expected integer in [2, 1000], got boolean true"},
    {"IntWhereBoolExpected", "flag = 1\n", 7, "key 'Tuning.flag': expected boolean, got 1"},
    {"NumberWhereStringExpected", "name = 4\n", 7, "key 'Tuning.name': expected string, got 4"},
    {"FloatBelowRange", "startingSpeed = -3\n", 7,
     "key 'Tuning.startingSpeed': expected float in [0, 100], got -3"},
    {"FloatAboveRange", "maxSpeed = 100.5\n", 7,
     "key 'Tuning.maxSpeed': expected float in [0, 100], got 100.5"},
    {"FloatJustBelowSinglePrecisionBound", "minGap = 0.0999\n", 7, "expected float in [0.1, 10], got 0.0999"},
    {"IntBelowRange", "poolSize = 1\n", 7, "key 'Tuning.poolSize': expected integer in [2, 1000], got 1"},
    {"IntAboveRange", "poolSize = 1001\n", 7,
     "key 'Tuning.poolSize': expected integer in [2, 1000], got 1001"},
    {"IntTooBigForMemberType", "layer = 256\n", 7,
     "key 'Tuning.layer': expected integer in [0, 255], got 256"},
    {"NegativeForUnsignedMember", "layer = -1\n", 7, "expected integer in [0, 255], got -1"},
    {"NanRejected", "startingSpeed = nan\n", 7, "expected float in [0, 100], got nan"},
    {"InfRejectedWithoutRange", "gravity = -inf\n", 7, "key 'Tuning.gravity': expected float, got -inf"},
    {"ListTooShort", "slots = [0.5]\n", 7,
     "key 'Tuning.slots': expected list of 2 to 4 floats in [0, 1], got 1 item"},
    {"ListTooLong", "slots = [0, 0, 0, 0, 0]\n", 7, "expected list of 2 to 4 floats in [0, 1], got 5 items"},
    {"EmptyIntList", "schedule = []\n", 7,
     "key 'Tuning.schedule': expected list of 1 to 8 integers in [0, 50], got 0 items"},
    {"ListElementOnItsOwnLine", "slots = [\n  0.5,\n  1.5,\n]\n", 9,
     "key 'Tuning.slots[1]': expected float in [0, 1], got 1.5"},
    {"IntListElementWrongType", "schedule = [1, 2.5]\n", 7,
     "key 'Tuning.schedule[1]': expected integer in [0, 50], got 2.5"},
    {"ScalarWhereListExpected", "slots = 0.5\n", 7, "expected list of 2 to 4 floats in [0, 1], got 0.5"},
    {"BadColourDigit", "tint = \"#12G456\"\n", 7,
     "key 'Tuning.tint': expected colour ([r, g, b] or [r, g, b, a] in [0, 1], "
     "or \"#RRGGBB\" / \"#RRGGBBAA\"), got string \"#12G456\""},
    {"ShortColourString", "tint = \"#FFF\"\n", 7, "got string \"#FFF\""},
    {"ColourWithoutHash", "tint = \"FFFFFF\"\n", 7, "got string \"FFFFFF\""},
    {"ColourComponentAboveOne", "tint = [1, 0, 2]\n", 7, "key 'Tuning.tint': expected colour"},
    {"ColourTooFewComponents", "tint = [1, 0]\n", 7, "got [1, 0]"},
    {"ColourListElement", "colours = [\"#FFFFFF\",\n \"red\"]\n", 8,
     "key 'Tuning.colours[1]': expected colour"},
    {"ColourListTooLong", "colours = [\"#000000\", \"#000000\", \"#000000\", \"#000000\"]\n", 7,
     "key 'Tuning.colours': expected list of 1 to 3 colours, got 4 items"},
    {"FailedCheckAtItsKey", "maxSpeed = 10\nstartingSpeed = 50\n", 8,
     "key 'Tuning.startingSpeed': expected at most maxSpeed, got 50"},
    {"FailedCheckOnAbsentKeyAtTableLine", "maxSpeed = 1\n", 5,
     "key 'Tuning.startingSpeed': expected at most maxSpeed"},
    {"StringWithNewlineStaysOnOneLine", "flag = 7\ntint = \"\"\"#FF\nFF\"\"\"\n", 8,
     "got string \"#FF\\nFF\""},
    {"ParseError", "poolSize = = 3\n", 7, ": parse error: "},
    {"ParseErrorDuplicateKey", "poolSize = 3\npoolSize = 4\n", 8, ": parse error: "},
};

// Carries no state of its own; each case builds a fresh directory and struct.
class SchemaErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(SchemaErrors, OneLineNamingFileLineKeyAndExpectation) {
    const BadInput& c = GetParam();
    TempDir dir;
    Tuning t;
    std::string path;
    const auto errors = LoadErrors(dir, std::string(kHeader) + c.body, t, &path);
    // The newline case carries a second, unrelated error (flag = 7) on line 7.
    const std::size_t expectedCount = std::string(c.name) == "StringWithNewlineStaysOnOneLine" ? 2 : 1;
    // Fatal on a wrong count, since back() below needs at least one error.
    ASSERT_EQ(errors.size(), expectedCount) << (errors.empty() ? "" : errors.front());
    // Errors come in file order, so the last one is the case's own even when an earlier line also
    // fails.
    const std::string& e = errors.back();
    EXPECT_EQ(e.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << e;
    EXPECT_NE(e.find(c.fragment), std::string::npos) << e;
    // A newline inside a quoted value has to be escaped, or one error would spread over two lines.
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    EXPECT_EQ(t, Tuning{}) << "a failed load must leave the struct as it was";
}

// Makes a separate test of each row, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(SchemaBadInput, SchemaErrors, ::testing::ValuesIn(kBadInputs), CaseName());

TEST(SchemaErrorsAll, EveryProblemReportedInFileOrderAndChecksWaitForCleanFields) {
    TempDir dir;
    Tuning t;
    std::string path;
    // startingSpeed > maxSpeed would fail the check, but the check is held back while fields fail.
    const auto errors = LoadErrors(
        dir, "[Tuning]\nzeta = 1\nstartingSpeed = 90\nmaxSpeed = 1\nalpha = 2\npoolSize = 0\n", t, &path);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], path + ":2: key 'Tuning.zeta': unknown key");
    EXPECT_EQ(errors[1], path + ":5: key 'Tuning.alpha': unknown key");
    EXPECT_EQ(errors[2], path + ":6: key 'Tuning.poolSize': expected integer in [2, 1000], got 0");
}

// The table's name exists but holds a number. Unlike a missing table this is an error, reported at
// the key's own line.
TEST(SchemaErrorsAll, TableKeyHoldingAValue) {
    TempDir dir;
    Tuning t;
    std::string path;
    const auto errors = LoadErrors(dir, "title = 1\nTuning = 3\n", t, &path);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], path + ":2: key 'Tuning': expected table, got 3");
}

// The expected texts include the line break, so "gravity: float" followed by it also proves that
// no range is printed for a field without one.
TEST(SchemaDescribe, ListsEveryKeyWithTypeAndRange) {
    const std::string d = MakeSchema().Describe();
    for (const char* line :
         {"[Tuning]\n", "startingSpeed: float in [0, 100]\n", "minGap: float in [0.1, 10]\n",
          "gravity: float\n", "poolSize: integer in [2, 1000]\n", "layer: integer in [0, 255]\n",
          "flag: boolean\n", "name: string\n", "slots: list of 2 to 4 floats in [0, 1]\n",
          "schedule: list of 1 to 8 integers in [0, 50]\n", "colours: list of 1 to 3 colours\n",
          "startingSpeed: must be at most maxSpeed\n"})
        EXPECT_NE(d.find(line), std::string::npos) << line << "\nin:\n" << d;
}

TEST(ConfigFileLoad, MissingFileNamesIt) {
    TempDir dir;
    const std::string path = (dir.path() / "absent.toml").string();
    std::string error;
    // Failure shows as an empty result with the reason in error; nothing is thrown.
    EXPECT_FALSE(ConfigFile::Load(path, error));
    EXPECT_EQ(error.rfind(path + ": cannot open", 0), 0u) << error;
    EXPECT_FALSE(ConfigFile::Load(dir.path().string(), error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

// Paths that would hang the loader (a FIFO waits for a writer, a device never ends) or fill memory are
// refused before anything is read.
TEST(ConfigFileLoad, OnlyRegularFilesOfASaneSizeAreRead) {
    TempDir dir;
    const std::string fifo = (dir.path() / "fifo.toml").string();
    // Fatal if the FIFO cannot be made, since the first case below depends on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The "# " and the line break add 3 bytes, so this file is 3 bytes over the limit.
    const std::string big =
        dir.Write("big.toml", "# " + std::string(size_t(ConfigFile::kMaxBytes), 'x') + "\n");
    // Taking those 3 bytes off makes the file exactly kMaxBytes long, which must still load. It
    // holds a single comment, so there is nothing in it to fail parsing.
    const std::string fits =
        dir.Write("fits.toml", "# " + std::string(size_t(ConfigFile::kMaxBytes) - 3, 'x') + "\n");
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {fifo, ": cannot open: is a FIFO"},
        {"/dev/zero", ": cannot open: is a device"},
        {dir.path().string(), ": cannot open: is a directory"},
        {big, ": too large (expected at most 1048576 bytes)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ConfigFile::Load(c.path, error)) << c.path;
        // The path and the reason must open the message; no line number stands between them, as no
        // line was read.
        EXPECT_EQ(error.rfind(c.path + c.says, 0), 0u) << error;
    }
    std::string error;
    EXPECT_TRUE(ConfigFile::Load(fits, error)) << error;
}

TEST(ConfigFileLoad, ParseErrorGivesLineAndColumn) {
    TempDir dir;
    const std::string path = dir.Write("bad.toml", "[A]\nx = 1\ny = \"unterminated\n");
    std::string error;
    EXPECT_FALSE(ConfigFile::Load(path, error));
    EXPECT_EQ(error.rfind(path + ":3: ", 0), 0u) << error;
    EXPECT_NE(error.find(": parse error: "), std::string::npos) << error;
    // "FILE:LINE: COLUMN: parse error: ..." with a numeric column.
    const std::size_t column = path.size() + 4;
    // The 4 added to the path's length skips ":3: ", which leaves the first digit of the column.
    // The bound is checked before indexing, and a digit from 1 to 9 means columns start at 1.
    ASSERT_LT(column, error.size());
    EXPECT_TRUE(error[column] >= '1' && error[column] <= '9') << error;
}

TEST(ConfigFileLoad, HasTableAndPath) {
    TempDir dir;
    const std::string path = dir.Write("t.toml", "value = 3\n[A]\nx = 1\n[A.B]\ny = 2\n[C]\n");
    std::string error;
    auto file = ConfigFile::Load(path, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->Path(), path);
    // A dotted name walks into nested tables, so "A.B" is looked up inside A. C counts although it
    // is empty.
    EXPECT_TRUE(file->HasTable("A"));
    EXPECT_TRUE(file->HasTable("A.B"));
    EXPECT_TRUE(file->HasTable("C"));
    EXPECT_FALSE(file->HasTable("value")); // a key, but not a table
    EXPECT_FALSE(file->HasTable("D"));
    // Copies share the document and outlive the original.
    ConfigFile copy = *file;
    // Destroys the original, so the next check can pass only if the copy keeps the document alive.
    file.reset();
    EXPECT_TRUE(copy.HasTable("A.B"));
}

TEST(ConfigFileLoad, NestedSchemaTable) {
    TempDir dir;
    const std::string path = dir.Write("t.toml", "[Scene.Tuning]\npoolSize = 7\n");
    std::string error;
    auto file = ConfigFile::Load(path, error);
    ASSERT_TRUE(file) << error;
    // The schema's table name may be dotted too, and is looked up by the same path.
    Schema<Tuning> s("Scene.Tuning");
    // A schema need not cover the whole struct; this one registers a single key and the other
    // members keep their initialisers.
    s.Int("poolSize", &Tuning::poolSize, 2, 1000);
    Tuning t;
    std::vector<std::string> errors;
    EXPECT_TRUE(s.Load(*file, t, errors));
    EXPECT_EQ(t.poolSize, 7);
}

} // namespace
