// The parent's side of a verification: the child's folder, limits, input,
// output and end.
#include "verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace rankd {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space up front.
constexpr bool kLimitAddressSpace = false;
#else
// When true, the child's address space is capped at memoryBytes.
constexpr bool kLimitAddressSpace = true;
#endif

// A folder of the child's own, with the game's data linked in: the game
// writes its logs and ranking where it runs, and they go with the folder.
std::string MakeWorkFolder(const std::string& dataDir)
{
    const char* tmp = getenv("TMPDIR");
    // mkdtemp fills in the XXXXXX in place, so the pattern becomes the folder's path; on failure
    // the empty result leaves errno for the caller's message.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quilzold-verify-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    if (!dataDir.empty())
        for (const char* sub : {"image", "sound", "music"}) {
            std::error_code ec;
            // Absolute targets keep the links valid from inside the folder; a missing subfolder or
            // a failed link is skipped, its error kept in ec.
            const fs::path from = fs::absolute(fs::path(dataDir) / sub, ec);
            if (!ec && fs::is_directory(from, ec))
                fs::create_directory_symlink(from, fs::path(pattern) / sub, ec);
        }
    return pattern;
}

void SetLimit(int resource, rlim_t value)
{
    // Soft and hard limits equal, so the child cannot raise them; a failure is ignored.
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// Only async-signal-safe calls between fork and exec: the server has threads.
[[noreturn]] void StartChild(const VerifierConfig& c, const char* folder, int in, int out, char* const argv[])
{
    // The socket end becomes stdin, the pipe end stdout; stderr goes to /dev/null.
    dup2(in, 0);
    dup2(out, 1);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, 2);
    // Exit codes 126 and 127 mark a child that never ran the game; RunVerifier counts them as the
    // server's fault.
    if (chdir(folder) != 0)
        _exit(126);
    // The soft limit sends SIGXCPU at cpuSeconds and the hard limit, one second later, SIGKILL.
    const rlimit cpu{static_cast<rlim_t>(c.cpuSeconds), static_cast<rlim_t>(c.cpuSeconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    if (kLimitAddressSpace)
        SetLimit(RLIMIT_AS, c.memoryBytes);
    SetLimit(RLIMIT_FSIZE, 16u << 20);
    SetLimit(RLIMIT_CORE, 0);
    SetLimit(RLIMIT_NOFILE, 64);
    // Closes every descriptor from 3 up; where close_range fails, the loop closes up to 4095.
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
        for (int fd = 3; fd < 4096; ++fd)
            close(fd);
    execv(c.program.c_str(), argv);
    _exit(127);
}

// Feeds the script and collects the child's line until it closes its end
// or the deadline passes; false on the deadline. Closes `in` in every case.
bool Exchange(int in, int out, const std::string& script, std::string* output,
              std::chrono::steady_clock::time_point deadline)
{
    size_t written = 0;
    // Non-blocking ends, so neither send nor read stalls past the deadline.
    fcntl(in, F_SETFL, O_NONBLOCK);
    fcntl(out, F_SETFL, O_NONBLOCK);
    const auto closeInput = [&in] {
        if (in >= 0)
            close(in);
        in = -1;
    };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
        // Once input is closed, in is -1 and only the output is polled.
        const int count = in >= 0 ? 2 : 1;
        if (left.count() <= 0 ||
            (poll(fds, count, static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0 && errno != EINTR)) {
            closeInput();
            return false;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = send(in, script.data() + written, script.size() - written, MSG_NOSIGNAL);
            if (n > 0)
                written += static_cast<size_t>(n);
            // Input closes once the whole script is sent, so the child reads end of file; a hard
            // send error, such as a child that closed its end, also stops writing.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == script.size())
                closeInput();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(out, buffer, sizeof buffer);
            // End of file or a hard read error ends the exchange as finished; the exit status
            // tells the rest.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                closeInput();
                return true;
            }
            // Reading goes on past the cap so the child never blocks on a full pipe; appending
            // stops once 4096 bytes are held, keeping output under 8192.
            if (n > 0 && output->size() < 4096)
                output->append(buffer, static_cast<size_t>(n));
        }
    }
}

ReplayResult ParseChildLine(const std::string& line)
{
    ReplayResult r;
    long long score = 0, stage = 0, frames = 0;
    char tail = 0;
    // %c must catch the newline right after frames: "gameover 1200 3 5400\n" gives score 1200,
    // stage 3, frames 5400, while a missing newline or trailing text fails.
    if (sscanf(line.c_str(), "gameover %lld %lld %lld%c", &score, &stage, &frames, &tail) == 4 && tail == '\n') {
        r.gameOver = true;
        r.score = score;
        r.stage = stage;
        r.frames = frames;
    } else if (line.rfind("error ", 0) == 0 && line.size() > 7) {
        r.error = line.substr(6, line.find('\n') - 6);
    } else {
        r.error = "the verifier gave no result";
    }
    return r;
}

} // namespace

