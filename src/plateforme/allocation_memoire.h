#pragma once
// The process's memory allocator, set once at start, before any thread runs.

// One allocation arena for every thread: the database and network threads reuse what the
// interface thread freed (a catalogue read on one, its saving and read-back on the other)
// instead of each keeping its own freed memory, which otherwise doubles the peak of a large
// synchronisation. The program's threads mostly wait on one another, so they seldom contend.
void reglerAllocationMemoire();
