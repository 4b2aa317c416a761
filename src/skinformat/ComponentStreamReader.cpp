#include "skinformat/ComponentStreamReader.h"

#include "bytes/ByteReader.h"

#include <cstring>
#include <limits>

namespace {

// Good for one call of Read: the position, the node count and the error are not reset.
class StreamReader
{
public:
    StreamReader(std::span<const std::uint8_t> bytes, const ComponentReadLimits& limits)
        : reader_(bytes), limits_(limits)
    {}

    ComponentReadResult Read()
    {
        ComponentReadResult result;
        auto signature = reader_.Bytes(4);
        if (!signature || std::memcmp(signature->data(), kComponentStreamSignature, 4) != 0) {
            Fail(0, "missing TPF0 signature");
            result.root.complete = false;
        } else {
            ReadObject(result.root, 0);
        }
        // The tree and the error are returned together, so the caller must check the error before
        // relying on the root or on the end offset.
        result.error = std::move(error_);
        result.end = reader_.Offset();
        return result;
    }

private:
    bool Fail(size_t offset, std::string message)
    {
        // The first fault wins, as it lies closest to the cause; a later call leaves it unchanged.
        // The result is false so that callers can write `return Fail(...)`.
        if (!error_) {
            error_ = StreamError{offset, std::move(message)};
        }
        return false;
    }

    bool Truncated(std::string_view what) { return Fail(reader_.Offset(), "stream ends inside " + std::string(what)); }

    bool CountNode()
    {
        // The count goes up before the comparison, so exactly maxNodes elements pass and the next
        // one fails. A property with a plain integer costs two: one in ReadProperties for the
        // property and one in ReadValue for its value.
        if (++nodes_ > limits_.maxNodes) {
            return Fail(reader_.Offset(), "too many elements");
        }
        return true;
    }

    // Shows the next byte without consuming it, by reading and seeking back. The list loops need
    // this because the same byte is either the zero that ends the list or the first byte of the
    // next element, which the element's own reader must still find.
    std::optional<std::uint8_t> Peek()
    {
        if (reader_.AtEnd()) {
            return std::nullopt;
        }
        auto offset = reader_.Offset();
        auto byte = reader_.U8();
        reader_.Seek(offset);
        return byte;
    }

    // One length byte, then that many bytes: 03 41 42 43 gives "ABC". The bytes are copied as they
    // are, without a check of their encoding. A length of zero is a valid empty text; ReadSet uses
    // it as its end mark.
    bool ShortText(std::string& out, std::string_view what)
    {
        auto length = reader_.U8();
        if (!length) {
            return Truncated(what);
        }
        auto bytes = reader_.Bytes(*length);
        if (!bytes) {
            return Truncated(what);
        }
        out.assign(bytes->begin(), bytes->end());
        return true;
    }

    // A 32-bit length that must fit what is left of the stream, `unit` bytes per counted element.
    std::optional<size_t> Length32(size_t unit, std::string_view what)
    {
        // Kept so that a bad length is reported at the length field itself and not after it.
        auto start = reader_.Offset();
        auto length = reader_.U32();
        if (!length) {
            Truncated(what);
            return std::nullopt;
        }
        // The length is a signed 32-bit number in the stream, so 0x80000000 and above are
        // negative.
        if (*length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(start, "negative length of " + std::string(what));
            return std::nullopt;
        }
        // Dividing what is left avoids an overflow in multiplying the length. With 9 bytes left
        // and a unit of 2, a length of 4 passes and returns 8 bytes; 5 is refused. This also comes
        // before the caller allocates, so a huge length cannot demand memory that the stream does
        // not back up.
        if (*length > reader_.Remaining() / unit) {
            Fail(start, "length of " + std::string(what) + " runs past the end of the stream");
            return std::nullopt;
        }
        return static_cast<size_t>(*length) * unit;
    }

    // Reads a type byte and an integer of that width, for child positions and item orders. It does
    // not go through ReadValue, so these integers do not count as nodes, and Int64 is refused.
    bool ReadIntegerValue(IntegerValue& out, std::string_view what)
    {
        auto start = reader_.Offset();
        auto type = reader_.U8();
        if (!type) {
            return Truncated(what);
        }
        std::optional<std::int32_t> value;
        switch (static_cast<ValueType>(*type)) {
        case ValueType::Int8:
            value = reader_.I8();
            break;
        case ValueType::Int16:
            value = reader_.I16();
            break;
        case ValueType::Int32:
            value = reader_.I32();
            break;
        default:
            return Fail(start, std::string(what) + " is not an integer value");
        }
        if (!value) {
            return Truncated(what);
        }
        // The type is kept beside the number, so that a value of 5 stored as Int16 can be written
        // with the same width again.
        out = IntegerValue{static_cast<ValueType>(*type), *value};
        return true;
    }

