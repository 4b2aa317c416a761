#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>

// The simulators' own side of the message coding and the header cipher, written apart from the
// launcher's so that a fault on one side shows up as a disagreement in the tests.
namespace peer {

// Base64 bit layout over the deployment's coding alphabet.
QByteArray Encode(const QByteArray& bytes);
// Whole groups only; "=" ends a group; characters outside the alphabet count as 0.
QByteArray Decode(const QByteArray& text);

// A 44-character message header: Ident (16-bit) at offset 0 and Recog (32-bit) at offset 4, both
// little-endian, the two 16-byte halves enciphered with AES-128 on their own.
QByteArray EncodeHeader(int ident, std::int32_t recog, const std::string& keyText);

struct THeader
{
    int ident = 0;
    std::int32_t recog = 0;
    std::array<std::uint8_t, 32> bytes{};
};
THeader DecodeHeader(const QByteArray& text44, const std::string& keyText);

} // namespace peer
