// Routes of the API, the board and the browser build.
#include "http_api.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board_html.h"

namespace rankd {
namespace {

using nlohmann::json;

// Every JSON answer, success or error, goes out with no-store, so no browser or proxy keeps a copy
// of a result that can change.
void Reply(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // Invalid UTF-8 cannot reach here (the parser refuses it), but a reply
    // must never throw on its way out.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

void Fail(httplib::Response& res, int status, const std::string& message)
{
    Reply(res, status, json{{"error", message}});
}

// A whole non-negative number within max, or a message.
std::string NumberProblem(const json& body, const char* field, int64_t max, int64_t* out)
{
    const auto it = body.find(field);
    if (it == body.end())
        return std::string(field) + " is missing";
    if (!it->is_number_integer())
        return std::string(field) + " must be a whole number";
    // The parser holds non-negative integers as unsigned, so that branch checks only against max
    // and the signed branch sees the rest. With max 100, 150 gives "is too large" and -3 gives
    // "must not be negative".
    if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(max) : it->get<int64_t>() < 0 ||
                                                                                           it->get<int64_t>() > max)
        return std::string(field) + (it->is_number_unsigned() || it->get<int64_t>() >= 0 ? " is too large"
                                                                                          : " must not be negative");
    *out = it->get<int64_t>();
    return std::string();
}

std::string StringProblem(const json& body, const char* field, bool required, std::optional<std::string>* out)
{
    const auto it = body.find(field);
    // An absent field, or a null one when not required, leaves *out untouched and is no problem. A
    // required null falls through to the string test and fails it.
    if (it == body.end() || (!required && it->is_null())) {
        if (required)
            return std::string(field) + " is missing";
        return std::string();
    }
    if (!it->is_string())
        return std::string(field) + " must be a string";
    *out = it->get<std::string>();
    return std::string();
}

// The request's fields, checked one by one; "" when all are right.
std::string ParseSubmission(const std::string& text, SubmitRequest* request)
{
    // Parsing with exceptions off gives a discarded value for any malformed input, including
    // invalid UTF-8, instead of throwing.
    const json body = json::parse(text, nullptr, false);
    if (body.is_discarded())
        return "the body is not JSON (UTF-8)";
    if (!body.is_object())
        return "the body must be a JSON object";
    std::optional<std::string> name, script;
    // Checks run in a fixed order and stop at the first problem, so a body with several wrong
    // fields is answered with the message for the earliest one.
    std::string problem = StringProblem(body, "name", true, &name);
    if (problem.empty())
        problem = NameProblem(*name);
    if (problem.empty())
        problem = NumberProblem(body, "score", kMaxScore, &request->score);
    if (problem.empty())
        problem = NumberProblem(body, "stage", kMaxStage, &request->stage);
    if (problem.empty())
        problem = StringProblem(body, "script", true, &script);
    if (problem.empty() && script->empty())
        problem = "script is empty";
    if (problem.empty())
        problem = StringProblem(body, "token", false, &request->token);
    // A token is checked only when one was sent. It must then be 1 to 128 hex digits of either
    // case: "ab12" passes, while "" or "xyz" fails.
    if (problem.empty() && request->token &&
        (request->token->empty() || request->token->size() > 128 ||
         request->token->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
        problem = "token must be 1 to 128 hexadecimal digits";
    if (!problem.empty())
        return problem;
    // The name and script are copied only once every check has passed, which is when both
    // optionals are known to hold a value.
    request->name = *name;
    request->script = *script;
    return std::string();
}

json RunJson(const RunInfo& r)
{
    json j{{"id", r.id},        {"name", r.name},     {"score", r.score},
           {"stage", r.stage},  {"status", r.status}, {"submitted", IsoTime(r.submittedMs)}};
    // Missing frames and verification time become explicit nulls, so both keys are always present.
    // The reason and place appear only when they apply.
    j["frames"] = r.frames ? json(*r.frames) : json(nullptr);
    j["verified"] = r.verifiedMs ? json(IsoTime(*r.verifiedMs)) : json(nullptr);
    if (r.status == "rejected")
        j["reason"] = r.reason;
    if (r.place)
        j["place"] = *r.place;
    return j;
}

// A whole number from the query, within [lo, hi], or the fallback when absent.
bool QueryNumber(const httplib::Request& req, const char* key, int64_t lo, int64_t hi, int64_t fallback, int64_t* out)
{
    if (!req.has_param(key)) {
        *out = fallback;
        return true;
    }
    const std::string v = req.get_param_value(key);
    // Allowing at most ten digits keeps stoll within int64. Refusing any other character makes
    // "-1", "+5" and " 5" fail instead of being read by stoll.
    if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = std::stoll(v);
    return *out >= lo && *out <= hi;
}

bool PrefersJapanese(const httplib::Request& req)
{
    const std::string languages = req.get_header_value("Accept-Language");
    // Only the first listed language counts. "ja-JP,en" gives Japanese, "en,ja" does not, and an
    // absent header comes back empty and gives English.
    return languages.rfind("ja", 0) == 0;
}

const char* ContentType(const std::string& path)
{
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
        {".css", "text/css; charset=utf-8"}, {".json", "application/json"},
        {".webmanifest", "application/manifest+json"}, {".png", "image/png"}, {".ico", "image/x-icon"},
        {".svg", "image/svg+xml"}, {".data", "application/octet-stream"}, {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"}, {".txt", "text/plain; charset=utf-8"},
    };
    // The first extension that ends the path wins, in table order. A path with no listed ending is
    // sent as plain bytes.
    for (const auto& [ext, type] : types)
        if (path.size() >= strlen(ext) && path.compare(path.size() - strlen(ext), std::string::npos, ext) == 0)
            return type;
    return "application/octet-stream";
}

} // namespace

bool WebFiles::Load(const std::string& dir, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // canonical fails for a missing folder and resolves links, so the stored full paths start from
    // the real folder.
    const fs::path root = fs::canonical(dir, ec);
    if (ec || !fs::is_directory(root)) {
        *error = dir + ": not a folder";
        return false;
    }
    // Any error while walking ends the loop with ec set and fails the whole load. generic_string
    // gives '/' separators, so keys match URL paths such as "js/app.js".
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec))
            files_[fs::relative(it->path(), root, ec).generic_string()] = it->path().string();
    if (ec) {
        *error = dir + ": " + ec.message();
        return false;
    }
    return true;
}

const std::string* WebFiles::Find(const std::string& relative) const
{
    // An empty path, meaning /play/ itself, maps to index.html. Any other name must match a listed
    // file exactly.
    const auto it = files_.find(relative.empty() ? "index.html" : relative);
    return it != files_.end() ? &it->second : nullptr;
}

// The handlers keep references to service, rate and web, so all three must outlive the server's
// listening.
void InstallRoutes(httplib::Server& server, RankService& service, RateLimit& rate, const WebFiles& web)
{
    // Bodies over kMaxBodyBytes are refused with 413 before any handler runs. The error handler
    // below then gives them a JSON message.
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

    server.Post("/api/v1/runs", [&](const httplib::Request& req, httplib::Response& res) {
        // The address's allowance is checked before the body is parsed. A limited client is told
        // how many seconds to wait, both in the header and in the message, whatever it sent.
        if (const int wait = rate.SecondsToWait(req.remote_addr); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            Fail(res, 429, "too many runs from this address; try again in " + std::to_string(wait) + " s");
            return;
        }
        SubmitRequest request;
        if (const std::string problem = ParseSubmission(req.body, &request); !problem.empty()) {
            Fail(res, 400, problem);
            return;
        }
        const SubmitReply reply = service.Submit(request);
        // Each outcome has its own status. A name held under another token gives 409, and a full
        // queue gives 503 with a minute's Retry-After. A new run gives 202 and an already known
        // run gives 200; both of these return the id, status and token.
        switch (reply.kind) {
        case SubmitKind::NameTaken:
            Fail(res, 409, "the name belongs to someone else (send its token)");
            return;
        case SubmitKind::QueueFull:
            res.set_header("Retry-After", "60");
            Fail(res, 503, "too many runs wait for verification; try again later");
            return;
        case SubmitKind::Stored:
        case SubmitKind::Duplicate:
            Reply(res, reply.kind == SubmitKind::Stored ? 202 : 200,
                  json{{"id", reply.id}, {"status", reply.status}, {"token", reply.token}});
            return;
        }
    });

    // The pattern admits 1 to 32 lowercase hex digits. Any other id matches no route and gets the
    // generic 404 JSON.
    server.Get(R"(/api/v1/runs/([0-9a-f]{1,32}))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::optional<RunInfo> run = service.Get(req.matches[1]);
        if (!run) {
            Fail(res, 404, "no such run");
            return;
        }
        Reply(res, 200, RunJson(*run));
    });

