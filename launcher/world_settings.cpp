// world.ini, the tokens' file, and the server address as the player typed it.
#include "world_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "file_read.h"

const char* const kWorldIniName = "world.ini";
const char* const kWorldTokensName = "world_tokens";

namespace {

// Names are limited in characters, while addresses are limited in bytes.
constexpr size_t kMaxNameChars = 20;
constexpr size_t kMaxAddressBytes = 300;

// Tokens are 1 to 128 hex digits in either case; a file line with anything else in the token is
// skipped.
bool IsHex(const std::string& text)
{
    return !text.empty() && text.size() <= 128 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The UTF-8 characters of text, or -1 when it is not UTF-8 or holds a control
// character (C0, DEL, C1, the line and paragraph separators).
long CountNameChars(const std::string& text)
{
    // The lead byte gives the length: 0xxxxxxx is 1 byte, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4. A
    // stray continuation byte or a sequence cut short gives -1. For example, "é" (C3 A9) decodes
    // to 0xE9 and counts as one character.
    long chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return -1;
        // 0x3F >> (length - 1) keeps the 5, 4 or 3 payload bits of a 2-, 3- or 4-byte lead.
        uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return -1;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029)
            return -1;
        i += length;
    }
    return chars;
}

// Writes bytes to path through a new file beside it, made with `mode` before
// anything is written, flushed, and renamed over the old one.
bool ReplaceFile(const char* path, const std::string& bytes, mode_t mode)
{
    // The temporary sits in the same folder, so the final rename replaces the file in one step and
    // a reader sees either the old bytes or the new.
    const std::string temporary = std::string(path) + ".new";
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        // O_EXCL: never through a file or link someone left at that name; a
        // stale one from a write cut short is removed once.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST && attempt == 0)
            unlink(temporary.c_str());
    }
    if (fd < 0)
        return false;
    // The umask may only have taken bits away; make it exactly `mode`.
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted writes are retried; a write of 0 bytes counts as failure, so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // Flushed before the rename, so the name never points at unwritten data; a failed close fails
    // the write too.
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path) == 0;
    // On any failure the old file is left as it was and the temporary is removed.
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // CRLF files are read like LF ones, and a last line without a newline still counts.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct TokenLine {
    std::string server, name, token;
};

// When the file cannot be read, the result is an empty list, as if no tokens were kept.
std::vector<TokenLine> ReadTokens(const char* path)
{
    std::vector<TokenLine> tokens;
    std::string bytes;
    if (!FileReadBytes(path, kSettingsFileMaxBytes, &bytes))
        return tokens;
    for (const std::string& line : Lines(bytes)) {
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        // "s\tn\tabc" splits at tabs 1 and 3 into server "s", name "n" and token "abc"; a third
        // tab would stay in the token and fail IsHex.
        TokenLine t{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
        if (IsHex(t.token) && WorldNameValid(t.name))
            tokens.push_back(t);
    }
    return tokens;
}

bool HostNameValid(const std::string& host)
{
    // Letters, digits, '-' and '.' only, so an IPv4 address passes as digits and dots; no leading
    // '.' or '-', no trailing '-', and no "..".
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-' || host.back() == '-')
        return false;
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
               std::string::npos &&
           host.find("..") == std::string::npos;
}

} // namespace

std::string ServerAddress::Canonical() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool WorldHttpsSupported()
{
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    return true;
#else
    return false;
#endif
}

