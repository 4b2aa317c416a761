/*
 * Reads and writes the base64 text of a signature. Parsing is strict: after one optional line end
 * is removed, the length, the alphabet and the unused bits must all be right, so no two different
 * base64 texts decode to the same signature.
 */
#include "trust/SignatureFile.h"

#include "support/Base64.h"

#include <algorithm>

namespace {

// 64 bytes: 21 whole groups of three and one byte, which base64 writes as two characters and "==".
constexpr std::size_t kSignatureTextSize = 88;

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

std::optional<Ed25519Signature> ParseSignatureFile(std::string_view text)
{
    // The longer ending is tested first, because "\r\n" also ends with "\n" and would leave the
    // "\r" behind.
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (text.size() != kSignatureTextSize || !text.ends_with("==")) {
        return std::nullopt;
    }
    // Base64Value knows no "=", so one anywhere before these two is rejected.
    text.remove_suffix(2);
    Ed25519Signature signature{};
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t written = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        // Two characters give 12 bits: one byte goes out and 4 bits wait for the next character.
        // At most 64 bytes come out of 86 characters, so the array index stays in range.
        if (bitCount >= 8) {
            bitCount -= 8;
            signature[written++] = static_cast<std::uint8_t>(bits >> bitCount);
            bits &= (1u << bitCount) - 1;
        }
    }
    // 86 characters carry 516 bits: the 64 bytes and four padding bits, which a canonical encoder leaves 0.
    if (written != signature.size() || bits != 0) {
        return std::nullopt;
    }
    return signature;
}

std::string FormatSignatureFile(const Ed25519Signature& signature)
{
    return Base64Encode(signature);
}
