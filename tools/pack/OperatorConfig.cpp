/*
 * Turns the operator's text into a configuration record and a record back into such text. Both
 * directions walk ExecutableRecordFields(), so that table decides which names exist, which member
 * each one fills and in what order they are printed. Parsing gathers problems line by line, then
 * looks for fields that never appeared, and either throws them all in one PackError or returns the
 * record. Formatting keeps to lines the parser understands or skips as comments.
 */
#include "pack/OperatorConfig.h"

#include "deployment/DeploymentSettings.h"
#include "pack/PackError.h"
#include "platform/AnsiCodePage.h"
#include "support/TextUtf.h"

#include <charconv>
#include <map>
#include <vector>

namespace {

// Three places depend on this: the parser refuses these names, does not report them as missing,
// and the formatter prints them as comments.
bool IsSkinField(std::string_view name)
{
    return name == "nSkinSize" || name == "nSkinOffset";
}

bool IsSecretField(std::string_view name)
{
    return name == "sSignKey";
}

// "\r" is in the set because lines are split at "\n" alone, so files with CRLF line ends leave it
// behind. The result is a view into the caller's text, not a copy.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const ExecutableRecordField* FindField(std::string_view name)
{
    for (const auto& field : ExecutableRecordFields()) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

// Why the value cannot go into the field, or an empty text.
std::string CheckText(const ExecutableRecordField& field, std::string_view value)
{
    // Broken sequences do not survive the trip through UTF-16 unchanged, so comparing with the
    // input finds them.
    if (Utf16ToUtf8(Utf8ToUtf16(value)) != value) {
        return "is not valid UTF-8";
    }
    for (const char c : value) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast keeps non-ASCII text from being refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "holds a control character";
        }
    }
    // A character the code page lacks comes back as something else, so the same round trip shows
    // the loss.
    const std::string ansi = platform::Utf8ToAnsi(value);
    if (platform::AnsiToUtf8(ansi) != value) {
        return "has characters that the ANSI code page (" + std::string(deployment::kAnsiCodePageName) +
               ") cannot hold";
    }
    // The capacity counts bytes in the code page, not in UTF-8, so the length is taken after
    // conversion. A text of exactly the capacity fits.
    if (ansi.size() > field.capacity) {
        return "is " + std::to_string(ansi.size()) + " bytes in the ANSI code page (" +
               std::string(deployment::kAnsiCodePageName) + "); the field holds at most " +
               std::to_string(field.capacity);
    }
    return {};
}

} // namespace

AExecutableStructure ParseOperatorConfig(std::string_view text, const std::string& fileName)
{
    // A leading byte order mark would otherwise become part of the first field's name and make it
    // unknown.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    AExecutableStructure record;
    std::map<std::string_view, int> seenAt;
    std::vector<std::string> problems;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // For "a=1\nb=2" `end` is 3 and four characters go, leaving "b=2"; that last line has no
        // newline, so the whole rest goes and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            problems.push_back(where + "expected Field=value, found \"" + std::string(line) + "\"");
            continue;
        }
        const std::string_view name = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        const ExecutableRecordField* field = FindField(name);
        if (field == nullptr) {
            problems.push_back(where + "unknown field \"" + std::string(name) + "\"");
            continue;
        }
        if (IsSkinField(name)) {
            problems.push_back(where + std::string(name) + " is set by the packing from --skin");
            continue;
        }
        // Noted before the value is checked, so a field with a bad value is not also reported as
        // missing. A failed emplace leaves the first line number in place for the message.
        if (const auto [it, inserted] = seenAt.emplace(field->name, lineNumber); !inserted) {
            problems.push_back(where + std::string(name) + " is set again (first on line " +
                               std::to_string(it->second) + ")");
            continue;
        }
        // A null `text` member pointer marks a numeric field.
        if (field->text != nullptr) {
            if (const std::string problem = CheckText(*field, value); !problem.empty()) {
                problems.push_back(where + std::string(name) + " " + problem);
                continue;
            }
            record.*field->text = std::string(value);
        } else {
            std::int32_t number = 0;
            // The number must use up the whole value: "12x" stops at the "x" and is refused, as is
            // anything outside 32 bits. An empty value is refused here, although a text field may
            // be empty.
            const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (value.empty() || error != std::errc() || rest != value.data() + value.size()) {
                problems.push_back(where + std::string(name) + " must be an integer from -2147483648 to " +
                                   "2147483647, found \"" + std::string(value) + "\"");
                continue;
            }
            record.*field->number = number;
        }
    }
    for (const auto& field : ExecutableRecordFields()) {
        if (!IsSkinField(field.name) && !seenAt.contains(field.name)) {
            problems.push_back(fileName + ": missing field " + std::string(field.name));
        }
    }
    // The record is returned only if no problem was found, so a caller never gets a partly filled
    // one.
    if (!problems.empty()) {
        std::string message;
        for (const auto& problem : problems) {
            message += (message.empty() ? "" : "\n") + problem;
        }
        throw PackError(message);
    }
    return record;
}

std::string FormatOperatorConfig(const AExecutableStructure& record, bool showSecrets)
{
    std::string text;
    for (const auto& field : ExecutableRecordFields()) {
        const std::string value = field.text != nullptr ? record.*field.text : std::to_string(record.*field.number);
        if (IsSkinField(field.name)) {
            // Commented out because ParseOperatorConfig refuses these names; this way the output
            // can serve as a configuration again.
            text += "; " + std::string(field.name) + "=" + value + "\n";
        } else if (IsSecretField(field.name) && !showSecrets && !value.empty()) {
            // Only the length is shown. Text printed this way lacks the field, so the parser would
            // report it missing; an empty key is printed as an ordinary line.
            text += "; " + std::string(field.name) + " is set (" + std::to_string(value.size()) +
                    " bytes), shown with --show-secrets\n";
        } else {
            text += std::string(field.name) + "=" + value + "\n";
        }
    }
    return text;
}