    server.Get(R"(/api/v1/runs/([0-9a-f]{1,32})/script)", [&](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> script = service.Script(req.matches[1]);
        if (!script) {
            Fail(res, 404, "no such run");
            return;
        }
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(*script, "text/plain; charset=utf-8");
    });

    server.Get("/api/v1/ranking", [&](const httplib::Request& req, httplib::Response& res) {
        int64_t limit = 0, offset = 0;
        // Missing parameters fall back to 20 entries from offset 0. A parameter that is present
        // but malformed or out of range gives 400.
        if (!QueryNumber(req, "limit", 1, 100, 20, &limit)) {
            Fail(res, 400, "limit must be a whole number from 1 to 100");
            return;
        }
        if (!QueryNumber(req, "offset", 0, 1000000000, 0, &offset)) {
            Fail(res, 400, "offset must be a whole number from 0");
            return;
        }
        const BoardPage page = service.Ranking(limit, offset);
        json entries = json::array();
        for (const BoardEntry& e : page.entries)
            entries.push_back(json{{"place", e.place},
                                   {"id", e.id},
                                   {"name", e.name},
                                   {"score", e.score},
                                   {"stage", e.stage},
                                   {"verified", IsoTime(e.verifiedMs)}});
        Reply(res, 200, json{{"total", page.total}, {"entries", entries}});
    });

