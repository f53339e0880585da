// Random bytes from getrandom, hashes from OpenSSL.
#include "token.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace rankd {
namespace {

std::string Hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High nibble first: the byte 0x3f gives "3f", so n bytes give 2n lowercase digits.
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

} // namespace

std::string RandomHex(size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    for (size_t got = 0; got < bytes;) {
        // getrandom may return fewer bytes than asked or fail with EINTR; the loop asks again for
        // the rest until the buffer is full.
        const ssize_t n = getrandom(buffer.data() + got, bytes - got, 0);
        if (n < 0 && errno != EINTR)
            throw std::runtime_error("no random bytes from the kernel");
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    return Hex(buffer.data(), bytes);
}

std::string Sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // EVP_Digest sets length, 32 for SHA-256, so the result has 64 hex digits.
    return Hex(digest, length);
}

} // namespace rankd
