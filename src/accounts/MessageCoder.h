#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_cipher_ctx_st;

// Deciphers (and for our own requests enciphers) the 32-byte header of a login-server message: two
// independent AES-128 blocks, no chaining, keyed by the first 16 bytes of an 8-bit key text (padded
// with zero bytes when shorter). One process-wide coder is used from the user-interface thread only.
class TMessageCoder
{
public:
    static constexpr std::size_t kHeaderSize = 32;
    static constexpr std::size_t kHeaderTextLength = 44;

    explicit TMessageCoder(std::string_view keyText);
    ~TMessageCoder();
    TMessageCoder(const TMessageCoder&) = delete;
    TMessageCoder& operator=(const TMessageCoder&) = delete;

    // Every selection of a server sets its key again; an unchanged key text keeps the schedules.
    void SetKey(std::string_view keyText);
    const std::string& KeyText() const { return keyText_; }

    // DecodeBytes of the text into a zero-filled 32-byte buffer (bytes beyond the 32nd dropped), each
    // 16-byte half deciphered on its own.
    std::vector<std::uint8_t> DecodeHeader(std::string_view text) const;
    // The inverse for 32 header bytes: each half enciphered on its own, then EncodeBytes (44 characters).
    std::string EncodeHeader(std::span<const std::uint8_t, kHeaderSize> header) const;

private:
    struct TContextDeleter
    {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    using TContext = std::unique_ptr<evp_cipher_ctx_st, TContextDeleter>;

    std::string keyText_;
    bool keyed_ = false;
    TContext encrypt_;
    TContext decrypt_;
};

// The process-wide coder, created on first use with deployment::kCoderDefaultKey.
TMessageCoder& ProcessMessageCoder();

// The 32 header bytes of a server message from its first 44 characters, deciphered with the process-wide
// message coder.
std::vector<std::uint8_t> DecodeMessageHeader(std::string_view text);

// Keys the process-wide coder with a server entry's transport key text (base64 enciphered with the long
// key text). An empty or undecipherable key leaves the coder's key as it is.
void SetKeyFromServerKey(std::string_view transportKey);
