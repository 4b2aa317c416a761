#pragma once

#include <string>
#include <string_view>

namespace platform {

// Who may read a replaced file.
enum class FileAccess
{
    // An existing target keeps its permission bits (on Windows its attributes and security); a new file gets
    // what the process gives new files.
    Kept,
    // Readable and writable by its owner alone (0600), whatever the target had, from the moment the
    // temporary file exists. On Windows as Kept: the launcher's private files lie in the user's profile,
    // whose inherited security already keeps other users out.
    OwnerOnly,
};

// Replaces the whole contents of the file at `path` (UTF-8) so that a crash or power loss at any
// moment leaves either the old file or the new one, never a torn mix: the bytes go to a new temporary
// file beside the target, are flushed to the disk, and the temporary file is then renamed over the
// target. Its permissions follow `access`. On failure the target is untouched, the temporary file is removed and
// std::runtime_error names the file and the reason.
void ReplaceFileContents(const std::string& path, std::string_view bytes, FileAccess access = FileAccess::Kept);

// For files written elsewhere (a download streamed into a partial file beside its target):
// flushes what was written through the open (C runtime) file descriptor to the disk; false on failure.
bool FlushToDisk(int descriptor);
// Renames `from` over `to` (in the same folder) in one step, so that a reader sees the old file or the new
// one and never neither, and makes the rename durable. Throws std::runtime_error naming the file and the
// reason; `from` is then left where it is.
void RenameOver(const std::string& from, const std::string& to);

} // namespace platform
