// bench_rankd [SCRIPT]: figures of the world ranking server on this machine.
//
// 1. Verification speed: the verifier child replays a long recorded game
//    (SCRIPT, or a game quilzold-autoplay plays now) five times; its CPU time
//    gives frames per second per core and the multiple of real time (60 fps).
// 2. Load: 1,000 submissions from 50 concurrent clients (--rate 0) to one
//    server with two workers, while one more client reads the board as fast
//    as it can; the submissions' and the board's latencies, the time until
//    every run is verified, and runs lost. Once on SQLite, once on a
//    throwaway PostgreSQL cluster.
#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "rankd_process.h"
#include "verifier.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the samples by value, so sorting never reorders the caller's vector. The index is p times
// the count, clamped to the last element, so p = 1.0 gives the maximum. With five values and p =
// 0.5 the index is 2, the middle value. An empty vector gives 0.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

// User plus system seconds of terminated children this process has waited for. The microsecond
// parts are summed before dividing, so the result is the same as converting each part on its own.
double ChildrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the autoplay program from the distribution folder, writing its game to long_game.txt in
// dir. A nonzero exit gives an empty string, which main reports as no recording.
std::string AutoplayGame(const std::string& dir)
{
    const std::string out = dir + "/long_game.txt";
    const std::string command = std::string("cd ") + QZ_DIST_DIR + " && " + QZ_AUTOPLAY + " " + out + " 7 2>/dev/null";
    if (system(command.c_str()) != 0)
        return std::string();
    return rankd_test::ReadFile(out);
}

// Each of the five runs is timed by the growth of children's CPU across the call, so only children
// reaped during that call count. Only the last result is checked and used for the frame count.
void BenchVerification(const std::string& script)
{
    rankd::VerifierConfig c;
    c.program = QZ_RANKD_PROGRAM;
    std::vector<double> cpu;
    rankd::ReplayResult r;
    for (int i = 0; i < 5; ++i) {
        const double before = ChildrenCpuSeconds();
        r = rankd::RunVerifier(c, script);
        cpu.push_back(ChildrenCpuSeconds() - before);
    }
    if (!r.gameOver) {
        printf("verification: the game did not end: %s\n", r.error.c_str());
        return;
    }
    const double median = Percentile(cpu, 0.5);
    // Frames per CPU second, against the median run. A 36,000-frame game verified in 2 s gives
    // 18,000 fps, which the next lines print as 300x real time and 10.0 minutes (frames / 3600 at
    // 60 fps).
    const double fps = r.frames / median;
    printf("verification: a game of %lld frames (%.1f minutes), score %lld, stage %lld\n",
           static_cast<long long>(r.frames), r.frames / 3600.0, static_cast<long long>(r.score),
           static_cast<long long>(r.stage));
    printf("  CPU time per verification, median of 5: %.3f s (min %.3f, max %.3f), process start included\n", median,
           *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()));
    printf("  %.0f frames per second per core = %.0fx real time\n", fps, fps / 60);
    // Seconds in a day divided by one verification's CPU seconds.
    printf("  one core verifies %.0f such games a day\n", 86400 / median);
}

