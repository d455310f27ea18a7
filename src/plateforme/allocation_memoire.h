#pragma once
// The process's memory allocator, set once at start, before any thread runs.

// One allocation arena for every thread: the database and network threads reuse what the
// interface thread freed (a catalogue read on one, its saving and read-back on the other)
// instead of each keeping its own freed memory, which otherwise doubles the peak of a large
// synchronisation.
//
// With one arena, every allocation a thread's own cache cannot serve takes the arena's lock.
// The change queue's threads work side by side (the interface thread builds one send while
// the database and network threads bring the next one's reads), and with the allocator's
// default cache of 7 blocks a size they spent much of a backlog waiting on that lock. The
// cache's size is only read from the environment when a program starts, so the program
// starts itself once more with it set: same process id, arguments and open files.
void reglerAllocationMemoire();