    bool ReadObject(ComponentObject& object, size_t depth)
    {
        // Stays false on every early return and becomes true only after the zero that ends the
        // child list.
        object.complete = false;
        // The root has depth 0, so with a limit of 64 the depths 0 to 63 are accepted. The check
        // comes before any further recursion and bounds the use of the call stack.
        if (depth >= limits_.maxDepth) {
            return Fail(reader_.Offset(), "objects nested too deeply");
        }
        if (!CountNode()) {
            return false;
        }
        auto first = Peek();
        if (!first) {
            return Truncated("an object header");
        }
        // The flags byte is optional: F1 gives flags of 1, and F0 gives flags that are present but
        // zero. Any other byte is the length of the class name and must stay unread for ShortText.
        if ((*first & 0xF0) == 0xF0) {
            reader_.Skip(1);
            object.flags = static_cast<std::uint8_t>(*first & 0x0F);
            // The position follows the flags byte directly, before the class name, and is there
            // only when this bit is set.
            if (*object.flags & kFilerChildPos) {
                IntegerValue position;
                if (!ReadIntegerValue(position, "the child position")) {
                    return false;
                }
                object.childPosition = position;
            }
        }
        if (!ShortText(object.className, "a class name") || !ShortText(object.objectName, "an object name")) {
            return false;
        }
        if (!ReadProperties(object.properties, depth)) {
            return false;
        }
        while (true) {
            auto next = Peek();
            if (!next) {
                return Truncated("a child list");
            }
            if (*next == 0) {
                reader_.Skip(1);
                break;
            }
            // The child is added before it is read, so that a fault inside it leaves the partial
            // child in the tree. The reference stays valid, since the recursive call adds only to
            // the child's own lists.
            object.children.emplace_back();
            if (!ReadObject(object.children.back(), depth + 1)) {
                return false;
            }
        }
        object.complete = true;
        return true;
    }

    // Properties up to and including the zero byte that ends them.
    bool ReadProperties(std::vector<ComponentProperty>& properties, size_t depth)
    {
        while (true) {
            auto next = Peek();
            if (!next) {
                return Truncated("a property list");
            }
            if (*next == 0) {
                reader_.Skip(1);
                return true;
            }
            if (!CountNode()) {
                return false;
            }
            // Built apart from the list and added only when name and value are both whole, so a
            // half-read value never reaches the tree.
            ComponentProperty property;
            if (!ShortText(property.name, "a property name") || !ReadValue(property.value, depth)) {
                return false;
            }
            properties.push_back(std::move(property));
        }
    }

    // Fills in the type first and the data after it. On failure the value may hold a type without
    // its data; the callers then drop it. The depth grows only through lists and collections, and
    // it starts from the depth of the enclosing object.
    bool ReadValue(ComponentValue& value, size_t depth)
    {
        if (depth >= limits_.maxDepth) {
            return Fail(reader_.Offset(), "values nested too deeply");
        }
        if (!CountNode()) {
            return false;
        }
        auto start = reader_.Offset();
        auto typeByte = reader_.U8();
        if (!typeByte) {
            return Truncated("a value");
        }
        // Checked as a number before the cast, so the error can name the byte and point at its
        // offset.
        if (*typeByte > kLastValueType) {
            return Fail(start, "unknown value type " + std::to_string(*typeByte));
        }
        auto type = static_cast<ValueType>(*typeByte);
        value.type = type;
        switch (type) {
        case ValueType::Null:
        case ValueType::Nil:
        case ValueType::False:
        case ValueType::True:
            value.data = std::monostate{};
            return true;
        case ValueType::Int8:
            return Store(value, reader_.I8(), "an 8-bit integer");
        case ValueType::Int16:
            return Store(value, reader_.I16(), "a 16-bit integer");
        case ValueType::Int32:
            return Store(value, reader_.I32(), "a 32-bit integer");
        case ValueType::Int64:
            return Store(value, reader_.I64(), "a 64-bit integer");
        case ValueType::Currency:
            return Store(value, reader_.I64(), "a currency value");
        // Floats are kept as their raw bits, not converted, so special values and signed zeros
        // survive unchanged. The 32 bits of a single float sit in the low half of the 64-bit
        // payload.
        case ValueType::Single: {
            auto bits = reader_.U32();
            return bits ? (value.data = static_cast<std::uint64_t>(*bits), true) : Truncated("a single float");
        }
        case ValueType::Double:
        case ValueType::Date: {
            auto bits = reader_.U64();
            return bits ? (value.data = *bits, true) : Truncated("a double float");
        }
        case ValueType::Extended: {
            auto bytes = reader_.Bytes(10);
            if (!bytes) {
                return Truncated("an extended float");
            }
            ExtendedBytes extended;
            std::memcpy(extended.data(), bytes->data(), extended.size());
            value.data = extended;
            return true;
        }
        case ValueType::String:
        case ValueType::Ident: {
            std::string text;
            if (!ShortText(text, type == ValueType::Ident ? "an identifier" : "a text")) {
                return false;
            }
            value.data = std::move(text);
            return true;
        }
        case ValueType::LString:
        case ValueType::UTF8String:
        case ValueType::Binary: {
            auto length = Length32(1, ValueTypeName(type));
            if (!length) {
                return false;
            }
            // Length32 has already made sure that these bytes are there, so the result is used
            // without a test.
            auto bytes = reader_.Bytes(*length);
            if (type == ValueType::Binary) {
                value.data = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
            } else {
                value.data = std::string(bytes->begin(), bytes->end());
            }
            return true;
        }
        case ValueType::WString: {
            auto length = Length32(2, "a UTF-16 text");
            if (!length) {
                return false;
            }
            // Length32 returned bytes, not characters: a stored length of 3 gives 6 here and a
            // text of 3 units. Each unit is then read without a test, as all 6 bytes are known to
            // be present.
            std::u16string text(*length / 2, u'\0');
            for (auto& unit : text) {
                unit = static_cast<char16_t>(*reader_.U16());
            }
            value.data = std::move(text);
            return true;
        }
        case ValueType::Set:
            return ReadSet(value);
        case ValueType::List:
            return ReadList(value, depth);
        case ValueType::Collection:
            return ReadCollection(value, depth);
        }
        // Reached for a type number within the range that has no case above.
        return Fail(start, "unknown value type " + std::to_string(*typeByte));
    }

