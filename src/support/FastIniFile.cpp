/*
 * Reads, searches and edits an INI file while keeping its comments, blank lines and line order.
 * Load runs on first access and sorts the lines into kinds; a key line is split into name and
 * value only when a search or an index build reaches it. The section table and the key indexes
 * refer to lines by number, so a line put between others must go through InsertLine. Writes change
 * the lines in memory and set modified_; UpdateFile, which the destructor also calls, encodes
 * everything and replaces the file.
 */
#include "support/FastIniFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "support/TextCase.h"
#include "support/TextUtf.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";
// More key lines per section than this on average: sections get a key index.
constexpr int kKeyIndexThreshold = 249;
// Reserving room for the lines up front is only a hint; beyond this the array grows as lines come.
constexpr size_t kMaxLines = 1 << 24;

std::filesystem::path PathOf(const std::string& utf8)
{
    // The char8_t string marks the name as UTF-8; a plain std::string would be read in the
    // platform's narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The whole file; false when it does not exist.
bool ReadWholeFile(const std::string& name, std::string& bytes)
{
    const auto path = PathOf(name);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before the error code, which may also be set for a missing file.
    if (status.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    if (error) {
        throw std::runtime_error("Cannot read the file " + name + ": " + error.message());
    }
    if (std::filesystem::is_directory(status)) {
        throw std::runtime_error("Cannot read the file " + name + ": it is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open the file " + name);
    }
    bytes.clear();
    char chunk[65536];
    // The last read usually fails because the file ends before the chunk is full, yet it has
    // delivered bytes; the gcount test keeps them. The read after it delivers none and ends the
    // loop.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        throw std::runtime_error("Cannot read the file " + name);
    }
    return true;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsSpaceOrControl(char c)
{
    // Without the cast, the bytes of non-ASCII characters would be negative where char is signed
    // and would count as control characters.
    return static_cast<unsigned char>(c) <= 32;
}

// A parsed key line is written as name "=" value. The line it was read from may have had spaces or
// control characters around it that kept it a key ("  [a=b]", "[a=b]" + BEL); without them the written
// line would read back as a section header or a comment, moving the keys after it into another section.
// One leading space keeps it a key and is skipped when the line is parsed.
bool RendersAsOtherKind(const TIniItem& item)
{
    // With an empty name or value the "=" itself stands at that end of the written line. So the
    // name "[a" with an empty value renders as "[a=", which stays a key without help.
    const char first = item.text.empty() ? '=' : item.text.front();
    const char last = item.value.empty() ? '=' : item.value.back();
    return first == ';' || (first == '[' && last == ']');
}

std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && IsSpaceOrControl(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && IsSpaceOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

// Calls `line` for each line of the text: lines end at CR LF, a lone CR or a lone LF, and a last line
// without a terminator counts.
template <class LineFn>
void SplitLines(std::string_view text, LineFn line)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + 1;
        // CR LF is one terminator, not two: a, CR, LF, LF, b gives the lines "a", "" and "b".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
}

// How many lines SplitLines finds: at most one per CR or LF, plus a last one without terminator.
size_t LineCountBound(std::string_view text)
{
    // Each CR LF counts twice here, which is harmless for an upper bound.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; })) +
           1;
}

std::u16string Utf16Units(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 41 00 give 0x0041 when little-endian and 0x4100 when big-endian.
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2 != 0) {
        units += u'\xFFFD'; // a cut-off last unit
    }
    return units;
}

std::string Utf16Bytes(std::u16string_view units, bool bigEndian)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string ToAnsi(std::string_view utf8)
{
    // ASCII text has the same bytes either way, so it skips the conversion.
    return IsAscii(utf8) ? std::string(utf8) : platform::Utf8ToAnsi(utf8);
}

} // namespace

TFastIniFile::TFastIniFile(std::string fileName, TTextEncoding encoding)
    : fileName_(std::move(fileName)), encoding_(encoding)
{}

TFastIniFile::~TFastIniFile()
{
    // An exception leaving a destructor would end the program, so a failed save is only logged
    // here and the changes are lost. Call UpdateFile beforehand to learn of the failure.
    try {
        UpdateFile();
    } catch (const std::exception& e) {
        DebugLog(e.what());
    }
}

void TFastIniFile::Load()
{
    if (loaded_) {
        return;
    }
    // loaded_ is set only at the very end, so a Load that throws is repeated by the next access;
    // clearing removes what the failed attempt left behind.
    lines_.Clear();
    sections_.Clear();
    statistics_ = {};
    std::string bytes;
    // A missing file is not an error: it loads as one without lines.
    if (ReadWholeFile(fileName_, bytes)) {
        Decode(bytes);
    }
    // With two sections, 498 key lines are still walked and 499 use the index. The max covers a
    // file without sections. The choice is made once per load, and keys written later do not
    // change it.
    useKeyIndex_ = statistics_.key > kKeyIndexThreshold * std::max(1, statistics_.section);
    loaded_ = true;
}

