#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Reads a file (UTF-8 path) from start to end in chunks of `chunkSize` bytes straight into one buffer,
// without a second copy, while other programs may keep reading and writing it; every chunk goes to
// `take`. Throws std::runtime_error naming the file when it cannot be opened or read; what `take` throws
// goes through.
void ForEachFileChunk(const std::string& path, std::size_t chunkSize,
                      const std::function<void(const char* data, std::size_t size)>& take);
