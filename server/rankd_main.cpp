// quilzold-rankd: the world ranking server. Every score it lists was proven by
// replaying its recording with the game's own rules.
//
//   quilzold-rankd [--listen HOST:PORT] [--db URL] [--workers N] [--rate N]
//                  [--web DIR] [--data DIR] [--queue N] [--lease SECONDS]
//
// --workers 0 runs no verifier: a server that only takes runs and shows the
// board, beside others that verify from the same PostgreSQL queue.
// SIGTERM or SIGINT: requests in flight and verifications in progress are
// finished, then it exits with 0.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "http_api.h"
#include "replay_check.h"
#include "service.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string db = "sqlite:rankd.db";
    int workers = -1; // the cores
    int rate = 30;
    std::string web;
    std::string data;
    int64_t queue = 10000;
    int leaseSeconds = 180;
};

void Usage()
{
    fprintf(stderr,
            "usage: quilzold-rankd [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...] [--workers N]\n"
            "                      [--rate N] [--web DIR] [--data DIR] [--queue N] [--lease SECONDS]\n");
}

bool ParseInt(const char* text, long lo, long hi, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool ParseArgs(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            fprintf(stderr, "quilzold-rankd: %s needs a value\n", arg.c_str());
            return false;
        }
        const char* value = argv[++i];
        long n = 0;
        if (arg == "--listen") {
            const std::string v = value;
            const size_t colon = v.rfind(':');
            if (colon == std::string::npos || !ParseInt(v.c_str() + colon + 1, 0, 65535, &n)) {
                fprintf(stderr, "quilzold-rankd: --listen takes HOST:PORT\n");
                return false;
            }
            o->host = v.substr(0, colon);
            if (o->host.size() > 2 && o->host.front() == '[' && o->host.back() == ']')
                o->host = o->host.substr(1, o->host.size() - 2);
            o->port = static_cast<int>(n);
        } else if (arg == "--db") {
            o->db = value;
        } else if (arg == "--workers" && ParseInt(value, 0, 256, &n)) {
            o->workers = static_cast<int>(n);
        } else if (arg == "--rate" && ParseInt(value, 0, 1000000, &n)) {
            o->rate = static_cast<int>(n);
        } else if (arg == "--web") {
            o->web = value;
        } else if (arg == "--data") {
            o->data = value;
        } else if (arg == "--queue" && ParseInt(value, 1, 100000000, &n)) {
            o->queue = n;
        } else if (arg == "--lease" && ParseInt(value, 4, 86400, &n)) {
            o->leaseSeconds = static_cast<int>(n);
        } else {
            fprintf(stderr, "quilzold-rankd: bad option %s %s\n", arg.c_str(), value);
            return false;
        }
    }
    return true;
}

std::string ProgramPath()
{
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "--verify-child") == 0) {
        long frameCap = 0, maxBytes = 0;
        if (!ParseInt(argv[2], 1, INT_MAX, &frameCap) || !ParseInt(argv[3], 1, INT_MAX, &maxBytes))
            return 2;
        return rankd::VerifyChildMain(static_cast<uint32_t>(frameCap), static_cast<size_t>(maxBytes));
    }
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        Usage();
        return 2;
    }
    // Writes to a closed connection or a dead verifier are errors, not deaths.
    signal(SIGPIPE, SIG_IGN);
    // Every thread started from here on leaves SIGTERM and SIGINT to sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    rankd::ServiceConfig config;
    config.workers = o.workers >= 0 ? o.workers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    config.queueMax = o.queue;
    config.leaseMs = o.leaseSeconds * 1000ll;
    // The verifier's own limits stay inside the lease.
    config.verifier.wallSeconds = std::max(2, o.leaseSeconds * 2 / 3);
    config.verifier.cpuSeconds = std::max(1, std::min(60, config.verifier.wallSeconds / 2));
    config.verifier.program = ProgramPath();
    if (config.verifier.program.empty()) {
        fprintf(stderr, "quilzold-rankd: cannot find its own program file\n");
        return 1;
    }
    // The rules never look at a picture: without them the game skips its
    // drawing and a replay runs four times as fast. --data gives them anyway.
    config.verifier.dataDir = o.data;
    if (!o.data.empty() && !fs::is_directory(fs::path(o.data) / "image")) {
        fprintf(stderr, "quilzold-rankd: --data %s: no image folder there\n", o.data.c_str());
        return 1;
    }

    rankd::WebFiles web;
    std::string error;
    if (!o.web.empty() && !web.Load(o.web, &error)) {
        fprintf(stderr, "quilzold-rankd: --web %s\n", error.c_str());
        return 1;
    }

    std::unique_ptr<rankd::RunStore> store;
    try {
        store = rankd::OpenStore(o.db);
    } catch (const std::exception& e) {
        fprintf(stderr, "quilzold-rankd: %s\n", e.what());
        return 1;
    }
    rankd::RankService service(*store, config);
    rankd::RateLimit rate(o.rate);
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_read_timeout(5, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(1000);
    rankd::InstallRoutes(server, service, rate, web);

    // The library listens with a backlog of 5: fifty clients connecting at
    // once lost connections and waited out SYN retries (a second each). The
    // listening socket is caught as it is made and given the system's backlog.
    int listening = -1;
    server.set_socket_options([&listening](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    // Port 0 takes a free one (tests start servers side by side).
    const int port = o.port == 0 ? server.bind_to_any_port(o.host.c_str())
                                 : (server.bind_to_port(o.host.c_str(), o.port) ? o.port : -1);
    if (port <= 0) {
        fprintf(stderr, "quilzold-rankd: cannot listen on %s:%d\n", o.host.c_str(), o.port);
        return 1;
    }
    if (listening >= 0)
        listen(listening, SOMAXCONN);
    service.StartWorkers();
    std::atomic<bool> httpEnded{false};
    std::thread http([&] {
        server.listen_after_bind();
        httpEnded = true;
    });
    fprintf(stderr, "quilzold-rankd: listening on http://%s:%d/ (%s, %d workers%s%s)\n", o.host.c_str(), port,
            o.db.rfind("sqlite:", 0) == 0 ? o.db.c_str() : "postgresql", config.workers,
            web.Empty() ? "" : ", page at /play/ from ", o.web.c_str());
    fflush(stderr);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    fprintf(stderr, "quilzold-rankd: %s: finishing requests and verifications in progress\n", strsignal(sig));
    // stop() does nothing until the HTTP thread has begun to listen, which a
    // signal that comes the moment the line above is written may precede:
    // ask again until the thread has ended.
    while (!httpEnded) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    http.join();
    service.StopWorkers();
    fprintf(stderr, "quilzold-rankd: stopped\n");
    return 0;
}
