#include "deployment/DeploymentSettings.h"
#include "platform/AnsiCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace platform {
namespace {

// One converter per thread and direction: an iconv descriptor keeps shift state and must not be
// shared between threads, and opening one per call would reload the code page tables.
class Converter
{
public:
    Converter(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str()))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert from " + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input; an unconvertible sequence is skipped by `skip(bytes left)` bytes and
    // replaced by `replacement`.
    template <typename SkipFn>
    std::string Convert(std::string_view input, std::string_view replacement, SkipFn skip)
    {
        std::string output;
        ConvertOnto(output, input, replacement, skip);
        return output;
    }

    // Converts the input onto the end of `output`.
    template <typename SkipFn>
    void ConvertOnto(std::string& output, std::string_view input, std::string_view replacement, SkipFn skip)
    {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        size_t used = output.size();
        output.resize(used + input.size() * 2 + 16);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = output.data() + used;
            size_t outLeft = output.size() - used;
            const size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            used = output.size() - outLeft;
            if (result != static_cast<size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on after it.
            const size_t skipped = skip(std::string_view(in, inLeft));
            in += skipped;
            inLeft -= skipped;
            if (output.size() - used < replacement.size()) {
                output.resize(output.size() * 2 + replacement.size());
            }
            std::copy(replacement.begin(), replacement.end(), output.begin() + static_cast<std::ptrdiff_t>(used));
            used += replacement.size();
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        output.resize(used);
    }

private:
    iconv_t handle_;
};

// Length of the UTF-8 sequence that starts the text (1 for a stray byte).
size_t Utf8SequenceLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    size_t valid = 1;
    while (valid < length && valid < text.size() && (static_cast<unsigned char>(text[valid]) & 0xC0) == 0x80) {
        ++valid;
    }
    return valid;
}

const std::string& CodePageName()
{
    static const std::string name(deployment::kAnsiCodePageName);
    return name;
}

// Every ANSI code page of the players' systems keeps ASCII as it is; checked once, so that a deployment
// naming some other encoding still converts correctly, only slower.
bool KeepsAscii(Converter& converter)
{
    std::string ascii;
    for (int c = 1; c <= 0x7F; ++c) {
        ascii.push_back(static_cast<char>(c));
    }
    return converter.Convert(ascii, "?", Utf8SequenceLength) == ascii;
}

size_t AsciiRunEnd(std::string_view text, size_t position)
{
    while (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80) {
        ++position;
    }
    return position;
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8)
{
    thread_local Converter converter(CodePageName(), "UTF-8");
    thread_local const bool asciiKept = KeepsAscii(converter);
    if (!asciiKept) {
        return converter.Convert(utf8, "?", Utf8SequenceLength);
    }
    // Documents of many megabytes are mostly ASCII (server lists, mod information): ASCII runs are
    // copied, and only the runs between them go through iconv. No UTF-8 sequence holds a byte below
    // 0x80, so a cut before one never splits a character, and a broken sequence ends there either way.
    std::string ansi;
    ansi.reserve(utf8.size());
    size_t position = 0;
    while (position < utf8.size()) {
        const size_t asciiEnd = AsciiRunEnd(utf8, position);
        ansi.append(utf8.data() + position, asciiEnd - position);
        size_t otherEnd = asciiEnd;
        while (otherEnd < utf8.size() && static_cast<unsigned char>(utf8[otherEnd]) >= 0x80) {
            ++otherEnd;
        }
        if (otherEnd > asciiEnd) {
            converter.ConvertOnto(ansi, utf8.substr(asciiEnd, otherEnd - asciiEnd), "?", Utf8SequenceLength);
        }
        position = otherEnd;
    }
    return ansi;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    thread_local Converter converter("UTF-8", CodePageName());
    return converter.Convert(ansi, "\xEF\xBF\xBD", [](std::string_view) { return size_t{1}; });
}

} // namespace platform
