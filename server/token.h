// Secrets and fingerprints: a name's token (random, given to its owner once,
// stored only as its hash), run ids, and the hash that finds a script sent
// twice.
#pragma once

#include <string>

namespace rankd {

// Hex of `bytes` random bytes from the kernel.
std::string RandomHex(size_t bytes);
// SHA-256 of the text, in lower-case hex.
std::string Sha256Hex(const std::string& text);

} // namespace rankd
