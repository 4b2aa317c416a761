// The micro-client resource description, as fetched from MiniURL.
#include "game/MiniResDescription.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TMiniResDescriptionResult parsed =
        ParseMiniResDescription(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (parsed.package) {
        for (const auto& [key, library] : parsed.package->ImageFiles) {
            // The last image index goes through PartOf and its answer through StateOf, so both
            // lookups run at the upper end of each library that the parsed input describes.
            library->StateOf(library->PartOf(library->ImageCount() - 1));
        }
    }
    return 0;
}
