#pragma once

#include "skinformat/ComponentTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Reader of the binary component stream: "TPF0", then one object (optional flags byte whose high
// nibble is all ones, class name, object name, properties, 0, child objects, 0). Every value of a
// known type carries its own length, so a value is either read whole or the stream is broken at that
// point: an unknown type byte or a length running past the end leaves no way to find the next
// property. The reader therefore stops at the first such fault and hands back what it read before,
// with the byte offset of the fault; deciding what a readable but unusable property means (a name a
// control does not have, a value of the wrong type) is left to the caller.

struct StreamError
{
    size_t offset = 0;   // byte offset in the stream where the fault was found
    std::string message; // English, for logs and tool output
};

struct ComponentReadLimits
{
    // Objects, lists and collections nest; deeper input is refused rather than recursed into.
    size_t maxDepth = 64;
    // Values, properties, objects, items and set members together. A skin has a few thousand; the cap
    // keeps a hostile stream of one-byte values from growing a tree many times its own size.
    size_t maxNodes = 1'000'000;
};

struct ComponentReadResult
{
    // What was read. After an error the objects on the path to the fault are marked incomplete and
    // hold the properties and children read before it; a property being read when the fault came is
    // not in the tree.
    ComponentObject root;
    std::optional<StreamError> error;
    // Offset just past the root object (meaningful without error); bytes after it are not read.
    size_t end = 0;

    bool Ok() const { return !error.has_value(); }
};

ComponentReadResult ReadComponentStream(std::span<const std::uint8_t> bytes, const ComponentReadLimits& limits = {});

inline constexpr char kComponentStreamSignature[4] = {'T', 'P', 'F', '0'};
