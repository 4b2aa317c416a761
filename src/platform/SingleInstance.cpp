/*
 * Turns a launcher title into the mutex name, and any name into one usable as a single file name.
 * SafeFileName first escapes, then treats the dot names, and shortens only what is still over 200
 * bytes, with Fnv1a64 supplying the suffix.
 */
#include "platform/SingleInstance.h"

#include <cinttypes>
#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view kMutexPrefix = "_Vrenn_LOGIN_";
// Names longer than this are cut and hashed; file systems allow 255 bytes, and ".lock" follows.
constexpr size_t kLongestFileName = 200;

std::uint64_t Fnv1a64(std::string_view text)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

} // namespace

std::string InstanceMutexName(std::string_view title)
{
    return std::string(kMutexPrefix) + std::string(title);
}

std::string SafeFileName(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '%' || c == '~') {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        } else {
            encoded.push_back(c);
        }
    }
    // Dots pass the loop unescaped, so ".." becomes "%2E%2E" here; an empty name becomes a lone
    // "%", which no escape produces.
    if (encoded.empty() || encoded == "." || encoded == "..") {
        std::string dots;
        for (size_t i = 0; i < encoded.size(); ++i) {
            dots += "%2E";
        }
        return dots.empty() ? std::string("%") : dots;
    }
    if (encoded.size() <= kLongestFileName) {
        return encoded;
    }
    // Cut before a UTF-8 continuation byte or an escape is split, then let the hash keep names apart.
    size_t cut = kLongestFileName - 17;
    while (cut > 0 && (static_cast<unsigned char>(encoded[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    // A "%" in the encoded text only ever starts a three-byte escape: with one at 182, the cut at
    // 183 moves back to 182. Stem, "~" and 16 digits make at most 200.
    for (size_t back = 1; back <= 2 && back <= cut; ++back) {
        if (encoded[cut - back] == '%') {
            cut -= back;
            break;
        }
    }
    char hash[17];
    std::snprintf(hash, sizeof(hash), "%016" PRIX64, Fnv1a64(name));
    return encoded.substr(0, cut) + "~" + hash;
}

} // namespace platform
