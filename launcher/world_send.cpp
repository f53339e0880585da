// The exchange with the ranking server: POST /api/v1/runs, then
// GET /api/v1/runs/ID until the run is decided or the wait is over.
#include "world_send.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <condition_variable>

using nlohmann::json;

// Each Start makes a new one, held by both WorldSender and the thread's lambda, so it lives until
// both are done. The mutex guards cancelled and client, and wake lets Cancel end Poll's wait
// early.
struct WorldSender::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    httplib::Client* client = nullptr; // the one in use, for Cancel to cut off
};

namespace {

// The status and body of one request, or the library's error.
struct Answer {
    httplib::Error error = httplib::Error::Success;
    int status = 0;
    std::string body;
    // Seconds from a Retry-After header of one to six digits, set by Take; 0 when the header is
    // absent or in any other form.
    int retryAfter = 0;
};

// A server's words as the window shows them: one line of sane length, cut
// at a character's start.
std::string Shown(std::string text)
{
    // Control bytes become spaces so the text stays on one line. Past 240 bytes the cut steps back
    // over UTF-8 continuation bytes (10xxxxxx): a two-byte character starting at byte 239 makes
    // text[240] a continuation byte, so the cut lands at 239 and the result is 239 bytes plus
    // "...".
    constexpr size_t kMax = 240;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    if (text.size() > kMax) {
        size_t cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "...";
    }
    return text;
}

// A body that did not parse is a discarded value, not an object, so it falls through to the
// status, e.g. "HTTP 500".
std::string ErrorText(const json& body, int status)
{
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        return Shown(body["error"].get<std::string>());
    return "HTTP " + std::to_string(status);
}

class Exchange {
public:
    Exchange(const SendJob& job, SendReporter reporter, const SendLimits& limits,
             WorldSender::Shared* shared)
        : job_(job), report_(std::move(reporter)), limits_(limits), shared_(shared),
          client_(job.server.Canonical())
    {
        using namespace std::chrono;
        // Each limit bounds one phase of a single request, so a silent server ends in an error
        // report rather than a wait without end.
        client_.set_connection_timeout(duration_cast<microseconds>(limits.connect));
        client_.set_read_timeout(duration_cast<microseconds>(limits.io));
        client_.set_write_timeout(duration_cast<microseconds>(limits.io));
        client_.set_keep_alive(false);
        // Only the server the player named, never where a redirect points.
        client_.set_follow_location(false);
        // Published under the mutex so Cancel can call stop() on this client from the window's
        // thread; the destructor withdraws it before client_ itself is destroyed.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->client = &client_;
    }

    ~Exchange()
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->client = nullptr;
    }

    SendReport Run()
    {
        SendReport r;
        r.state = SendState::Sending;
        Report(r);
        const std::string server = job_.server.Canonical();
        const std::string token = WorldTokenFind(job_.tokensPath.c_str(), server, job_.name);
        json body{{"name", job_.name}, {"score", job_.score}, {"stage", job_.stage}, {"script", job_.script}};
        if (!token.empty())
            body["token"] = token;
        // The replace handler turns invalid UTF-8 in the name or script into replacement
        // characters instead of throwing on the sending thread.
        Answer a = Post("/api/v1/runs", body.dump(-1, ' ', false, json::error_handler_t::replace));
        // A run the server took keeps its token even when the window is closing.
        if (Cancelled() && (a.error != httplib::Error::Success || (a.status != 200 && a.status != 202)))
            return r;
        // From here on every Answer has a status; Failed has already reported a request that got
        // no answer.
        if (Failed(a, &r))
            return r;
        // Parsed without exceptions: a body that is not JSON becomes a discarded value, which
        // every check below treats as no object.
        const json reply = json::parse(a.body, nullptr, false);
        if (a.status == 409)
            return Fail(&r, SendFailure::NameTaken, ErrorText(reply, a.status));
        if (a.status == 429 || a.status == 503) {
            r.retryAfter = a.retryAfter;
            return Fail(&r, SendFailure::Busy, ErrorText(reply, a.status));
        }
        if (a.status != 200 && a.status != 202)
            return Fail(&r, SendFailure::ServerError, ErrorText(reply, a.status));
        if (!reply.is_object() || !reply.contains("id") || !reply["id"].is_string())
            return Fail(&r, SendFailure::BadReply, "no run id in the answer");
        r.runId = reply["id"].get<std::string>();
        // The id is appended to the polling path, so only 1 to 32 lowercase hex digits are taken.
        if (r.runId.empty() || r.runId.size() > 32 || r.runId.find_first_not_of("0123456789abcdef") != std::string::npos)
            return Fail(&r, SendFailure::BadReply, "no run id in the answer");
        // The name's token: kept before anything else, so that a later run
        // under the name can prove it is the same player's.
        if (reply.contains("token") && reply["token"].is_string()) {
            const std::string given = reply["token"].get<std::string>();
            // The store runs only when the server's token differs from the one sent; when it fails
            // the run still goes on, flagged for the window.
            if (given != token && !WorldTokenStore(job_.tokensPath.c_str(), server, job_.name, given))
                r.tokenNotKept = true;
        }
        // A cancel during the store ends the exchange here, after the token has been kept.
        if (Cancelled())
            return r;
        r.state = SendState::Queued;
        Report(r);
        return Poll(r);
    }

private:
    // Asks every pollEvery until pollFor has passed since the first ask; with the defaults of 1000
    // and 120000 ms that is at most about 120 asks before StillQueued.
    SendReport Poll(SendReport r)
    {
        const auto end = std::chrono::steady_clock::now() + limits_.pollFor;
        for (;;) {
            Answer a = Get("/api/v1/runs/" + r.runId);
            // Checked before the answer is read: Cancel's stop() makes the request fail, and that
            // must not be reported as a failure.
            if (Cancelled())
                return r;
            if (a.error == httplib::Error::Success && a.status == 200) {
                const json run = json::parse(a.body, nullptr, false);
                const std::string status =
                    run.is_object() && run.contains("status") && run["status"].is_string() ? run["status"].get<std::string>() : "";
                if (status == "verified") {
                    r.state = SendState::Verified;
                    // A missing or non-integer place is reported as 0.
                    r.place = run.contains("place") && run["place"].is_number_integer() ? run["place"].get<int64_t>() : 0;
                    Report(r);
                    return r;
                }
                if (status == "rejected") {
                    r.state = SendState::Rejected;
                    r.text = run.contains("reason") && run["reason"].is_string() ? Shown(run["reason"].get<std::string>()) : "";
                    Report(r);
                    return r;
                }
                // Any status other than queued, verified or rejected ends the exchange instead of
                // asking again.
                if (status != "queued")
                    return Fail(&r, SendFailure::BadReply, "unknown status");
            } else if (a.error == httplib::Error::Success && a.status != 429 && a.status != 503) {
                // The run is gone or the server is broken: asking again will not help.
                return Fail(&r, SendFailure::ServerError, ErrorText(json::parse(a.body, nullptr, false), a.status));
            }
            // Queued, busy, or the connection failed for a moment: ask again
            // until the wait is over.
            if (std::chrono::steady_clock::now() + limits_.pollEvery > end) {
                r.state = SendState::StillQueued;
                Report(r);
                return r;
            }
            // A wait on the condition variable rather than a sleep, so Cancel's notify_all ends it
            // at once; the predicate also catches a cancel that came before the wait began.
            std::unique_lock<std::mutex> lock(shared_->mutex);
            shared_->wake.wait_for(lock, limits_.pollEvery, [this] { return shared_->cancelled; });
            if (shared_->cancelled)
                return r;
        }
    }

