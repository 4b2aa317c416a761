#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// SHA-256, the digest that pins every file the launcher installs from a signed publication. Digests travel
// as 64 hexadecimal digits; the launcher accepts either letter case and the tools write lower case, as
// sha256sum does.

inline constexpr std::size_t kSha256Size = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

Sha256Digest Sha256OfBytes(std::span<const std::uint8_t> bytes);

// A digest fed piece by piece, for bytes that pass by once (a download on its way to disk). A failure of the
// library is an environment fault: std::runtime_error.
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(Sha256Stream&&) noexcept;
    Sha256Stream& operator=(Sha256Stream&&) noexcept;

    void Update(const void* data, std::size_t size);
    // The digest of everything fed since construction or the last Final; starts over.
    Sha256Digest Final();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Told after every chunk with the bytes digested so far; false stops the digest (Sha256OfFile then
// throws Sha256Cancelled).
using Sha256Progress = std::function<bool(std::uint64_t digested)>;

class Sha256Cancelled : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Of a file's bytes (UTF-8 path), read in large chunks straight into one buffer. Throws
// std::runtime_error naming the file when it cannot be opened or read.
Sha256Digest Sha256OfFile(const std::string& path, const Sha256Progress& progress = {});

// 64 lower-case hexadecimal digits.
std::string Sha256Hex(const Sha256Digest& digest);
// From exactly 64 hexadecimal digits of either letter case; nothing for anything else.
std::optional<Sha256Digest> ParseSha256Hex(std::string_view hex);

// What became of a file checked against the digest that a signed document names for it.
enum class DigestCheck
{
    Match,
    Missing,    // the document names no digest for it
    Malformed,  // what it names is not 64 hexadecimal digits
    Mismatch,   // the file's bytes have another digest
    Unreadable, // the file cannot be read
    Cancelled,  // the progress function stopped it
};

struct DigestCheckResult
{
    DigestCheck check = DigestCheck::Missing;
    // The file's own digest in lower case, when it was computed; for the log.
    std::string actualHex;
    // Why the file could not be read.
    std::string error;

    bool Matches() const { return check == DigestCheck::Match; }
};

// Whether `expectedHex` names a digest at all: Missing when it is empty, Malformed when it is not 64
// hexadecimal digits, Match when it names one (the file is still to be compared), so that a file nothing
// could vouch for is refused before it is fetched.
DigestCheck ExpectedSha256Check(std::string_view expectedHex);

// Checks the file against `expectedHex` (either letter case). An empty or malformed expectation is
// refused before the file is read.
DigestCheckResult CheckFileSha256(const std::string& path, std::string_view expectedHex,
                                  const Sha256Progress& progress = {});
// The same for bytes in memory (never Unreadable or Cancelled).
DigestCheckResult CheckBytesSha256(std::span<const std::uint8_t> bytes, std::string_view expectedHex);
