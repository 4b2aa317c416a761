// The ".sig" text beside every operator document, read from whatever a server answers, and checked over
// the same bytes with a fixed key.
#include "trust/SignatureFile.h"
#include "trust/SignatureVerifier.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Any 32 bytes serve: the point is that checking a signature of any shape never fails other than by saying so.
const SignatureVerifier& Verifier()
{
    static const SignatureVerifier verifier(std::vector<Ed25519PublicKey>{Ed25519PublicKey{
        0xd7, 0x5a, 0x98, 0x01, 0x82, 0xb1, 0x0a, 0xb7, 0xd5, 0x4b, 0xfe, 0xd3, 0xc9, 0x64, 0x07, 0x3a,
        0x0e, 0xe1, 0x72, 0xf3, 0xda, 0xa6, 0x23, 0x25, 0xaf, 0x02, 0x1a, 0x68, 0xf7, 0x07, 0x51, 0x1a}});
    return verifier;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto signature = ParseSignatureFile(text);
    if (signature) {
        // Only the one canonical text (and one line end) reads as a signature.
        std::string_view line = text;
        if (line.ends_with("\r\n")) {
            line.remove_suffix(2);
        } else if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        if (FormatSignatureFile(*signature) != line) {
            std::abort();
        }
    }
    const SignatureVerdict verdict = Verifier().Verify(text, std::span(data, size));
    if (verdict.Valid() != (verdict.keyIndex == 0) ||
        (verdict.check == SignatureCheck::Malformed) == signature.has_value()) {
        std::abort();
    }
    return 0;
}
