// The server and PostgreSQL as real processes for the tests.
#include "rankd_process.h"

#include <fcntl.h>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace rankd_test {

namespace fs = std::filesystem;

// Checks the condition before any sleep, so a condition already true returns at once. Otherwise it
// retries every 20 ms and returns false once the limit has passed.
bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// polling in ServerProcess::Start relies on before the log exists.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Uses TMPDIR unless it is unset or empty. mkdtemp fills in the six X's in place, so pattern
// becomes the created path; an empty string means failure.
std::string MakeTempDir(const char* tag)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Port 0 makes the kernel choose a free port. The server writes the chosen port to its log, and
// this method reads it from there.
bool ServerProcess::Start(const std::string& program, const std::vector<std::string>& args, const std::string& log)
{
    log_ = log;
    std::vector<std::string> all = {program, "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings held by all. The child gets a copy of them at fork, so they are
    // still valid at execv.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    // In the child, stderr goes to the truncated log, and stdin and stdout go to /dev/null. Exit
    // code 127 means execv failed.
    if (pid_ == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
    bool exited = false;
    // Rereads the log every 20 ms until the port appears or the child has exited. A child reaped
    // here must not be waited on again, hence pid_ = -1 below.
    const bool up = WaitFor([&] {
        std::smatch m;
        const std::string text = ReadFile(log);
        if (std::regex_search(text, m, listening))
            port_ = std::stoi(m[1]);
        int status = 0;
        exited = waitpid(pid_, &status, WNOHANG) == pid_;
        return exited || port_ > 0;
    });
    if (exited)
        pid_ = -1;
    // On timeout the child may still be running. pid_ stays set in that case, so a later Kill can
    // still end it.
    return up && !exited;
}

// Returns the exit code only for a normal exit within the limit. Death by signal, a timeout that
// ends in SIGKILL, or no process at all give -1.
int ServerProcess::Stop(std::chrono::seconds limit)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill()
{
    if (pid_ <= 0)
        return;
    // The blocking waitpid reaps the child, so no zombie remains and the pid is not signalled
    // again.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PgCluster::BinDir()
{
    // Looks for the layout with one folder per version, /usr/lib/postgresql/<version>/bin. When
    // nothing matches, best stays empty and Start reports PostgreSQL as missing.
    glob_t g{};
    std::string best;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            const std::string dir = fs::path(g.gl_pathv[i]).parent_path().string();
            // Versions compare as numbers: 9 < 15.
            const auto version = [](const std::string& d) {
                // The version is the name of the folder above bin; std::atoi reads its leading
                // number.
                return std::atoi(fs::path(d).parent_path().filename().c_str());
            };
            if (best.empty() || version(dir) > version(best))
                best = dir;
        }
    globfree(&g);
    return best;
}

namespace {

// What a shell command printed (both streams), and its exit status.
std::string Shell(const std::string& command, int* status = nullptr)
{
    // 2>&1 merges the command's error output into the returned text. If popen fails, the output is
    // empty and status is left untouched.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    if (p == nullptr)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    const int rc = pclose(p);
    if (status != nullptr)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace

std::string PgCluster::Run(const std::string& command, int* status)
{
    // PostgreSQL refuses to run as root: the tests, as CI runs them, are root.
    return Shell(geteuid() == 0 ? "runuser -u postgres -- " + command : command, status);
}

// Order matters: the folder belongs to postgres before initdb runs as postgres, and initdb must
// succeed before the cluster can start.
bool PgCluster::Start(std::string* error)
{
    const std::string bin = BinDir();
    if (bin.empty()) {
        *error = "PostgreSQL is not installed (scripts/setup.sh installs it)";
        return false;
    }
    dir_ = MakeTempDir("rankd-pg");
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        if (pg == nullptr) {
            *error = "no postgres user";
            return false;
        }
        if (chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
            *error = "cannot give the cluster's folder to postgres";
            return false;
        }
    }
    int status = 0;
    // Trust authentication lets NewDatabase and Query connect as postgres without a password.
    // --no-sync skips the flushes to disk that a throwaway cluster does not need.
    std::string out = Run(bin + "/initdb -D " + dir_ + "/data -A trust -U postgres -E UTF8 --locale=C.UTF-8 --no-sync",
                          &status);
    if (status != 0) {
        *error = "initdb: " + out;
        return false;
    }
    // A free port: the kernel's choice, given back just before the server takes it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The socket is bound to port 0 so the kernel picks a port, and closed before pg_ctl
        // starts. Something else can take the port in that gap, hence the five attempts.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        close(s);
        // -w with -t 60 makes pg_ctl wait up to 60 seconds for the start. -k puts the cluster's
        // socket in the temporary folder.
        out = Run(bin + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/log -w -t 60 -o \"-p " + std::to_string(port_) +
                      " -k " + dir_ + " -c listen_addresses=127.0.0.1 -c max_connections=200\" start",
                  &status);
        if (status == 0)
            return true;
    }
    *error = "pg_ctl start: " + out + ReadFile(dir_ + "/log");
    return false;
}

// Does nothing if the cluster never started or has already stopped, because dir_ is cleared at the
// end. The error_code overload keeps a failed removal from throwing.
void PgCluster::Stop()
{
    if (dir_.empty())
        return;
    Run(BinDir() + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
}

std::string PgCluster::NewDatabase(const std::string& name)
{
    // createdb's output and status are ignored. A failure shows up later, when the server cannot
    // open the database.
    Run(BinDir() + "/createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U postgres " + name);
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

// -t prints rows only and -A prints them unaligned, so a COUNT comes back as a bare number once
// trailing newlines and spaces are stripped. The SQL sits inside double quotes on the command
// line, which is why callers write literals in single quotes.
std::string PgCluster::Query(const std::string& database, const std::string& sql)
{
    std::string out = Run(BinDir() + "/psql -h 127.0.0.1 -p " + std::to_string(port_) + " -U postgres -d " + database +
                          " -tA -c \"" + sql + "\"");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string SqliteQuery(const std::string& file, const std::string& sql)
{
    // The output includes the error stream, so a failed query returns its message instead of a
    // count, and the caller's comparison fails.
    std::string out = Shell("sqlite3 " + file + " \"" + sql + "\"");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace rankd_test
