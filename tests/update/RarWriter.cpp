#include "update/RarWriter.h"

#include <zlib.h>

#include <cstdint>

namespace {

std::uint32_t Crc32(const QByteArray& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

void PutLE(QByteArray& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// RAR 5's variable-length integer: 7 bits per byte, low first, high bit for "more".
void PutVint(QByteArray& out, std::uint64_t value)
{
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out.append(static_cast<char>(byte));
    } while (value != 0);
}

// RAR 4 block: CRC16 (the low half of the CRC32 of everything after it), then the block.
QByteArray Rar4Block(const QByteArray& afterCrc)
{
    QByteArray block;
    PutLE(block, Crc32(afterCrc) & 0xFFFF, 2);
    return block + afterCrc;
}

// RAR 5 block: CRC32 of the size and the rest, the size, the rest.
QByteArray Rar5Block(const QByteArray& afterSize)
{
    QByteArray sized;
    PutVint(sized, static_cast<std::uint64_t>(afterSize.size()));
    sized += afterSize;
    QByteArray block;
    PutLE(block, Crc32(sized), 4);
    return block + sized;
}

} // namespace

QByteArray WriteRar4(const QList<RarEntry>& entries)
{
    QByteArray out = QByteArray::fromHex("526172211a0700");
    QByteArray archive;
    archive.append(char(0x73));
    PutLE(archive, 0, 2);  // flags
    PutLE(archive, 13, 2); // header size
    PutLE(archive, 0, 6);  // reserved
    out += Rar4Block(archive);
    for (const RarEntry& entry : entries) {
        const bool folder = entry.kind == RarEntry::Kind::Folder;
        const bool link = entry.kind == RarEntry::Kind::Link;
        const QByteArray data = folder ? QByteArray() : entry.data;
        QByteArray header;
        header.append(char(0x74));
        PutLE(header, 0x8000 | (folder ? 0xE0 : 0), 2);
        PutLE(header, 32 + entry.name.size(), 2);
        PutLE(header, data.size(), 4);     // packed size
        PutLE(header, data.size(), 4);     // unpacked size
        header.append(char(link ? 3 : 2)); // host: Unix for a link, else Windows
        PutLE(header, Crc32(data), 4);     // file CRC
        PutLE(header, 0x5A210000, 4);      // DOS time
        header.append(char(20));           // version 2.0
        header.append(char(0x30));         // stored
        PutLE(header, entry.name.size(), 2);
        PutLE(header, link ? 0120777 : (folder ? 0x10 : 0x20), 4);
        header += entry.name;
        out += Rar4Block(header) + data;
    }
    out += QByteArray::fromHex("c43d7b00400700");
    return out;
}

QByteArray WriteRar5(const QList<RarEntry>& entries)
{
    QByteArray out = QByteArray::fromHex("526172211a070100");
    QByteArray main;
    PutVint(main, 1); // main archive header
    PutVint(main, 0); // header flags
    PutVint(main, 0); // archive flags
    out += Rar5Block(main);
    for (const RarEntry& entry : entries) {
        const bool folder = entry.kind == RarEntry::Kind::Folder;
        const QByteArray data = folder ? QByteArray() : entry.data;
        QByteArray header;
        PutVint(header, 2);   // file header
        PutVint(header, 0x2); // a data area follows
        PutVint(header, static_cast<std::uint64_t>(data.size()));
        PutVint(header, folder ? 0x1 : 0x4); // folder, or CRC32 present
        PutVint(header, static_cast<std::uint64_t>(data.size()));
        PutVint(header, folder ? 0x10 : 0x20); // attributes
        if (!folder) {
            PutLE(header, Crc32(data), 4);
        }
        PutVint(header, 0); // version 0, stored
        PutVint(header, 0); // host: Windows
        PutVint(header, static_cast<std::uint64_t>(entry.name.size()));
        header += entry.name;
        out += Rar5Block(header) + data;
    }
    QByteArray end;
    PutVint(end, 5);
    PutVint(end, 0);
    PutVint(end, 0);
    out += Rar5Block(end);
    return out;
}
