/*
 * Fills the file from a fixed seed that runs on from block to block, so a given size yields the
 * same bytes in each run.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

// A file of pseudo-random bytes (xorshift), written 1 MiB at a time: data that no layer can compress.
inline void WritePseudoRandomFile(const std::filesystem::path& path, std::uint64_t size)
{
    std::ofstream file(path, std::ios_base::binary | std::ios_base::trunc);
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t written = 0; written < size;) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last block is cut to what is left: for 1.5 MiB the second round writes 524288 bytes.
        const auto bytes =
            static_cast<std::streamsize>(std::min<std::uint64_t>(size - written, block.size() * sizeof(block[0])));
        file.write(reinterpret_cast<const char*>(block.data()), bytes);
        written += static_cast<std::uint64_t>(bytes);
    }
    // A failed open or write leaves the stream in a failed state, so this one check after the
    // flush covers them all.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
