/*
 * Writes a component tree as the binary stream that ComponentStreamReader reads.
 * WriteComponentStream uses a fresh StreamWriter, which puts down the signature and then walks the
 * tree depth first, with each method appending to the one shared buffer. Content that the format
 * cannot express raises std::invalid_argument. Checks can therefore come after bytes have been
 * appended: the exception discards the whole buffer, and the caller never gets a partial stream.
 */
#include "skinformat/ComponentStreamWriter.h"

#include "skinformat/ComponentStreamReader.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace {

class StreamWriter
{
public:
    std::vector<std::uint8_t> Write(const ComponentObject& root)
    {
        // Assigning starts the buffer afresh, and moving it out at the end avoids a copy of the
        // stream.
        out_.assign(std::begin(kComponentStreamSignature), std::end(kComponentStreamSignature));
        WriteObject(root);
        return std::move(out_);
    }

private:
    [[noreturn]] static void Invalid(const std::string& message) { throw std::invalid_argument(message); }

    void Byte(std::uint8_t value) { out_.push_back(value); }

    // Lowest byte first. Widening to 64 bits keeps the sign bits, so the Int16 value 300 becomes
    // 2C 01 and -2 becomes FE FF.
    template <typename T>
    void Little(T value)
    {
        for (size_t i = 0; i < sizeof(T); ++i) {
            out_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        }
    }

    void ShortText(const std::string& text, std::string_view what)
    {
        // The length has to fit one byte: 255 passes, 256 is refused. The message quotes only the
        // first 40 bytes, as the text may be very long.
        if (text.size() > 255) {
            Invalid(std::string(what) + " longer than 255 bytes: " + text.substr(0, 40) + "...");
        }
        Byte(static_cast<std::uint8_t>(text.size()));
        out_.insert(out_.end(), text.begin(), text.end());
    }

    // Takes the number of elements, not of bytes: a WString of 3 units writes 3, followed by 6
    // bytes. The limit is that of a signed 32-bit number, above which the reader sees a negative
    // length.
    void Length32(size_t length, std::string_view what)
    {
        if (length > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
            Invalid(std::string(what) + " too long for the stream");
        }
        Little(static_cast<std::uint32_t>(length));
    }

    // Calls IntOf only for its range check and drops the result. The std::out_of_range is turned
    // into std::invalid_argument, so callers of the writer meet one kind of exception for bad
    // content.
    static void CheckWidth(ValueType type, std::int64_t value)
    {
        try {
            ComponentValue::IntOf(type, value);
        } catch (const std::out_of_range& error) {
            Invalid(error.what());
        }
    }

    void Integer(const IntegerValue& value)
    {
        // WriteValue would accept Int64 as well, but the reader refuses it in this place, so the
        // type is checked first.
        if (value.type != ValueType::Int8 && value.type != ValueType::Int16 && value.type != ValueType::Int32) {
            Invalid("an order or child position must be Int8, Int16 or Int32");
        }
        CheckWidth(value.type, value.value);
        WriteValue(ComponentValue{value.type, std::int64_t{value.value}});
    }

    void WriteObject(const ComponentObject& object)
    {
        // The flag bit tells the reader whether a position follows. If the two disagreed, the
        // reader would take the position for a class name, or the name for a position.
        bool hasPositionFlag = object.flags && (*object.flags & kFilerChildPos);
        if (hasPositionFlag != object.childPosition.has_value()) {
            Invalid("child position and its flag disagree in " + object.objectName);
        }
        if (object.flags) {
            // The high nibble is all ones as the mark of a flags byte, which leaves four bits:
            // flags of 1 give F1. Flags that are present but zero still write F0, unlike absent
            // flags, which write nothing.
            if (*object.flags > 0x0F) {
                Invalid("object flags above the low nibble in " + object.objectName);
            }
            Byte(static_cast<std::uint8_t>(0xF0 | *object.flags));
            if (object.childPosition) {
                Integer(*object.childPosition);
            }
        }
        ShortText(object.className, "class name");
        ShortText(object.objectName, "object name");
        WriteProperties(object.properties);
        for (const auto& child : object.children) {
            WriteObject(child);
        }
        // Ends the child list and is needed even without children; WriteProperties has already
        // written the zero that ends the properties.
        Byte(0);
    }

    void WriteProperties(const std::vector<ComponentProperty>& properties)
    {
        for (const auto& property : properties) {
            // An empty name would be written as a zero byte, which the reader takes for the end of
            // the property list.
            if (property.name.empty()) {
                Invalid("empty property name");
            }
            ShortText(property.name, "property name");
            WriteValue(property.value);
        }
        Byte(0);
    }