ReplayResult RunVerifier(const VerifierConfig& c, const std::string& script)
{
    ReplayResult failed;
    // Faults count as the server's until the child has run to an end.
    failed.serverFault = true;
    const std::string folder = MakeWorkFolder(c.dataDir);
    if (folder.empty()) {
        failed.error = std::string("the verifier's folder could not be made: ") + strerror(errno);
        return failed;
    }
    const std::string frameCap = std::to_string(c.frameCap);
    const std::string maxBytes = std::to_string(c.maxScriptBytes);
    std::string argv0 = "quilzold-rankd", flag = "--verify-child";
    // The child gets the flag, the frame cap and the script size limit; execv takes non-const
    // char*, hence the casts over strings that live until the exec.
    char* const argv[] = {argv0.data(), flag.data(), const_cast<char*>(frameCap.c_str()),
                          const_cast<char*>(maxBytes.c_str()), nullptr};
    // The script goes in through a socket rather than a pipe: a child that
    // ends before reading it must not kill the server with SIGPIPE, and a
    // socket's send can say so (MSG_NOSIGNAL) where a pipe's write cannot.
    int in[2], out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        failed.error = "no pipe for the verifier";
        fs::remove_all(folder);
        return failed;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        failed.error = "no pipe for the verifier";
        fs::remove_all(folder);
        return failed;
    }
    const pid_t pid = fork();
    if (pid == 0)
        StartChild(c, folder.c_str(), in[0], out[1], argv);
    // The parent closes the child's ends at once, or out[0] would never see end of file when the
    // child exits.
    close(in[0]);
    close(out[1]);
    std::string output;
    bool finished = false;
    if (pid > 0) {
        finished = Exchange(in[1], out[0], script, &output,
                            std::chrono::steady_clock::now() + std::chrono::seconds(c.wallSeconds));
        if (!finished)
            kill(pid, SIGKILL);
    } else {
        // fork failed, so the parent's input end is still open.
        close(in[1]);
    }
    close(out[0]);
    int status = 0;
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    std::error_code ec;
    // The folder is removed in every case, once the child has ended; errors are ignored.
    fs::remove_all(folder, ec);

    if (pid < 0) {
        failed.error = "the verifier could not be started";
        return failed;
    }
    if (!finished) {
        failed.error = "the verifier ran out of time";
        return failed;
    }
    failed.serverFault = false;
    // Timeouts returned above, so a SIGKILL here is not the wall-clock kill; the hard CPU limit
    // also sends SIGKILL.
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        failed.error = sig == SIGXCPU || sig == SIGKILL ? "the verifier ran out of CPU time"
                                                         : "the verifier crashed (signal " + std::to_string(sig) + ")";
        return failed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // 126 and 127: the child never ran the game.
        failed.serverFault = WIFEXITED(status) && WEXITSTATUS(status) >= 126;
        failed.error = "the verifier failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        return failed;
    }
    return ParseChildLine(output);
}

std::string CompareClaim(int64_t score, int64_t stage, const ReplayResult& replay)
{
    if (!replay.gameOver)
        return replay.error;
    // Score is checked before stage: a claim of 1200 replayed as 1100 gives "score 1200 claimed,
    // 1100 replayed"; frames are not compared.
    if (score != replay.score)
        return "score " + std::to_string(score) + " claimed, " + std::to_string(replay.score) + " replayed";
    if (stage != replay.stage)
        return "stage " + std::to_string(stage) + " claimed, " + std::to_string(replay.stage) + " replayed";
    return std::string();
}

} // namespace rankd
