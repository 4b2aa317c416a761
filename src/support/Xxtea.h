#pragma once

#include <cstdint>
#include <span>
#include <vector>

// XXTEA, the corrected block TEA (delta 0x9E3779B9, 6 + 52 / n cycles), on whole 32-bit words in
// place. words: at least two; key: the four key words.
void XxteaEncryptWords(std::span<std::uint32_t> words, std::span<const std::uint32_t, 4> key);
void XxteaDecryptWords(std::span<std::uint32_t> words, std::span<const std::uint32_t, 4> key);

// XXTEA over the data's little-endian words (the last one filled up with zero bytes) plus one word
// holding the data length; the result is all words as little-endian bytes, the length word included.
// The key bytes make little-endian words in the same way, filled up with zero words to four; only the
// first four are used. Empty data gives an empty result.
std::vector<std::uint8_t> XxteaEncrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
// The inverse, for tests and tools: gives the data back, cut to the enciphered length word; nothing
// when the input is not a whole number of at least two words or the length word does not fit it.
std::vector<std::uint8_t> XxteaDecrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
