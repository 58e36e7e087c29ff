#include <cstddef>

#include "hydrogen/hydrogen.h"

extern "C" void hydro_memzero(void* pnt, size_t len) {
    // Through a volatile pointer, so a clearing just before a buffer dies is
    // not removed as a dead store.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(pnt);
    for (size_t i = 0; i < len; ++i) bytes[i] = 0;
}
