/*
 * Makes random hex strings from the kernel and SHA-256 digests through OpenSSL; both end in Hex,
 * and a failure throws instead of returning a value.
 */
#include "server/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>
#include <vector>

namespace srv {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 175 gives 175 >> 4 = 10, 'a', then 175 & 15 = 15, 'f'.
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

} // namespace

std::string RandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked, so each pass asks for the rest.
    while (got < count) {
        const ssize_t n = getrandom(bytes.data() + got, count - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the kernel's random source failed");
        }
        got += std::size_t(n);
    }
    return Hex(bytes.data(), count);
}

std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return Hex(digest, size);
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // Lengths are compared first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace srv
