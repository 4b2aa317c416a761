#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

// A bounded reader over bytes in memory, for every reader of untrusted binary formats: each read first
// checks offset <= size && length <= size - offset (which cannot overflow) and fails instead of reading past
// the end. Two ways to read: in sequence from a moving offset (U8 .. I64, Bytes, Sub), or at an offset
// given by the format's own headers (U16At, UnsignedAt, SubAt), which leaves the moving offset alone.
// Integers are little-endian unless the reader is made big-endian. Header-only and free of any library, so
// that the platform layer and its Windows builds use it too.
class ByteReader
{
public:
    enum class Order : std::uint8_t
    {
        Little,
        Big
    };

    explicit ByteReader(std::span<const std::uint8_t> bytes, Order order = Order::Little) : bytes_(bytes), order_(order)
    {}
    ByteReader(const void* data, std::size_t size) : bytes_(static_cast<const std::uint8_t*>(data), size) {}

    std::size_t Size() const { return bytes_.size(); }
    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return bytes_.size() - offset_; }
    bool AtEnd() const { return offset_ == bytes_.size(); }
    Order ByteOrder() const { return order_; }
    std::span<const std::uint8_t> View() const { return bytes_; }

    // Whether [offset, offset + length) lies inside the bytes.
    bool Fits(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    bool Seek(std::size_t offset)
    {
        if (!Fits(offset, 0)) {
            return false;
        }
        offset_ = offset;
        return true;
    }

    bool Skip(std::size_t length)
    {
        if (!Fits(offset_, length)) {
            return false;
        }
        offset_ += length;
        return true;
    }

    // The next `length` bytes, or nothing when fewer are left.
    std::optional<std::span<const std::uint8_t>> Bytes(std::size_t length)
    {
        auto view = BytesAt(offset_, length);
        if (view) {
            offset_ += length;
        }
        return view;
    }

    std::optional<std::uint8_t> U8() { return Next<std::uint8_t>(); }
    std::optional<std::uint16_t> U16() { return Next<std::uint16_t>(); }
    std::optional<std::uint32_t> U32() { return Next<std::uint32_t>(); }
    std::optional<std::uint64_t> U64() { return Next<std::uint64_t>(); }
    std::optional<std::int8_t> I8() { return Signed<std::int8_t>(U8()); }
    std::optional<std::int16_t> I16() { return Signed<std::int16_t>(U16()); }
    std::optional<std::int32_t> I32() { return Signed<std::int32_t>(U32()); }
    std::optional<std::int64_t> I64() { return Signed<std::int64_t>(U64()); }

    // A sub-reader over the next `length` bytes, of the same byte order; this reader moves past them.
    std::optional<ByteReader> Sub(std::size_t length)
    {
        auto sub = SubAt(offset_, length);
        if (sub) {
            offset_ += length;
        }
        return sub;
    }

    std::optional<std::span<const std::uint8_t>> BytesAt(std::uint64_t offset, std::uint64_t length) const
    {
        if (!Fits(offset, length)) {
            return std::nullopt;
        }
        return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

    // An unsigned integer of `width` bytes (1 to 8) at the offset.
    std::optional<std::uint64_t> UnsignedAt(std::uint64_t offset, unsigned width) const
    {
        if (width == 0 || width > 8 || !Fits(offset, width)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            const unsigned shift = 8 * (order_ == Order::Big ? width - 1 - i : i);
            value |= static_cast<std::uint64_t>(bytes_[static_cast<std::size_t>(offset) + i]) << shift;
        }
        return value;
    }
    std::optional<std::uint16_t> U16At(std::uint64_t offset) const { return At<std::uint16_t>(offset); }
    std::optional<std::uint32_t> U32At(std::uint64_t offset) const { return At<std::uint32_t>(offset); }

    // A reader over [offset, offset + length), of the same byte order.
    std::optional<ByteReader> SubAt(std::uint64_t offset, std::uint64_t length) const
    {
        auto view = BytesAt(offset, length);
        if (!view) {
            return std::nullopt;
        }
        return ByteReader(*view, order_);
    }

private:
    template <typename T>
    std::optional<T> At(std::uint64_t offset) const
    {
        const auto value = UnsignedAt(offset, sizeof(T));
        if (!value) {
            return std::nullopt;
        }
        return static_cast<T>(*value);
    }

    template <typename T>
    std::optional<T> Next()
    {
        auto value = At<T>(offset_);
        if (value) {
            offset_ += sizeof(T);
        }
        return value;
    }

    template <typename S, typename U>
    static std::optional<S> Signed(std::optional<U> value)
    {
        if (!value) {
            return std::nullopt;
        }
        S result;
        std::memcpy(&result, &*value, sizeof(S));
        return result;
    }

    std::span<const std::uint8_t> bytes_;
    Order order_ = Order::Little;
    std::size_t offset_ = 0;
};