    Answer Post(const std::string& path, const std::string& body)
    {
        return Take(client_.Post(path.c_str(), body, "application/json"));
    }

    Answer Get(const std::string& path) { return Take(client_.Get(path.c_str())); }

    // A result with no response carries only the library's error, and status stays 0.
    static Answer Take(const httplib::Result& result)
    {
        Answer a;
        if (!result) {
            a.error = result.error();
            return a;
        }
        a.status = result->status;
        a.body = result->body;
        const std::string retry = result->get_header_value("Retry-After");
        // Six digits at most keeps stoi far from int overflow; an HTTP-date Retry-After is
        // ignored.
        if (!retry.empty() && retry.size() <= 6 && retry.find_first_not_of("0123456789") == std::string::npos)
            a.retryAfter = std::stoi(retry);
        return a;
    }

    // A request that got no answer; true when it ended the exchange.
    bool Failed(const Answer& a, SendReport* r)
    {
        if (a.error == httplib::Error::Success)
            return false;
        using E = httplib::Error;
        // Errors in reaching or trusting the server count as CannotConnect; every other error,
        // reads and writes included, counts as Timeout.
        const bool connecting = a.error == E::Connection || a.error == E::ConnectionTimeout ||
                                a.error == E::SSLConnection || a.error == E::SSLServerVerification ||
                                a.error == E::SSLLoadingCerts || a.error == E::BindIPAddress;
        const std::string why = a.error == E::SSLServerVerification ? "its certificate is not trusted"
                                : a.error == E::Connection             ? "refused or unreachable"
                                : a.error == E::ConnectionTimeout      ? "no connection in time"
                                                                       : httplib::to_string(a.error);
        Fail(r, connecting ? SendFailure::CannotConnect : SendFailure::Timeout, why);
        return true;
    }

    // Returns a copy of the report so that callers can end with return Fail(...).
    SendReport Fail(SendReport* r, SendFailure failure, const std::string& text)
    {
        r->state = SendState::Failed;
        r->failure = failure;
        r->text = text;
        Report(*r);
        return *r;
    }

    bool Cancelled()
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->cancelled;
    }

    void Report(const SendReport& r)
    {
        if (!Cancelled())
            report_(r);
    }

    SendJob job_;
    SendReporter report_;
    SendLimits limits_;
    WorldSender::Shared* shared_;
    httplib::Client client_;
};

} // namespace

WorldSender::~WorldSender()
{
    Cancel();
}

// A finished earlier thread is joined before thread_ is replaced, since assigning to a joinable
// std::thread terminates the program.
bool WorldSender::Start(SendJob job, SendReporter reporter, SendLimits limits)
{
    if (busy_)
        return false;
    if (thread_.joinable())
        thread_.join();
    shared_ = std::make_shared<Shared>();
    busy_ = true;
    // The lambda captures its own copy of shared_, so the Shared outlives any later Start that
    // replaces the member.
    thread_ = std::thread([this, shared = shared_, job = std::move(job), reporter = std::move(reporter), limits] {
        {
            Exchange exchange(job, [&](const SendReport& r) {
                // Busy ends before the final report, so that whoever hears it
                // may send again at once.
                if (r.Final())
                    busy_ = false;
                reporter(r);
            }, limits, shared.get());
            // The Exchange lives in its own block, so its client is withdrawn from Shared before
            // busy_ is cleared below.
            exchange.Run();
        }
        // This also clears busy_ when Run returned without a final report, as it does after a
        // cancel.
        busy_ = false;
    });
    return true;
}

void WorldSender::Cancel()
{
    // With no send ever started, shared_ is null and only the join and busy_ below take effect.
    if (shared_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->cancelled = true;
        if (shared_->client != nullptr)
            shared_->client->stop();
        shared_->wake.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    busy_ = false;
}