    // Returns a reference into the value, without a copy. The type and the data are set separately
    // in the tree, so a mismatch, such as type String with an integer, is caught here before
    // anything is written from it.
    template <typename T>
    const T& Payload(const ComponentValue& value)
    {
        const T* payload = std::get_if<T>(&value.data);
        if (payload == nullptr) {
            Invalid("payload does not match value type " + std::string(ValueTypeName(value.type)));
        }
        return *payload;
    }

    void WriteValue(const ComponentValue& value)
    {
        Byte(static_cast<std::uint8_t>(value.type));
        // These four types are complete with the type byte alone; their data is not looked at.
        switch (value.type) {
        case ValueType::Null:
        case ValueType::Nil:
        case ValueType::False:
        case ValueType::True:
            return;
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64: {
            auto number = Payload<std::int64_t>(value);
            // Must come before the narrowing casts below, which would silently cut off the high
            // bits: 300 as an Int8 would turn into 44.
            CheckWidth(value.type, number);
            switch (value.type) {
            case ValueType::Int8:
                return Little(static_cast<std::int8_t>(number));
            case ValueType::Int16:
                return Little(static_cast<std::int16_t>(number));
            case ValueType::Int32:
                return Little(static_cast<std::int32_t>(number));
            default:
                return Little(number);
            }
        }
        case ValueType::Currency:
            return Little(Payload<std::int64_t>(value));
        case ValueType::Single: {
            auto bits = Payload<std::uint64_t>(value);
            // The payload is 64 bits wide for all floats, but only the low 32 belong to a single
            // float.
            if (bits > 0xFFFFFFFFULL) {
                Invalid("single float with more than 32 bits");
            }
            return Little(static_cast<std::uint32_t>(bits));
        }
        case ValueType::Double:
        case ValueType::Date:
            return Little(Payload<std::uint64_t>(value));
        case ValueType::Extended: {
            const auto& bytes = Payload<ExtendedBytes>(value);
            out_.insert(out_.end(), bytes.begin(), bytes.end());
            return;
        }
        case ValueType::String:
            return ShortText(Payload<std::string>(value), "String value");
        case ValueType::Ident:
            return ShortText(Payload<std::string>(value), "identifier");
        case ValueType::LString:
        case ValueType::UTF8String: {
            const auto& text = Payload<std::string>(value);
            Length32(text.size(), ValueTypeName(value.type));
            out_.insert(out_.end(), text.begin(), text.end());
            return;
        }
        case ValueType::Binary: {
            const auto& bytes = Payload<std::vector<std::uint8_t>>(value);
            Length32(bytes.size(), "binary value");
            out_.insert(out_.end(), bytes.begin(), bytes.end());
            return;
        }
        case ValueType::WString: {
            const auto& text = Payload<std::u16string>(value);
            Length32(text.size(), "WString value");
            for (char16_t unit : text) {
                Little(static_cast<std::uint16_t>(unit));
            }
            return;
        }
        case ValueType::Set:
            for (const auto& member : Payload<std::vector<std::string>>(value)) {
                // A member of length zero would end the set early for the reader.
                if (member.empty()) {
                    Invalid("empty set member name");
                }
                ShortText(member, "set member");
            }
            return Byte(0);
        case ValueType::List:
            for (const auto& element : Payload<std::vector<ComponentValue>>(value)) {
                // The reader ends a list at a zero byte where an element's type is due, so Null is
                // allowed as a property value but not as an element.
                if (element.type == ValueType::Null) {
                    Invalid("a Null value cannot stand in a list");
                }
                WriteValue(element);
            }
            return Byte(0);
        case ValueType::Collection:
            for (const auto& item : Payload<std::vector<CollectionItem>>(value)) {
                // The order is optional and comes before the list marker; the reader tells the two
                // apart by the type byte.
                if (item.order) {
                    Integer(*item.order);
                }
                Byte(static_cast<std::uint8_t>(ValueType::List));
                WriteProperties(item.properties);
            }
            return Byte(0);
        }
        // Reached when the type holds a number that is none of the cases above, for example after
        // a cast from an integer.
        Invalid("unknown value type " + std::to_string(static_cast<int>(value.type)));
    }

    std::vector<std::uint8_t> out_;
};

} // namespace

std::vector<std::uint8_t> WriteComponentStream(const ComponentObject& root)
{
    return StreamWriter().Write(root);
}
