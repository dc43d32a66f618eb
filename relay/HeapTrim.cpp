#include "relay/HeapTrim.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace relay {

void giveBackFreedMemory() {
// A sanitizer's allocator (Thread's or Address's) stands in for glibc's, which then holds nothing to give
// back, and whose trim faults on the arenas of threads that never used it (a loop's thread).
#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

}  // namespace relay
