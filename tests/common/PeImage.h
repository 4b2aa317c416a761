#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Small Windows program images for the readers of packed copies: just the headers that locate the
// certificate table of a signed copy.
namespace peimage {

using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& bytes, std::size_t offset, std::uint32_t value, unsigned width = 4)
{
    for (unsigned i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A Windows program's headers: the PE header at `peOffset`, a PE32 or PE32+ optional header with 16
// data directory entries, all empty.
inline Bytes PeImage(std::uint32_t peOffset, bool wide)
{
    Bytes image(4096, 0x90);
    image[0] = 'M';
    image[1] = 'Z';
    Put(image, 0x3C, peOffset);
    Put(image, peOffset, 0x00004550);
    Put(image, peOffset + 4, wide ? 0x8664 : 0x14C, 2);
    Put(image, peOffset + 20, wide ? 240 : 224, 2);
    const std::size_t optional = peOffset + 24;
    Put(image, optional, wide ? 0x20B : 0x10B, 2);
    Put(image, optional + (wide ? 108 : 92), 16);
    for (std::size_t entry = optional + (wide ? 112 : 96); entry < optional + (wide ? 240 : 224); ++entry) {
        image[entry] = 0;
    }
    return image;
}

inline std::size_t SecurityEntry(std::uint32_t peOffset, bool wide)
{
    return peOffset + 24 + (wide ? 112 : 96) + 4 * 8;
}

// A packed copy signed afterwards: `alignment` bytes and a certificate table of `certificateSize` bytes
// follow, and the PE header's security entry points at the table.
inline Bytes Signed(Bytes packed, std::uint32_t peOffset, bool wide, std::size_t alignment,
                    std::size_t certificateSize = 1024)
{
    packed.insert(packed.end(), alignment, 0x5A);
    const auto tableOffset = static_cast<std::uint32_t>(packed.size());
    packed.insert(packed.end(), certificateSize, 0x33);
    Put(packed, SecurityEntry(peOffset, wide), tableOffset);
    Put(packed, SecurityEntry(peOffset, wide) + 4, static_cast<std::uint32_t>(certificateSize));
    return packed;
}

} // namespace peimage
