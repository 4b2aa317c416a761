#pragma once

// The resident memory of this process in KiB (Linux: /proc/self/statm), for tests that check that a
// hostile peer cannot make the launcher grow without end.
long ResidentKiB();

// What the allocator itself may keep of freed memory: AddressSanitizer holds freed blocks back (256 MiB of
// them by default, more in resident pages with their red zones) to catch late uses. A memory cap of a test
// adds this, so that it measures the code and not the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kAllocatorHoldKiB = 384L * 1024;
#else
inline constexpr long kAllocatorHoldKiB = 0;
#endif