bool ParseServerAddress(const std::string& text, ServerAddress* address, std::string* reason)
{
    // Cleared first, so empty text gives false with an empty reason, meaning no server.
    reason->clear();
    if (text.empty())
        return false;
    if (text.size() > kMaxAddressBytes) {
        *reason = "too long";
        return false;
    }
    ServerAddress a;
    std::string rest;
    if (text.compare(0, 7, "http://") == 0) {
        a.scheme = "http";
        a.port = 80;
        rest = text.substr(7);
    } else if (text.compare(0, 8, "https://") == 0) {
        if (!WorldHttpsSupported()) {
            *reason = "https is not supported";
            return false;
        }
        a.scheme = "https";
        a.port = 443;
        rest = text.substr(8);
    } else {
        *reason = "it must begin with http://";
        return false;
    }
    // One closing slash is allowed (as copied from a browser); no path.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string port;
    // "[::1]:8080" gives host "::1", then rest ":8080" and port "8080".
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            *reason = "bad host";
            return false;
        }
        a.host = rest.substr(1, close - 1);
        if (a.host.empty() || a.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            *reason = "bad host";
            return false;
        }
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            *reason = "bad host";
            return false;
        }
        if (!rest.empty())
            port = rest.substr(1);
        // Without this check, "[::1]:" would leave port empty, which below means the default port.
        if (rest == ":") {
            *reason = "bad port";
            return false;
        }
    } else {
        // "host:" gives an empty port and is refused; "host:1:2" gives port "1:2", which fails the
        // digit test.
        const size_t colon = rest.find(':');
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) {
                *reason = "bad port";
                return false;
            }
        }
        if (!HostNameValid(a.host)) {
            *reason = "bad host";
            return false;
        }
    }
    if (!port.empty()) {
        // Five digits at most keeps atoi within range; "0" and anything above 65535 are refused.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(port.c_str()) < 1 || std::atoi(port.c_str()) > 65535) {
            *reason = "bad port";
            return false;
        }
        a.port = std::atoi(port.c_str());
    }
    *address = a;
    return true;
}

bool WorldNameValid(const std::string& name)
{
    // Empty or all-blank names are refused, since find_first_not_of finds nothing in them.
    if (name.find_first_not_of(" \t") == std::string::npos)
        return false;
    const long chars = CountNameChars(name);
    return chars >= 1 && chars <= static_cast<long>(kMaxNameChars);
}

std::string WorldDefaultName()
{
    std::string name;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
        name = pw->pw_name;
    if (name.empty())
        if (const char* user = std::getenv("USER"); user != nullptr)
            name = user;
    // Cut at a character's start: the first 20 characters.
    size_t chars = 0, at = 0;
    // Steps over whole characters: 25 ASCII letters give at = 20. A name that is still invalid,
    // such as one with control characters, falls back to "player".
    while (at < name.size() && chars < kMaxNameChars) {
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80)
            ++at;
        ++chars;
    }
    name.resize(at);
    return WorldNameValid(name) ? name : "player";
}

WorldSettings WorldSettingsRead(const char* path)
{
    // The defaults come first; lines without '=' and unknown keys are skipped, and a later valid
    // line overrides an earlier one.
    WorldSettings settings;
    settings.name = WorldDefaultName();
    std::string bytes;
    if (!FileReadBytes(path, kSettingsFileMaxBytes, &bytes))
        return settings;
    for (const std::string& line : Lines(bytes)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        // Split at the first '=', so a value may itself contain '='.
        const std::string value = line.substr(equals + 1);
        // The server is kept as typed, only checked for length and control characters; it is
        // parsed when used.
        if (key == "server" && value.size() <= kMaxAddressBytes && CountNameChars(value) >= 0)
            settings.server = value;
        else if (key == "name" && WorldNameValid(value))
            settings.name = value;
    }
    return settings;
}

bool WorldSettingsWrite(const char* path, const WorldSettings& settings)
{
    // A value that could break the file's lines is not written.
    std::string text;
    // An empty server counts 0 characters and is written as "server=", which reads back as no
    // server.
    if (CountNameChars(settings.server) >= 0)
        text += "server=" + settings.server + "\n";
    if (WorldNameValid(settings.name))
        text += "name=" + settings.name + "\n";
    return ReplaceFile(path, text, 0644);
}

std::string WorldTokenFind(const char* path, const std::string& server, const std::string& name)
{
    // Returns the first match; WorldTokenStore keeps at most one line per server and name.
    for (const TokenLine& t : ReadTokens(path))
        if (t.server == server && t.name == name)
            return t.token;
    return std::string();
}

bool WorldTokenStore(const char* path, const std::string& server, const std::string& name, const std::string& token)
{
    // Tabs and line breaks separate the file's fields and lines, so a server containing them is
    // refused.
    if (!IsHex(token) || !WorldNameValid(name) || server.find_first_of("\t\n\r") != std::string::npos)
        return false;
    std::string text;
    // The whole file is rewritten: other pairs are kept, the old line for this pair is dropped,
    // and the new line goes last.
    for (const TokenLine& t : ReadTokens(path))
        if (t.server != server || t.name != name)
            text += t.server + "\t" + t.name + "\t" + t.token + "\n";
    text += server + "\t" + name + "\t" + token + "\n";
    return ReplaceFile(path, text, 0600);
}
