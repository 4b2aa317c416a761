#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Bytes that no layer can pack or mistake for text, the same for the same seed.
inline std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}
