#pragma once
// The real quillaby-server, started on a free loopback port for a test and stopped with SIGTERM.
#include "server/TestStores.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace srv::test {

// NOLINTNEXTLINE(bugprone-exception-escape): json's members are judged able to throw; a test may.
struct Reply {
    int status = 0; // 0: no answer
    nlohmann::json body;
    std::string text;
    std::string retryAfter;
    std::string allow;
};

// Runs the program to its end; returns the exit code, with its standard output and error in `output`.
int RunProgram(const std::vector<std::string>& args, std::string& output);

class ServerProcess {
  public:
    // `config` is the text of a server.toml; empty uses one with the rate limits off.
    ServerProcess(const std::string& storeUrl, const TempDir& dir, const std::string& config = "");
    ~ServerProcess(); // Stop() when still running
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return _port; }
    int Pid() const { return _pid; }
    // SIGTERM, then waits; returns the exit code (-1 when it had to be killed after a timeout).
    int Stop();
    std::string Log() const;

    Reply Get(const std::string& path);
    Reply Send(const std::string& method, const std::string& path, const std::string& body,
               const std::string& token = "");
    // A new player: {id, token}.
    std::pair<std::string, std::string> NewPlayer(const std::string& name);
    Reply Submit(const std::string& token, const std::string& runId, long long score,
                 const std::string& recording = "rec");

  private:
    std::string _logPath;
    int _pid = -1;
    int _port = 0;
};

// The program's path, as built.
std::string ServerProgram();

// The config the tests use unless they pass their own: no rate limits, short keep-alive, runs ranked
// as sent (their recordings are no runs).
extern const char* const kTestConfig;

} // namespace srv::test
