#include "filesystem/windows_prelude.h"

#include <ntsecapi.h>

#include "hydrogen/random.h"

namespace quarvel::hydrogen::detail {

bool readOperatingSystemRandom(std::uint8_t* buffer, std::size_t length) {
    // RtlGenRandom is the advapi32 export SystemFunction036.
    return SystemFunction036(buffer, static_cast<ULONG>(length)) != FALSE;
}

}  // namespace quarvel::hydrogen::detail