    // Widens every integer to 64 bits, so one payload type serves all widths, and value.type alone
    // remembers the original one. Currency shares this path as a plain 64-bit integer.
    template <typename T>
    bool Store(ComponentValue& value, std::optional<T> number, std::string_view what)
    {
        if (!number) {
            return Truncated(what);
        }
        value.data = static_cast<std::int64_t>(*number);
        return true;
    }

    bool ReadSet(ComponentValue& value)
    {
        std::vector<std::string> members;
        while (true) {
            std::string name;
            if (!ShortText(name, "a set")) {
                return false;
            }
            // The empty name is the end mark and is already consumed, so no Peek is needed. It is
            // not counted as a node.
            if (name.empty()) {
                break;
            }
            if (!CountNode()) {
                return false;
            }
            members.push_back(std::move(name));
        }
        value.data = std::move(members);
        return true;
    }

    // Elements gather in a local list that moves into the value only at the closing zero; a fault
    // in the third element therefore discards the first two as well.
    bool ReadList(ComponentValue& value, size_t depth)
    {
        std::vector<ComponentValue> elements;
        while (true) {
            auto next = Peek();
            if (!next) {
                return Truncated("a list");
            }
            if (*next == 0) {
                reader_.Skip(1);
                break;
            }
            ComponentValue element;
            if (!ReadValue(element, depth + 1)) {
                return false;
            }
            elements.push_back(std::move(element));
        }
        value.data = std::move(elements);
        return true;
    }

    // Items: an optional order value (Int8/Int16/Int32), the list marker byte, properties, 0; then 0.
    bool ReadCollection(ComponentValue& value, size_t depth)
    {
        std::vector<CollectionItem> items;
        while (true) {
            auto next = Peek();
            if (!next) {
                return Truncated("a collection");
            }
            if (*next == 0) {
                reader_.Skip(1);
                break;
            }
            if (!CountNode()) {
                return false;
            }
            CollectionItem item;
            // Only a peek so far: an integer type means an order comes first, and ReadIntegerValue
            // reads that same byte again. Otherwise the byte must be the list marker checked
            // below.
            auto kind = static_cast<ValueType>(*next);
            if (kind == ValueType::Int8 || kind == ValueType::Int16 || kind == ValueType::Int32) {
                IntegerValue order;
                if (!ReadIntegerValue(order, "a collection item order")) {
                    return false;
                }
                item.order = order;
            }
            auto markerAt = reader_.Offset();
            auto marker = reader_.U8();
            if (!marker) {
                return Truncated("a collection item");
            }
            if (*marker != static_cast<std::uint8_t>(ValueType::List)) {
                return Fail(markerAt, "collection item does not start with a list marker");
            }
            // One level deeper than the collection, so collections nested within item properties
            // reach the depth limit too. The call also consumes the zero that ends the item; the
            // collection's own zero is left for the loop.
            if (!ReadProperties(item.properties, depth + 1)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        value.data = std::move(items);
        return true;
    }

    ByteReader reader_;
    ComponentReadLimits limits_;
    std::optional<StreamError> error_;
    size_t nodes_ = 0;
};

} // namespace

ComponentReadResult ReadComponentStream(std::span<const std::uint8_t> bytes, const ComponentReadLimits& limits)
{
    return StreamReader(bytes, limits).Read();
}
