// The log's three outlets (standard error, the file, the listener) and what each gets.
#include "platform/engine/Log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using eng::Log;
using eng::LogLevel;

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison in the test and not as an error here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log's settings are static, so they outlive a test. Each test gets its own new directory, and
// TearDown puts the outlets back for whichever test runs next in the same process.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array, and dir
        // takes it only after the call.
        char pattern[] = "/tmp/log-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        Log::SetFile("");
        // Listeners set by a test capture its locals by reference. Dropping the listener here also
        // covers a test that left early through an ASSERT.
        Log::SetListener({});
        Log::SetStderrMinimum(LogLevel::Info);
        Log::SetStderrEnabled(true);
        // With an error code, remove_all reports a failure without throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

TEST_F(LogTest, ARoutineLineKeepsItsLevelButLeavesAQuietStderrAlone) {
    struct Case {
        const char* name;
        LogLevel level;
        bool routine;
        LogLevel stderrMinimum;
        bool onStderr;
    };
    // The last two cases differ only in the minimum: a routine error is held back at Warning but
    // shown at Info, so standard error weighs it below its own level. The level and prefix it
    // carries stay those of an error.
    const Case cases[] = {
        {"error under a summary", LogLevel::Error, false, LogLevel::Warning, true},
        {"warning under a summary", LogLevel::Warning, false, LogLevel::Warning, true},
        {"information under a summary", LogLevel::Info, false, LogLevel::Warning, false},
        {"routine error under a summary", LogLevel::Error, true, LogLevel::Warning, false},
        {"routine error in a window", LogLevel::Error, true, LogLevel::Info, true},
    };
    // Indexed by the numeric value of LogLevel, so the order has to follow the enum: Info,
    // Warning, Error.
    const char* prefix[] = {"[info] ", "[warning] ", "[error] "};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/" + c.name + ".log";
        ASSERT_TRUE(Log::SetFile(file));
        std::vector<std::pair<LogLevel, std::string>> heard;
        // Set after SetFile, as the capture below is, so that only the line under test is counted
        // and not what opening the file writes.
        Log::SetListener([&](LogLevel level, const std::string& line) { heard.emplace_back(level, line); });
        Log::SetStderrMinimum(c.stderrMinimum);
        testing::internal::CaptureStderr();
        if (c.routine)
            Log::Routine(c.level, "Push Create channel .....");
        else
            Log::Write(c.level, "Push Create channel .....");
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = std::string(prefix[int(c.level)]) + "Push Create channel .....\n";
        EXPECT_EQ(err, c.onStderr ? line : "");
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].first, c.level);
        // Opening a file writes a line of its own first. The tested line follows in every case,
        // whether or not standard error got it.
        EXPECT_EQ(ReadAll(file), "[info] log opened\n" + line);
        Log::SetListener({});
        Log::SetFile("");
    }
}

TEST_F(LogTest, AFileThatTakesNoLinesIsFoundWhenItOpens) {
    // /dev/full opens normally and fails each write, so this is false only because SetFile tries a
    // write while opening.
    EXPECT_FALSE(Log::SetFile("/dev/full"));
    EXPECT_EQ(Log::FileError(), "No space left on device");
    EXPECT_FALSE(Log::SetFile(dir + "/no/such/folder/log"));
    EXPECT_FALSE(Log::FileError().empty());
    // A successful open also clears the error kept from the failed one before it.
    EXPECT_TRUE(Log::SetFile(dir + "/log"));
    EXPECT_TRUE(Log::FileError().empty());
}

// A disk that fills while the log writes: said once on standard error, and the file is let go.
TEST_F(LogTest, AFileThatFillsIsSaidOnceOnStderr) {
    const std::string file = dir + "/log";
    // Standard error goes to a pipe: a file would be held to the same size limit.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and cannot reach later tests. The child leaves through _exit, which skips the test
    // framework's cleanup and the stdio buffers copied from the parent.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err[1], 2);
        // Keeps the fifty Info lines off the pipe, so that what arrives is the failure report
        // alone.
        Log::SetStderrMinimum(LogLevel::Error);
        if (!Log::SetFile(file)) _exit(10);
        // By default, passing the size limit kills the process with this signal. Ignored, the
        // write fails with EFBIG, which is the "File too large" expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
        for (int i = 0; i < 50; ++i) Log::Info("a line of the session that fills the disk");
        _exit(Log::FileError().empty() ? 12 : 0);
    }
    // The parent's copy of the write end has to go, or read would never see the end of the pipe
    // and the loop below would hang.
    close(err[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not opened, 11: setrlimit, 12: no error kept";
    // rfind from position 0 tests for a prefix only, so the report may say more after the reason.
    EXPECT_EQ(said.rfind("[error] log file " + file + ": cannot be written (File too large)", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
