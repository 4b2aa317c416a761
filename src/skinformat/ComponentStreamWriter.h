#pragma once

#include "skinformat/ComponentTree.h"

#include <cstdint>
#include <vector>

// Writes an object tree as a binary component stream ("TPF0" and the root object), exactly the form
// ComponentStreamReader reads: a tree read from a stream is written back byte for byte.
//
// Throws std::invalid_argument for a tree that has no binary form: a short text (class, object,
// property, identifier or set member name, String value) longer than 255 bytes, an integer outside
// its stored width, a value whose payload does not match its type, a child position without its flag
// (or the reverse), an empty set member name, or a Null value inside a list.
std::vector<std::uint8_t> WriteComponentStream(const ComponentObject& root);
