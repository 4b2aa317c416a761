#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The work of the skin compiler, apart from its command line.

// Compiles a skin text file into a skin package (or, when `raw`, the plain component stream).
// Files named by @picture/@file are read relative to the text file's folder. Throws
// std::runtime_error (ComponentTextError with the line number for faults in the text).
std::vector<std::uint8_t> CompileSkinFile(const std::filesystem::path& textFile, bool raw);

// Decompiles a package (or, when `raw`, a plain component stream) into the text form. When
// `pictureFolder` is not empty, every picture is written there as an image file and the text refers
// to it relative to `textFile`'s folder; otherwise pictures stay hexadecimal. Throws
// std::runtime_error on damaged input.
std::string DecompileSkin(const std::vector<std::uint8_t>& input, bool raw, const std::filesystem::path& textFile,
                          const std::filesystem::path& pictureFolder);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// Writes through a temporary file beside the target, so that a failure leaves no half-written file. A
// missing folder on the way is created; a failure names the operating system's reason.
void WriteFileBytes(const std::filesystem::path& path, const void* data, size_t size);