void TFastIniFile::Decode(const std::string& bytes)
{
    const std::string_view all(bytes);
    const auto addLines = [this](std::string_view text) {
        lines_.Reserve(static_cast<int>(std::min<size_t>(LineCountBound(text), kMaxLines)));
        SplitLines(text, [this](std::string_view line) { AddLine(std::string(line)); });
    };
    // The mark decides only how the file is read; Encode goes by encoding_, so a file may be saved
    // in another encoding than it had.
    if (all.starts_with(kUtf8Bom)) {
        // Kept byte for byte, even where it is not valid UTF-8.
        addLines(all.substr(kUtf8Bom.size()));
    } else if (all.starts_with(kUtf16LEBom)) {
        addLines(Utf16ToUtf8(Utf16Units(all.substr(2), false)));
    } else if (all.starts_with(kUtf16BEBom)) {
        addLines(Utf16ToUtf8(Utf16Units(all.substr(2), true)));
    } else {
        DecodeAnsi(all);
    }
}

// The code pages in use keep CR and LF as single bytes that never occur inside a character, so the raw
// bytes split into the same lines as the decoded text. When the whole file survives the trip to UTF-8
// and back (any valid file does), it is decoded in one piece; otherwise line by line, and lines that
// would change keep their bytes for saving.
void TFastIniFile::DecodeAnsi(std::string_view bytes)
{
    lines_.Reserve(static_cast<int>(std::min<size_t>(LineCountBound(bytes), kMaxLines)));
    if (IsAscii(bytes)) {
        SplitLines(bytes, [this](std::string_view line) { AddLine(std::string(line)); });
        return;
    }
    std::string text = platform::AnsiToUtf8(bytes);
    if (platform::Utf8ToAnsi(text) == bytes) {
        SplitLines(text, [this](std::string_view line) { AddLine(std::string(line)); });
        return;
    }
    SplitLines(bytes, [this](std::string_view raw) {
        if (IsAscii(raw)) {
            AddLine(std::string(raw));
            return;
        }
        std::string line = platform::AnsiToUtf8(raw);
        if (platform::Utf8ToAnsi(line) == raw) {
            AddLine(std::move(line));
        } else {
            AddRawLine(std::move(line), std::string(raw));
        }
    });
}

void TFastIniFile::AddRawLine(std::string text, std::string raw)
{
    AddLine(std::move(text));
    // Under teAnsi, Encode writes these bytes instead of the text until WriteString gives the line
    // a new value.
    lines_.Last().raw = std::move(raw);
}

void TFastIniFile::AddLine(std::string text)
{
    TIniItem item;
    // The line is judged untrimmed: with a space before its ";" or "[" it counts as a key line,
    // and so does a line of spaces alone.
    if (text.empty()) {
        item.kind = ilBlank;
        ++statistics_.blank;
    } else if (text.front() == ';') {
        item.kind = ilComment;
        ++statistics_.comment;
    } else if (text.front() == '[' && text.size() >= 2 && text.back() == ']') {
        item.kind = ilSection;
        ++statistics_.section;
        // The header itself is added below at index Count(), so the section's first line is the
        // one after it. "[main]" is stored under the name "main".
        sections_.Add(text.substr(1, text.size() - 2), lines_.Count() + 1);
    } else {
        item.kind = ilUnparsed;
        ++statistics_.key;
    }
    item.text = std::move(text);
    lines_.Add(std::move(item));
}

void TFastIniFile::ParseKeyLine(TIniItem& item)
{
    const std::string_view line = TrimLeft(item.text);
    // The first "=" splits the line, so "a = b=c" has the name "a" and the value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        // The text stays whole, so the line is saved as it was; the new kind keeps it from being
        // parsed again.
        item.kind = ilNoValue;
        return;
    }
    // line is a view into item.text, so both parts are copied out before item.text is overwritten.
    std::string name(TrimRight(line.substr(0, equals)));
    item.value = std::string(Trim(line.substr(equals + 1)));
    item.text = std::move(name);
    item.hash = HashFolded(item.text);
    // From here on text holds only the name, and Encode has to join the parts again. Spaces around
    // the name and the value are gone unless the line kept its raw bytes.
    item.kind = ilKey;
}

int TFastIniFile::SectionEnd(const TSectionEntry& section)
{
    // Found by walking each time instead of being stored, so an insertion leaves no end position
    // to correct.
    int end = section.firstLine;
    while (end < lines_.Count() && lines_[end].kind != ilSection) {
        ++end;
    }
    return end;
}

