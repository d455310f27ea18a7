#pragma once
// How many times more processor time the same work takes in this build. Under AddressSanitizer
// every memory access of our code is checked and every allocation (Qt's included) goes through
// its allocator, with guard zones and a quarantine: the description editor's layout slices,
// measured on the same machine, took a median of 37 ms of interface-thread time between two
// ticks against 13 ms in the plain build, and its longest 74 to 101 ms against 16 to 21 ms.
// Bounds on the interface thread's processor time are multiplied by it; the plain build keeps
// its bounds as they are.
namespace tests {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int facteurInstrumentation = 4;
#else
inline constexpr int facteurInstrumentation = 1;
#endif

} // namespace tests
