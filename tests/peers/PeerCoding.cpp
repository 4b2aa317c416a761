/*
 * Turns bytes into text over the deployment's coding alphabet and back, and builds encrypted
 * message headers on top of that. A header is 32 plain bytes, encrypted with AES-128 and then
 * coded into 44 characters; decoding runs the same steps backwards. A wrong key is not reported:
 * it just yields meaningless numbers.
 */
#include "peers/PeerCoding.h"

#include "deployment/DeploymentSettings.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace peer {
namespace {

QByteArray Alphabet()
{
    return QByteArray(deployment::kCodingAlphabet.data(), static_cast<qsizetype>(deployment::kCodingAlphabet.size()));
}

std::array<std::uint8_t, 32> Crypt(const std::array<std::uint8_t, 32>& in, const std::string& keyText, bool encrypt)
{
    // Key text past 16 bytes is ignored, and a shorter one is filled up with zeros.
    unsigned char key[16] = {};
    for (std::size_t i = 0; i < 16 && i < keyText.size(); ++i) {
        key[i] = static_cast<unsigned char>(keyText[i]);
    }
    std::array<std::uint8_t, 32> out{};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    // Padding is off because the input is two whole blocks; with it on, decryption would hold back
    // the last block and length would be 16.
    const bool ok = EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                    EVP_CipherUpdate(context, out.data(), &length, in.data(), 32) == 1 && length == 32;
    EVP_CIPHER_CTX_free(context);
    if (!ok) {
        throw std::runtime_error("simulator AES failed");
    }
    return out;
}

} // namespace

QByteArray Encode(const QByteArray& bytes)
{
    // Standard base64 has the same bit layout; only the characters differ.
    static const QByteArray standard =
        QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QByteArray text = bytes.toBase64();
    const QByteArray alphabet = Alphabet();
    for (char& c : text) {
        if (c != '=') {
            // A character keeps its position: 'C', the third standard one, becomes the third of
            // the alphabet.
            c = alphabet[standard.indexOf(c)];
        }
    }
    return text;
}

QByteArray Decode(const QByteArray& text)
{
    const QByteArray alphabet = Alphabet();
    QByteArray bytes;
    for (qsizetype i = 0; i + 4 <= text.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // 64 marks padding; a character outside the alphabet counts as 0 instead of failing.
            v[k] = c == '=' ? 64 : std::max<int>(0, static_cast<int>(alphabet.indexOf(c)));
        }
        // Four 6-bit values make three bytes: 19, 22, 5, 46 give 77, 97, 110.
        bytes += static_cast<char>((v[0] << 2) | (v[1] >> 4));
        if (v[2] == 64) {
            continue;
        }
        bytes += static_cast<char>(((v[1] & 15) << 4) | (v[2] >> 2));
        if (v[3] == 64) {
            continue;
        }
        bytes += static_cast<char>(((v[2] & 3) << 6) | v[3]);
    }
    return bytes;
}

QByteArray EncodeHeader(int ident, std::int32_t recog, const std::string& keyText)
{
    std::array<std::uint8_t, 32> plain{};
    // The identifier takes two bytes, low one first: 500 becomes 244, 1. Higher bits are lost.
    plain[0] = static_cast<std::uint8_t>(ident);
    plain[1] = static_cast<std::uint8_t>(ident >> 8);
    const auto r = static_cast<std::uint32_t>(recog);
    for (int k = 0; k < 4; ++k) {
        plain[4 + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    const std::array<std::uint8_t, 32> cipher = Crypt(plain, keyText, true);
    return Encode(QByteArray(reinterpret_cast<const char*>(cipher.data()), 32));
}

THeader DecodeHeader(const QByteArray& text44, const std::string& keyText)
{
    const QByteArray raw = Decode(text44.left(44));
    std::array<std::uint8_t, 32> cipher{};
    // Short text leaves the remaining bytes zero, so it still decrypts, to arbitrary values.
    for (qsizetype i = 0; i < raw.size() && i < 32; ++i) {
        cipher[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw[i]);
    }
    THeader header;
    header.bytes = Crypt(cipher, keyText, false);
    header.ident = header.bytes[0] | (header.bytes[1] << 8);
    // The top byte is made unsigned first, since shifting 128 or more by 24 would overflow an int.
    header.recog = static_cast<std::int32_t>(header.bytes[4] | (header.bytes[5] << 8) | (header.bytes[6] << 16) |
                                             (static_cast<std::uint32_t>(header.bytes[7]) << 24));
    return header;
}

} // namespace peer
