#pragma once

// How the program's heap hands memory back to the system. With the C library's defaults a freed block
// of 128 KB or more, and soon the free top of the heap, go back at once, so each load of a day (an
// answer of a few hundred KB, read into tables of as much again) touched hundreds of pages afresh, and
// a page touched for the first time costs 10 to 20 microseconds on a virtual machine: over 4 ms of a
// badge scan. Kept up to these sizes, the memory is reused instead.
namespace ProgramHeap {

inline constexpr int MmapThreshold = 4 * 1024 * 1024;  // a block this large gets a mapping of its own
inline constexpr int TrimThreshold = 16 * 1024 * 1024; // free memory the heap keeps at its top

// Called first thing by the program (and by the benchmarks that build it); does nothing where the C
// library has no such settings.
void Configure();

} // namespace ProgramHeap