// Parses all key lines of the section and files their line numbers by hash. Later lines with a
// known name stay out of the index but remain in lines_ and are saved.
void TFastIniFile::BuildKeyIndex(TSectionEntry& section)
{
    section.keys = std::make_unique<std::array<std::vector<int>, kIniBuckets>>();
    const int end = SectionEnd(section);
    for (int i = section.firstLine; i < end; ++i) {
        TIniItem& item = lines_[i];
        if (item.kind == ilUnparsed) {
            ParseKeyLine(item);
        }
        if (item.kind != ilKey) {
            continue;
        }
        auto& bucket = (*section.keys)[item.hash % kIniBuckets];
        // The first line of a name wins, as it does for the walk.
        const bool known = std::any_of(bucket.begin(), bucket.end(), [&](int line) {
            const TIniItem& other = lines_[line];
            // Different names can share a hash, so the text decides.
            return other.hash == item.hash && SameTextFolded(other.text, item.text);
        });
        if (!known) {
            bucket.push_back(i);
        }
    }
}

// Answers the line number of the first key with this name, or -1. The key must come trimmed, as
// parsed names are. The index and the walk give the same answer; the walk parses lines only as far
// as it has to go.
int TFastIniFile::FindKey(TSectionEntry& section, std::string_view key)
{
    const std::uint32_t hash = HashFolded(key);
    if (useKeyIndex_) {
        if (!section.keys) {
            BuildKeyIndex(section);
        }
        for (const int line : (*section.keys)[hash % kIniBuckets]) {
            const TIniItem& item = lines_[line];
            if (item.hash == hash && SameTextFolded(item.text, key)) {
                return line;
            }
        }
        return -1;
    }
    for (int i = section.firstLine; i < lines_.Count(); ++i) {
        TIniItem& item = lines_[i];
        // Going on past the next header would find keys of another section.
        if (item.kind == ilSection) {
            break;
        }
        if (item.kind == ilUnparsed) {
            ParseKeyLine(item);
        }
        if (item.kind == ilKey && item.hash == hash && SameTextFolded(item.text, key)) {
            return i;
        }
    }
    return -1;
}

// Finds the place after the section's last line that is neither blank nor a comment, so blank
// lines and comments before the next header stay next to it. With keys at 5 and 6, a blank line at
// 7 and a header at 8, the answer is 7. A section holding only comments gets the key above them.
int TFastIniFile::KeyInsertionPoint(TSectionEntry& section)
{
    const int end = SectionEnd(section);
    int point = section.firstLine;
    for (int i = section.firstLine; i < end; ++i) {
        if (lines_[i].kind != ilComment && lines_[i].kind != ilBlank) {
            point = i + 1;
        }
    }
    return point;
}

void TFastIniFile::InsertLine(int index, TIniItem item)
{
    lines_.Insert(index, std::move(item));
    // The section table holds line numbers, so it must hear of the insertion before it is used
    // again.
    sections_.LineInserted(index);
}

bool TFastIniFile::SectionExists(std::string_view section)
{
    Load();
    return sections_.Find(section) != nullptr;
}

bool TFastIniFile::ValueExists(std::string_view section, std::string_view key)
{
    Load();
    TSectionEntry* entry = sections_.Find(section);
    // The key is trimmed to match the parsed names; the section name is looked up exactly as
    // given.
    return entry != nullptr && FindKey(*entry, Trim(key)) >= 0;
}

