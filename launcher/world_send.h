// Sending a kept replay to the world ranking server, beside the window: a
// thread posts the run, keeps the name's token, then asks after the run until
// the server has verified or rejected it. Every request has its time limits;
// every way it can fail ends in a report, never a wait without end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "world_settings.h"

enum class SendState {
    Sending,     // the request is on its way
    Queued,      // the server took it and will verify it
    Verified,    // place
    Rejected,    // text: the server's reason
    StillQueued, // not verified within the wait: the server does it later
    Failed,      // failure, text
};

enum class SendFailure {
    None,
    CannotConnect, // text: what the connection said
    Timeout,       // connected, but no answer in time
    NameTaken,     // 409: the name belongs to another token on this server
    Busy,          // 429 or 503; retryAfter seconds when the server said
    ServerError,   // text: the server's {"error"} or its status
    BadReply,      // not what the API answers
};

struct SendReport {
    SendState state = SendState::Sending;
    SendFailure failure = SendFailure::None;
    std::string runId;
    int64_t place = 0;
    std::string text;
    int retryAfter = 0;
    // The run went in, but the name's token could not be kept: the next run
    // under the name will be refused.
    bool tokenNotKept = false;

    bool Final() const { return state != SendState::Sending && state != SendState::Queued; }
};

struct SendJob {
    ServerAddress server;
    std::string name;
    int64_t score = 0, stage = 0;
    std::string script;       // the replay's whole text
    std::string tokensPath = kWorldTokensName;
};

struct SendLimits {
    std::chrono::milliseconds connect{5000};
    // Reading or writing one request's data, each step.
    std::chrono::milliseconds io{15000};
    std::chrono::milliseconds pollEvery{1000};
    // How long the run is asked after before it is left to the server.
    std::chrono::milliseconds pollFor{120000};
};

// Called on the sending thread, for each step and once for the final one.
using SendReporter = std::function<void(const SendReport&)>;

class WorldSender {
public:
    WorldSender() = default;
    ~WorldSender(); // Cancel()
    WorldSender(const WorldSender&) = delete;
    WorldSender& operator=(const WorldSender&) = delete;

    // Starts sending on a thread of its own; false while one is running.
    bool Start(SendJob job, SendReporter reporter, SendLimits limits = {});
    bool Busy() const { return busy_; }
    // Stops the thread at once (a request in flight is cut off) and waits for
    // it; no report comes after this returns.
    void Cancel();

    // What the thread and Cancel share (defined with the exchange).
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
};
