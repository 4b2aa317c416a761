// What a login server sends: text cut into "#...!" frames, each a coded message header (and, for the
// first frame, the enciphered handshake challenge), taken off the receive buffer the way the
// connection does.
#include "accounts/MessageCoder.h"
#include "net/TakeFrame.h"
#include "support/EDcode.h"
#include "support/KeyTextCipher.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool first = true;
    while (buffer.size() >= 2 && buffer.contains('!')) {
        TFrameSplit split = TakeFrame(buffer);
        buffer = std::move(split.rest);
        if (split.frame.isEmpty()) {
            if (!buffer.contains('!')) {
                break;
            }
            continue;
        }
        const std::string_view frame(split.frame.constData(), static_cast<std::size_t>(split.frame.size()));
        if (first) {
            first = false;
            try {
                DecipherText(DecodeText(frame), "fuzz key text");
            } catch (const std::exception&) {
                // A challenge that is not one: the connection logs it and waits for the next frame.
            }
        }
        if (frame.size() >= TMessageCoder::kHeaderTextLength) {
            DecodeMessageHeader(frame);
        }
        DecodeBytes(frame);
    }
    return 0;
}
