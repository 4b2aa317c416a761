/*
 * Turns a component stream into a package and back through two layers, zlib compression inside and
 * the key-text cipher outside. Unpacking deciphers and then inflates; packing deflates and then
 * enciphers, under the same key text. Errors of the zlib layer are thrown as SkinPackageError, and
 * the size limit is checked block by block while inflating.
 */
#include "skinformat/SkinPackage.h"

#include "deployment/DeploymentSettings.h"
#include "support/KeyTextCipher.h"

#include <zlib.h>

#include <limits>
#include <string>

namespace {

// Input and output both move in blocks of this size.
constexpr size_t kBlock = 32 * 1024;

// zlib sets a message for some errors only, so the code is always given and the text added when
// there is one.
std::string ZlibMessage(const z_stream& stream, int code)
{
    std::string text = "zlib error " + std::to_string(code);
    if (stream.msg != nullptr) {
        text += ": ";
        text += stream.msg;
    }
    return text;
}

} // namespace

std::vector<std::uint8_t> InflateZlib(std::span<const std::uint8_t> compressed, size_t maxSize)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw SkinPackageError("zlib cannot start inflating");
    }
    std::vector<std::uint8_t> out;
    std::uint8_t block[kBlock];
    size_t consumed = 0;
    int code = Z_OK;
    // A z_stream has no destructor, so the inflate state must be released before the throw. The
    // message argument is built before inflateEnd runs and can still use the stream's error text.
    auto fail = [&stream](const std::string& message) {
        inflateEnd(&stream);
        throw SkinPackageError(message);
    };
    while (code != Z_STREAM_END) {
        size_t take = std::min(kBlock, compressed.size() - consumed);
        // The input is used up although zlib has not reported the end of the stream. Empty input
        // fails here on the first pass.
        if (take == 0) {
            fail("skin package ends inside its zlib stream");
        }
        // zlib's input pointer is not const in its interface; it does not write through it.
        stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
        stream.avail_in = static_cast<uInt>(take);
        consumed += take;
        // A completely filled output block may mean that more output is waiting for the same
        // input, so inflate is called again until it leaves room in the block.
        do {
            stream.next_out = block;
            stream.avail_out = static_cast<uInt>(kBlock);
            code = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible with what is there: more input follows.
            if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
                fail("skin package is not a valid zlib stream (" + ZlibMessage(stream, code) + ")");
            }
            size_t produced = kBlock - stream.avail_out;
            // Checked before the block is appended, so out.size() stays at or below maxSize and
            // the subtraction cannot wrap. Output of exactly maxSize bytes is accepted.
            if (produced > maxSize - out.size()) {
                fail("skin package inflates beyond " + std::to_string(maxSize) + " bytes");
            }
            out.insert(out.end(), block, block + produced);
        } while (stream.avail_out == 0 && code != Z_STREAM_END);
    }
    inflateEnd(&stream);
    return out;
}

std::vector<std::uint8_t> DeflateZlib(std::span<const std::uint8_t> plain)
{
    if (plain.size() > std::numeric_limits<uLong>::max()) {
        throw SkinPackageError("skin stream too large to compress");
    }
    // compressBound gives the worst-case size. compress2 replaces it with the length actually
    // written, to which the buffer is cut afterwards.
    uLongf bound = compressBound(static_cast<uLong>(plain.size()));
    std::vector<std::uint8_t> out(bound);
    int code = compress2(out.data(), &bound, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION);
    if (code != Z_OK) {
        throw SkinPackageError("zlib cannot compress the skin stream (error " + std::to_string(code) + ")");
    }
    out.resize(bound);
    return out;
}

std::vector<std::uint8_t> UnpackSkinPackage(std::span<const std::uint8_t> package, size_t maxSize)
{
    auto compressed = DecipherBytes(package, deployment::kSkinKeyText);
    return InflateZlib(compressed, maxSize);
}

std::vector<std::uint8_t> PackSkinPackage(std::span<const std::uint8_t> stream)
{
    auto compressed = DeflateZlib(stream);
    return EncipherBytes(compressed, deployment::kSkinKeyText);
}
