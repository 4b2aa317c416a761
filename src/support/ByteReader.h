/*
 * Reads bytes, little-endian integers and sub-ranges from a buffer in memory while an offset moves
 * forward. The offset never passes the end of the buffer, so Remaining() cannot wrap. A read that
 * does not fit returns nothing or false and leaves the offset where it was, so the caller can try
 * something else from the same place. The reader keeps a view, not a copy: the buffer must outlive
 * it and the views it hands out.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

// A bounded reader over bytes in memory: every read checks that it stays inside the buffer and fails
// instead of reading past the end. Readers of untrusted binary formats are built on it.
class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ByteReader(const void* data, size_t size) : bytes_(static_cast<const std::uint8_t*>(data), size) {}

    size_t Size() const { return bytes_.size(); }
    size_t Offset() const { return offset_; }
    size_t Remaining() const { return bytes_.size() - offset_; }
    bool AtEnd() const { return offset_ == bytes_.size(); }

    bool Seek(size_t offset)
    {
        // The position just behind the last byte is allowed; AtEnd() is then true.
        if (offset > bytes_.size()) {
            return false;
        }
        offset_ = offset;
        return true;
    }

    bool Skip(size_t length)
    {
        // Compared with what is left rather than as offset_ + length, because that sum could wrap
        // for a huge length taken from the data.
        if (length > Remaining()) {
            return false;
        }
        offset_ += length;
        return true;
    }

    // The next `length` bytes, or nothing when fewer are left.
    std::optional<std::span<const std::uint8_t>> Bytes(size_t length)
    {
        // A length of zero succeeds even at the end and gives an empty view.
        if (length > Remaining()) {
            return std::nullopt;
        }
        auto view = bytes_.subspan(offset_, length);
        offset_ += length;
        return view;
    }

    std::optional<std::uint8_t> U8()
    {
        if (Remaining() < 1) {
            return std::nullopt;
        }
        return bytes_[offset_++];
    }

    std::optional<std::uint16_t> U16() { return Little<std::uint16_t>(); }
    std::optional<std::uint32_t> U32() { return Little<std::uint32_t>(); }
    std::optional<std::uint64_t> U64() { return Little<std::uint64_t>(); }
    // The signed reads move the offset through their unsigned counterparts and then reinterpret
    // the bits.
    std::optional<std::int8_t> I8() { return Signed<std::int8_t, std::uint8_t>(U8()); }
    std::optional<std::int16_t> I16() { return Signed<std::int16_t, std::uint16_t>(U16()); }
    std::optional<std::int32_t> I32() { return Signed<std::int32_t, std::uint32_t>(U32()); }
    std::optional<std::int64_t> I64() { return Signed<std::int64_t, std::uint64_t>(U64()); }

    // A sub-reader over the next `length` bytes; this reader moves past them.
    std::optional<ByteReader> Sub(size_t length)
    {
        auto view = Bytes(length);
        if (!view) {
            return std::nullopt;
        }
        // The new reader counts its offsets from its own start and cannot reach beyond the given
        // length.
        return ByteReader(*view);
    }

private:
    template <typename T>
    std::optional<T> Little()
    {
        if (Remaining() < sizeof(T)) {
            return std::nullopt;
        }
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            // Built by shifting, so neither the host's byte order nor alignment matters: 34 12
            // gives 0x1234. The inner cast widens the byte before the shift; without it the upper
            // bytes of a 64-bit value would be shifted beyond the width of int.
            value |= static_cast<T>(static_cast<T>(bytes_[offset_ + i]) << (8 * i));
        }
        offset_ += sizeof(T);
        return value;
    }

    template <typename S, typename U>
    static std::optional<S> Signed(std::optional<U> value)
    {
        if (!value) {
            return std::nullopt;
        }
        S result;
        // Copies the bit pattern unchanged, so the byte 0xFF becomes -1.
        std::memcpy(&result, &*value, sizeof(S));
        return result;
    }

    std::span<const std::uint8_t> bytes_;
    size_t offset_ = 0;
};