std::string TFastIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    Load();
    TSectionEntry* entry = sections_.Find(section);
    const int line = entry != nullptr ? FindKey(*entry, Trim(key)) : -1;
    if (line < 0) {
        return std::string(defaultValue);
    }
    std::string_view value = lines_[line].value;
    // Removes one matching pair, so "'abc'" gives abc. The length test keeps a value that is a
    // single quote character, which would otherwise match itself as both ends.
    if (stripQuotes_ && value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

void TFastIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view name = Trim(key);
    // An "=" inside the name would move the split when the file is read back, and a line break
    // would cut the line in two. Both checks run before anything is loaded or changed.
    if (name.empty() || name.find_first_of("=\r\n") != std::string_view::npos) {
        throw std::invalid_argument("not an INI key name: \"" + std::string(key) + "\"");
    }
    if (section.find_first_of("\r\n") != std::string_view::npos) {
        throw std::invalid_argument("not an INI section name: \"" + std::string(section) + "\"");
    }
    std::string newValue(value);
    // A line break would make the rest of the value a line of its own in the file. Each character
    // is replaced singly, so CR LF becomes two spaces.
    std::replace_if(
        newValue.begin(), newValue.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');

    Load();
    TSectionEntry* entry = sections_.Find(section);
    if (entry == nullptr) {
        // Lines added at the end move no others, so neither this separator nor the header needs
        // InsertLine.
        if (lines_.Count() > 0 && lines_.Last().kind != ilBlank) {
            lines_.Add(TIniItem{});
        }
        TIniItem header;
        header.kind = ilSection;
        header.text.append(1, '[').append(section).append(1, ']');
        lines_.Add(std::move(header));
        // Count() is now one past the header: the new section's first line, though no line stands
        // there yet.
        entry = sections_.Add(std::string(section), lines_.Count());
    }
    int line = FindKey(*entry, name);
    if (line < 0) {
        TIniItem item;
        item.kind = ilKey;
        item.text = std::string(name);
        item.hash = HashFolded(name);
        line = KeyInsertionPoint(*entry);
        InsertLine(line, std::move(item));
        // An index that already exists is not rebuilt, so the new line must be entered by hand or
        // FindKey would miss it. This comes after InsertLine, so that the new number is not taken
        // for an old one.
        if (entry->keys) {
            (*entry->keys)[lines_[line].hash % kIniBuckets].push_back(line);
        }
    }
    TIniItem& item = lines_[line];
    if (item.value != newValue) {
        item.value = std::move(newValue);
        // The kept bytes still hold the old value, and Encode would write them in place of the new
        // one.
        item.raw.clear();
        modified_ = true;
    }
}

bool TFastIniFile::ParseInteger(std::string_view text, int& value)
{
    // The digits are taken as a 32-bit pattern, so "0xFFFFFFFF" gives -1. A bare "0x" is too short
    // for this branch and fails below at the "x", as does a signed "-0x10".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t number = 0;
        for (const char c : text.substr(2)) {
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return false;
            }
            number = number * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so number stays far below the 64-bit limit however long
            // the text is.
            if (number > std::numeric_limits<std::uint32_t>::max()) {
                return false;
            }
        }
        // Eight hexadecimal digits may fill the sign bit, as colour values do.
        value = static_cast<int>(static_cast<std::uint32_t>(number));
        return true;
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches both an empty text and a sign with nothing after it.
    if (text.empty()) {
        return false;
    }
    std::int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
        // Allows one more than the largest int, because the smallest int has that magnitude:
        // 2147483648 passes here and is accepted with a minus, while the check after the loop
        // turns it down without one.
        if (number > std::int64_t{std::numeric_limits<int>::max()} + 1) {
            return false;
        }
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

int TFastIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue)
{
    int value = 0;
    // The empty default is not a number, so a missing key and an unreadable value both end in
    // defaultValue.
    return ParseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

void TFastIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool TFastIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue)
{
    // Any number but 0 is true. Words such as "true" are not numbers and give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TFastIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::string TFastIniFile::Encode()
{
    // Rendered lines collect in UTF-8; lines that keep their ANSI bytes go out as they came.
    std::string out;
    std::string text;
    const bool ansi = encoding_ == teAnsi;
    for (int i = 0; i < lines_.Count(); ++i) {
        const TIniItem& item = lines_[i];
        const bool asRead = ansi && !item.raw.empty();
        if (asRead) {
            // Text gathered so far is converted and moved out first to keep the line order. The
            // raw bytes then bypass ToAnsi, which expects UTF-8.
            out += ToAnsi(text);
            text.clear();
            out += item.raw;
        } else if (item.kind == ilKey) {
            if (RendersAsOtherKind(item)) {
                text += ' ';
            }
            text += item.text;
            text += '=';
            text += item.value;
        } else {
            // Lines that no search has parsed still hold their full text here, so they are written
            // unchanged.
            text += item.text;
        }
        (asRead ? out : text) += "\r\n";
    }
    switch (encoding_) {
    case teAnsi:
        // Adds what has gathered since the last raw line, or the whole file when there was none.
        return out + ToAnsi(text);
    case teUtf8:
        return std::string(kUtf8Bom) + text;
    case teUtf16LE:
        return std::string(kUtf16LEBom) + Utf16Bytes(Utf8ToUtf16(text), false);
    case teUtf16BE:
        return std::string(kUtf16BEBom) + Utf16Bytes(Utf8ToUtf16(text), true);
    }
    throw std::logic_error("unknown text encoding");
}

void TFastIniFile::UpdateFile()
{
    if (!modified_) {
        return;
    }
    platform::ReplaceFileContents(fileName_, Encode(), access_);
    // Reached only when the replacement did not throw; after a failure the flag stays set and the
    // next call tries again.
    modified_ = false;
}

const TIniItems& TFastIniFile::Lines()
{
    Load();
    // Gives the live list: key lines that no search has reached are still ilUnparsed, with the
    // whole line in text.
    return lines_;
}

const TStatistics& TFastIniFile::Statistics()
{
    Load();
    // Counts the lines as loaded; sections and keys added by WriteString are not included.
    return statistics_;
}

bool TFastIniFile::UsesKeyIndex()
{
    Load();
    return useKeyIndex_;
}
