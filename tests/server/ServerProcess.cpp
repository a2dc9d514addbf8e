/*
 * Runs the real server program as a child process and talks to it over HTTP. RunProgram waits for
 * a run that ends by itself, while ServerProcess starts a lasting server, learns its port from the
 * log and stops it with SIGTERM. Requests go through Send or Get, and ToReply turns the library's
 * result into a Reply. The child's pid is the shared state: it is set back to -1 once the child
 * has been waited for, so that no later signal goes to a reused pid.
 */
#include "server/ServerProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace srv::test {

// The half-second read timeout lets tests with unfinished requests get their answer quickly.
const char* const kTestConfig = R"toml(
[http]
threads = 16
keep_alive_timeout_s = 1
read_timeout_ms = 500
[limits]
address_rate = 0.0
submit_rate = 0.0
create_rate = 0.0
[verify]
replay = false
)toml";

std::string ServerProgram() { return QB_SERVER_PROGRAM; }

namespace {

// fork + exec with stdout and stderr to `outFd`; returns the child's pid.
int Spawn(const std::vector<std::string>& args, int outFd) {
    // The pointers borrow the strings in `args`, which must outlive the exec, and the list has to
    // end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(outFd, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    return pid;
}

// A file that can't be opened gives an empty string, so the log can be polled at any time.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

int RunProgram(const std::vector<std::string>& args, std::string& output) {
    // mkstemp replaces the X's in place, so this must be a writable array; afterwards it holds the
    // real path used for reading and unlinking.
    char name[] = "/tmp/qb-server-out-XXXXXX";
    const int fd = mkstemp(name);
    std::vector<std::string> full{ServerProgram()};
    full.insert(full.end(), args.begin(), args.end());
    const int pid = Spawn(full, fd);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
    output = ReadFile(name);
    unlink(name);
    // A program ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServerProcess::ServerProcess(const std::string& storeUrl, const TempDir& dir, const std::string& config) {
    // Numbers the files, so several servers started in one folder keep apart: server0.toml, then
    // server1.toml.
    static int serial = 0;
    const std::string base = (dir.Path() / ("server" + std::to_string(serial++))).string();
    _logPath = base + ".log";
    {
        std::ofstream out(base + ".toml");
        out << (config.empty() ? kTestConfig : config);
    }
    const int fd = open(_logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Port 0 lets the system pick a free port; the loop below reads the chosen one from the log.
    _pid = Spawn({ServerProgram(), "--listen", "127.0.0.1:0", "--store", storeUrl, "--config", base + ".toml",
                  "--log-level", "debug"},
                 fd);
    // The child holds its own copy of the descriptor, and the parent reads the log by its path.
    close(fd);
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch m;
        const std::string log = ReadFile(_logPath);
        if (std::regex_search(log, m, listening)) {
            _port = std::stoi(m[1]);
            return;
        }
        int status = 0;
        // WNOHANG returns 0 while the child runs and its pid once it has ended, so an early exit
        // is reported with its log instead of waiting out the ten seconds.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            throw std::runtime_error("quillaby-server ended at start:\n" + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("quillaby-server did not start listening:\n" + ReadFile(_logPath));
}

ServerProcess::~ServerProcess() {
    if (_pid > 0) Stop();
}

int ServerProcess::Stop() {
    if (_pid <= 0) return -1;
    kill(_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int status = 0;
    while (waitpid(_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL can't be caught, so the wait that follows may block; it also reaps the
            // child.
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
            _pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServerProcess::Log() const { return ReadFile(_logPath); }

namespace {

Reply ToReply(const httplib::Result& r) {
    Reply out;
    // No answer at all leaves the default status 0.
    if (!r) return out;
    out.status = r->status;
    out.text = r->body;
    // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing;
    // `text` still holds the raw bytes.
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    out.retryAfter = r->get_header_value("Retry-After");
    out.allow = r->get_header_value("Allow");
    return out;
}

} // namespace

Reply ServerProcess::Get(const std::string& path) {
    // A new client for each call, so no request depends on a connection left by an earlier one.
    httplib::Client c("127.0.0.1", _port);
    return ToReply(c.Get(path));
}

Reply ServerProcess::Send(const std::string& method, const std::string& path, const std::string& body,
                          const std::string& token) {
    httplib::Client c("127.0.0.1", _port);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    if (method == "POST") return ToReply(c.Post(path, headers, body, "application/json"));
    if (method == "PATCH") return ToReply(c.Patch(path, headers, body, "application/json"));
    if (method == "PUT") return ToReply(c.Put(path, headers, body, "application/json"));
    if (method == "DELETE") return ToReply(c.Delete(path, headers, body, "application/json"));
    // Any other method name is sent as GET, without the body.
    return ToReply(c.Get(path, headers));
}

std::pair<std::string, std::string> ServerProcess::NewPlayer(const std::string& name) {
    Reply r = Send("POST", "/v1/players", nlohmann::json{{"name", name}}.dump());
    if (r.status != 201) throw std::runtime_error("new player: " + std::to_string(r.status) + " " + r.text);
    return {r.body["id"], r.body["token"]};
}

Reply ServerProcess::Submit(const std::string& token, const std::string& runId, long long score,
                            const std::string& recording) {
    return Send("POST", "/v1/runs",
                nlohmann::json{{"run_id", runId}, {"score", score}, {"recording", recording}}.dump(), token);
}

} // namespace srv::test
