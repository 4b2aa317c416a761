/*
 * Packs bytes into little-endian 32-bit words, appends the byte count as one more word and
 * enciphers the whole array in place. Decryption runs the same rounds in reverse, then uses the
 * recovered count to drop the zero padding and to reject input whose size does not fit it.
 */
#include "support/Xxtea.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9;

std::uint32_t Mix(std::uint32_t sum, std::uint32_t y, std::uint32_t z, size_t p, std::uint32_t e,
                  std::span<const std::uint32_t, 4> key)
{
    // Both p & 3 and e are below 4, so the key index stays within 0 to 3: p = 5 and e = 2 give 1 ^
    // 2 = 3.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

std::uint32_t Cycles(size_t wordCount)
{
    // Integer division: 2 words get 32 cycles, 53 or more get 6. Callers return early for fewer
    // than two words, which also keeps zero out of the divisor.
    return static_cast<std::uint32_t>(6 + 52 / wordCount);
}

std::vector<std::uint32_t> LittleEndianWords(std::span<const std::uint8_t> bytes, size_t minimumWords)
{
    // Rounds up, so 5 bytes take 2 words; the zero fill supplies the padding that the OR below
    // leaves untouched.
    std::vector<std::uint32_t> words(std::max((bytes.size() + 3) / 4, minimumWords), 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    return words;
}

std::vector<std::uint8_t> LittleEndianBytes(std::span<const std::uint32_t> words, size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    }
    return bytes;
}

std::array<std::uint32_t, 4> KeyWords(std::span<const std::uint8_t> key)
{
    const std::vector<std::uint32_t> words = LittleEndianWords(key, 4);
    return {words[0], words[1], words[2], words[3]};
}

} // namespace

void XxteaEncryptWords(std::span<std::uint32_t> v, std::span<const std::uint32_t, 4> key)
{
    const size_t n = v.size();
    if (n < 2) {
        return;
    }
    std::uint32_t sum = 0;
    // The words form a ring, so the left neighbour of the first word is the last one.
    std::uint32_t z = v[n - 1];
    for (std::uint32_t cycle = Cycles(n); cycle > 0; --cycle) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            // For the last word this is v[0] as already changed in this cycle; decryption depends
            // on that.
            const std::uint32_t y = v[(p + 1) % n];
            v[p] += Mix(sum, y, z, p, e, key);
            z = v[p];
        }
    }
}

void XxteaDecryptWords(std::span<std::uint32_t> v, std::span<const std::uint32_t, 4> key)
{
    const size_t n = v.size();
    if (n < 2) {
        return;
    }
    const std::uint32_t cycles = Cycles(n);
    // The value that sum reached in the last encrypting cycle, modulo 2^32.
    std::uint32_t sum = cycles * kDelta;
    std::uint32_t y = v[0];
    for (std::uint32_t cycle = cycles; cycle > 0; --cycle) {
        const std::uint32_t e = (sum >> 2) & 3;
        // Going down from the last word, y is already restored while z is still enciphered, which
        // are the same two values encryption mixed in. The test before the decrement ends the loop
        // without unsigned wrap.
        for (size_t p = n; p-- > 0;) {
            const std::uint32_t z = v[(p + n - 1) % n];
            v[p] -= Mix(sum, y, z, p, e, key);
            y = v[p];
        }
        sum -= kDelta;
    }
}

std::vector<std::uint8_t> XxteaEncrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key)
{
    if (data.empty()) {
        return {};
    }
    std::vector<std::uint32_t> words = LittleEndianWords(data, 0);
    words.push_back(static_cast<std::uint32_t>(data.size()));
    const auto keyWords = KeyWords(key);
    XxteaEncryptWords(words, keyWords);
    return LittleEndianBytes(words, words.size() * 4);
}

std::vector<std::uint8_t> XxteaDecrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key)
{
    if (data.size() < 8 || data.size() % 4 != 0) {
        return {};
    }
    std::vector<std::uint32_t> words = LittleEndianWords(data, 0);
    const auto keyWords = KeyWords(key);
    XxteaDecryptWords(words, keyWords);
    const size_t length = words.back();
    // For 5 bytes there are 2 data words and (5 - 1) / 4 + 1 = 2 passes, while a length of 9 would
    // need 3 and is refused. Zero is tested first because length - 1 would wrap.
    const size_t dataWords = words.size() - 1;
    // The length word must need exactly the data words that came with it.
    if (length == 0 || (length - 1) / 4 + 1 != dataWords) {
        return {};
    }
    return LittleEndianBytes(words, length);
}
