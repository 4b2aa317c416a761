#include "platform/ExecutableNote.h"

// The launcher's description and file version, where the file-version reader and the packing tool find
// them: an ELF note, the Linux counterpart of a version resource.
asm(LAUNCHER_NOTE_ASM(LAUNCHER_VERSION_MAJOR, LAUNCHER_VERSION_MINOR, LAUNCHER_VERSION_PATCH, LAUNCHER_VERSION_BUILD));