void BenchLoad(const char* label, const std::string& db, const std::string& dir)
{
    rankd_test::ServerProcess server;
    // Two workers and rate 0, with the server's output kept in dir/label.log beside the database.
    if (!server.Start(QZ_RANKD_PROGRAM, {"--db", db, "--workers", "2", "--rate", "0"}, dir + "/" + label + ".log")) {
        printf("%s: the server did not start\n", label);
        return;
    }
    const int port = server.port();
    const std::string idle = "20 20 z\n40 40 z\n";
    constexpr int kRuns = 1000, kClients = 50;
    std::mutex mutex;
    std::vector<double> submitMs, boardMs;
    std::vector<std::string> ids;
    std::map<std::string, int> refusals;
    // next hands each run index to exactly one client, so the 50 clients together submit exactly
    // kRuns runs. failed counts refused or broken requests.
    std::atomic<int> next{0}, failed{0};
    std::atomic<bool> submitting{true}, verifying{true};
    const Clock::time_point start = Clock::now();

    // Reads the top 100 in a loop until every run is verified, keeping only the latencies of reads
    // that returned 200. The mutex is shared with the submitting clients.
    std::thread board([&] {
        httplib::Client client("127.0.0.1", port);
        while (verifying) {
            const Clock::time_point t = Clock::now();
            const auto r = client.Get("/api/v1/ranking?limit=100");
            const double ms = Ms(Clock::now() - t);
            std::lock_guard<std::mutex> lock(mutex);
            if (r && r->status == 200)
                boardMs.push_back(ms);
        }
    });
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30, 0);
            for (int i; (i = next++) < kRuns;) {
                const std::string body =
                    json{{"name", "load" + std::to_string(i)}, {"score", 0}, {"stage", 1}, {"script", idle}}.dump();
                const Clock::time_point t = Clock::now();
                const auto r = client.Post("/api/v1/runs", body, "application/json");
                const double ms = Ms(Clock::now() - t);
                // A transport failure or any status other than 202 is counted once. It is grouped
                // by status and body, or by the client's error text, for the summary.
                if (!r || r->status != 202) {
                    ++failed;
                    std::lock_guard<std::mutex> lock(mutex);
                    refusals[r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error())]++;
                    continue;
                }
                std::lock_guard<std::mutex> lock(mutex);
                submitMs.push_back(ms);
                // The id from the 202 body is kept so each accepted run can be looked up once the
                // queue drains.
                ids.push_back(json::parse(r->body)["id"]);
            }
        });
    for (std::thread& t : clients)
        t.join();
    submitting = false;
    const double submitted = Ms(Clock::now() - start) / 1000;
    httplib::Client check("127.0.0.1", port);
    // Polls until the board's total equals the number of accepted runs, for at most 600 seconds.
    // The time is taken when the wait ends.
    rankd_test::WaitFor([&] {
        const auto r = check.Get("/api/v1/ranking?limit=1");
        return r && r->status == 200 && json::parse(r->body)["total"] == static_cast<int>(ids.size());
    }, std::chrono::seconds(600));
    const double allVerified = Ms(Clock::now() - start) / 1000;
    verifying = false;
    board.join();
    int lost = 0;
    // A run counts as lost if its lookup fails or its status is anything but verified.
    for (const std::string& id : ids) {
        const auto r = check.Get("/api/v1/runs/" + id);
        if (!r || r->status != 200 || json::parse(r->body)["status"] != "verified")
            ++lost;
    }
    server.Stop();
    printf("%s: %d submissions from %d clients in %.1f s (%d refused), all verified after %.1f s, %d lost\n", label,
           kRuns, kClients, submitted, failed.load(), allVerified, lost);
    for (const auto& [why, count] : refusals)
        printf("  refused %d times: %s\n", count, why.c_str());
    // Percentile at 1.0 is the largest sample.
    printf("  submission p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", Percentile(submitMs, 0.5),
           Percentile(submitMs, 0.99), Percentile(submitMs, 1.0));
    printf("  board (top 100) while verifying: %zu reads, p50 %.1f ms, p99 %.1f ms\n", boardMs.size(),
           Percentile(boardMs, 0.5), Percentile(boardMs, 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = rankd_test::MakeTempDir("bench-rankd");
    // A recording comes from the file named on the command line, or else is played now into the
    // temporary folder.
    const std::string script = argc > 1 ? rankd_test::ReadFile(argv[1]) : AutoplayGame(dir);
    if (script.empty()) {
        fprintf(stderr, "bench_rankd: no recording to verify\n");
        return 1;
    }
    BenchVerification(script);
    // Flushed so each phase's figures appear before the next long phase starts its child
    // processes.
    fflush(stdout);
    BenchLoad("SQLite", "sqlite:" + dir + "/rankd.db", dir);
    fflush(stdout);
    rankd_test::PgCluster pg;
    std::string error;
    // If the cluster cannot start, the PostgreSQL load run is skipped with its error printed. Stop
    // and the folder removal still run either way.
    if (pg.Start(&error))
        BenchLoad("PostgreSQL", pg.NewDatabase("bench"), dir);
    else
        printf("PostgreSQL: %s\n", error.c_str());
    pg.Stop();
    std::filesystem::remove_all(dir);
    return 0;
}