    // The board always shows the first 100 places. It links to the browser build only when its
    // files were loaded. Its policy forbids every script and outside resource while still letting
    // the inline style apply.
    server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_content(BoardHtml(service.Ranking(100, 0), !web.Empty(), PrefersJapanese(req)),
                        "text/html; charset=utf-8");
    });

    if (!web.Empty()) {
        // The redirect adds the slash, so relative links in index.html resolve below /play/.
        server.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
        server.Get(R"(/play/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
            // The captured path only selects a key in the list made at start, so no part of the
            // URL is ever joined onto a file system path.
            const std::string* path = web.Find(req.matches[1]);
            std::ifstream file;
            if (path != nullptr)
                file.open(*path, std::ios::binary);
            // A listed file that can no longer be opened is answered like an unknown name.
            if (path == nullptr || !file.is_open()) {
                Fail(res, 404, "no such file");
                return;
            }
            std::ostringstream content;
            content << file.rdbuf();
            // With no-cache a browser may keep the file but must ask again each time, so a new
            // build is picked up.
            res.set_header("Cache-Control", "no-cache");
            res.set_content(content.str(), ContentType(*path));
        });
    }

    // Whatever ends in an error without a body of its own (no route, a body
    // over the limit) still answers in JSON.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A route that already wrote an answer, such as any call to Fail, keeps its own body.
        if (!res.body.empty())
            return;
        const char* message = res.status == 404   ? "no such resource"
                              : res.status == 413 ? "the body is larger than 1 MiB"
                              : res.status == 405 ? "method not allowed"
                                                  : "bad request";
        Fail(res, res.status, message);
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        // Only the description goes to stderr, and the client gets a fixed 500 message. An
        // exception not derived from std::exception is logged as "unknown".
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        fprintf(stderr, "quilzold-rankd: request failed: %s\n", what.c_str());
        Fail(res, 500, "the server could not answer; try again later");
    });
}

} // namespace rankd
