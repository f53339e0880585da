// What the ranking server's tests run for real: the server program as a child
// process on a free port, and a throwaway PostgreSQL cluster in a temporary
// folder (started as the postgres user when the tests run as root).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace rankd_test {

// Polls until ready() holds or the time is up; true when it held. Waits on
// what the programs do: the time only ends a test that would hang.
bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(120));

std::string ReadFile(const std::string& path);
// A fresh folder under TMPDIR, removed by the caller.
std::string MakeTempDir(const char* tag);
// The address a client gives for a server on this machine's port.
inline std::string LocalAddress(int port) { return "http://127.0.0.1:" + std::to_string(port); }

class ServerProcess {
public:
    ~ServerProcess() { Kill(); }
    // Starts the program with the arguments (plus --listen 127.0.0.1:0), its
    // standard error going to a new file `log`, and waits until it says where
    // it listens; false when it ended instead.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& log);
    int port() const { return port_; }
    std::string address() const { return LocalAddress(port_); }
    pid_t pid() const { return pid_; }
    const std::string& log() const { return log_; }
    // SIGTERM and wait; the exit status, or -1 when it did not exit within
    // the limit (then it is killed).
    int Stop(std::chrono::seconds limit = std::chrono::seconds(120));
    // SIGKILL and wait.
    void Kill();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
};

class PgCluster {
public:
    ~PgCluster() { Stop(); }
    // Empty when PostgreSQL is not installed.
    static std::string BinDir();
    // False with a message when it could not start.
    bool Start(std::string* error);
    void Stop();
    // A new empty database, by its URL.
    std::string NewDatabase(const std::string& name);
    // One value of a query, through psql.
    std::string Query(const std::string& database, const std::string& sql);
    bool running() const { return !dir_.empty(); }

private:
    std::string Run(const std::string& command, int* status = nullptr);
    std::string dir_;
    int port_ = 0;
};

// One value of a query on an SQLite file, through the sqlite3 program.
std::string SqliteQuery(const std::string& file, const std::string& sql);

} // namespace rankd_test
