// The world ranking's settings in the player's folder: world.ini (the server's
// address and the player's name; a file of its own, so disp.ini keeps its
// designed bytes) and world_tokens (the token that owns each name on each
// server: readable by the player alone, never shown or logged).
#pragma once

#include <string>

extern const char* const kWorldIniName;
extern const char* const kWorldTokensName;

// A server address the player typed, taken apart strictly: "http://HOST[:PORT][/]"
// (https:// too when this build can speak TLS). HOST is a name of letters,
// digits, '-' and '.', an IPv4 address, or an IPv6 address in brackets.
// Nothing else (no user, path, query or spaces) is accepted.
struct ServerAddress {
    std::string scheme; // "http" or "https"
    std::string host;   // without brackets
    int port = 0;
    // The canonical form, "http://host:port", the key of its tokens.
    std::string Canonical() const;
};

// Empty text is "no server" (false with an empty reason); anything that is
// not an address gives false with a short reason.
bool ParseServerAddress(const std::string& text, ServerAddress* address, std::string* reason);
// Whether https:// addresses are taken (this build links TLS).
bool WorldHttpsSupported();

// A name as the server takes it: 1-20 characters (UTF-8), no control characters.
bool WorldNameValid(const std::string& name);
// The login name, cut to 20 characters; "player" when there is none.
std::string WorldDefaultName();

struct WorldSettings {
    std::string server; // as typed; empty: nothing is ever sent
    std::string name;
};

// Reads world.ini; missing or damaged values are the defaults (no server, the
// login name).
WorldSettings WorldSettingsRead(const char* path);
// Writes it beside the file and renames it over; false when it could not.
bool WorldSettingsWrite(const char* path, const WorldSettings& settings);

// The token that owns `name` on the server (canonical address); empty when
// none is kept.
std::string WorldTokenFind(const char* path, const std::string& server, const std::string& name);
// Keeps the token for (server, name), replacing an older one. The file is
// made anew with mode 0600 beside the old one and renamed over it, so it is
// never readable by others, not even for a moment, and never half written.
bool WorldTokenStore(const char* path, const std::string& server, const std::string& name, const std::string& token);
