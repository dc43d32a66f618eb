#pragma once
// Giving freed memory back to the system.
//
// glibc's free keeps what it frees: a block goes back to the system only when it sits at the very top of the
// heap and past the trim threshold. A relay's rooms and connections are many small blocks made over time and
// freed in another order, so after a busy hour nearly every freed page lies between blocks still in use, and
// the resident size stays at its peak however many rooms end. malloc_trim walks the free lists and hands every
// whole free page back (madvise), wherever it lies. It costs a walk over the heap, so the server calls it
// from its sweep, once something large was freed, and not more often than once a second.

namespace relay {

// Returns the free pages of the heap to the system; does nothing where the C library has no such call.
void giveBackFreedMemory();

}  // namespace relay
