#pragma once

#include "platform/AtomicFile.h"
#include "support/IniItems.h"
#include "support/IniSections.h"

#include <string>
#include <string_view>

// Text encodings of files. teAnsi is the system's 8-bit code page (platform/AnsiCodePage.h) and has no
// byte-order mark; the others are written with theirs.
enum TTextEncoding
{
    teAnsi,
    teUtf8,
    teUtf16LE,
    teUtf16BE,
};

// Line counts of a loaded INI file.
struct TStatistics
{
    int blank = 0;
    int comment = 0;
    int key = 0; // lines that may be key lines (not blank, comment or section header)
    int section = 0;
};

// An INI file in memory that keeps every line as read (comments, blank lines, lines it cannot
// interpret, the order of sections and keys) except the lines it changes, and writes itself back only
// when something changed. Names match case-insensitively; section names are taken as they stand
// between the brackets, key names and values are trimmed. A value in matching quotes is read without
// them; ";" inside a value is part of it. Texts are UTF-8.
//
// The file is loaded by the first operation: a byte-order mark tells UTF-8 or UTF-16 (either byte
// order), otherwise the ANSI code page. Lines end at CR LF, a lone CR or a lone LF. Load and save
// failures raise std::runtime_error naming the file; a missing file is an empty one.
class TFastIniFile
{
public:
    // No file access yet. The encoding is the one the file is written in.
    explicit TFastIniFile(std::string fileName, TTextEncoding encoding = teAnsi);
    // Saves when modified; a failure then is logged, never thrown.
    ~TFastIniFile();
    TFastIniFile(const TFastIniFile&) = delete;
    TFastIniFile& operator=(const TFastIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view key);
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue);
    // Creates the section and the key as needed. Only a value that differs from the stored one marks
    // the file modified. Line breaks in the value become spaces (they would split the line); a key that
    // is empty or holds "=" or a line break, or a section name with a line break, is a programming error
    // (std::invalid_argument).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal, or hexadecimal after "0x"/"0X"; an unreadable value gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Written as "1"/"0"; read as an integer that is not 0.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Writes the file when modified: a new file beside it, renamed over it.
    void UpdateFile();

    bool Modified() const { return modified_; }
    bool StripQuotes() const { return stripQuotes_; }
    void SetStripQuotes(bool value) { stripQuotes_ = value; }
    // Who may read the file once it is written: by default what it had (platform/AtomicFile.h).
    void SetFileAccess(platform::FileAccess access) { access_ = access; }
    // The lines and counts of the file (loading it first).
    const TIniItems& Lines();
    const TStatistics& Statistics();
    // Large files (more than 249 key lines per section on average) find keys through a per-section
    // index instead of walking the section; the answers are the same.
    bool UsesKeyIndex();

    // The integer reading of ReadInteger, for other readers of the same conventions.
    static bool ParseInteger(std::string_view text, int& value);

private:
    void Load();
    void Decode(const std::string& bytes);
    void DecodeAnsi(std::string_view bytes);
    void AddLine(std::string text);
    void AddRawLine(std::string text, std::string raw);
    void ParseKeyLine(TIniItem& item);
    int SectionEnd(const TSectionEntry& section);
    int FindKey(TSectionEntry& section, std::string_view key);
    void BuildKeyIndex(TSectionEntry& section);
    int KeyInsertionPoint(TSectionEntry& section);
    void InsertLine(int index, TIniItem item);
    std::string Encode();

    std::string fileName_;
    TTextEncoding encoding_;
    TIniItems lines_;
    TSectionItems sections_;
    TStatistics statistics_;
    bool loaded_ = false;
    bool modified_ = false;
    bool stripQuotes_ = true;
    bool useKeyIndex_ = false;
    platform::FileAccess access_ = platform::FileAccess::Kept;
};
