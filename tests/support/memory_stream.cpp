#include "tests/support/memory_stream.h"

#include <algorithm>
#include <cstring>

int64_t ReadMemoryStream(void* stream, uint8_t* buffer, size_t size) {
    auto* from = static_cast<MemoryStream*>(stream);
    const size_t count = std::min({size, from->piece, from->bytes->size() - from->at});
    if (count > 0) {  // an empty file has no data to copy from
        std::memcpy(buffer, from->bytes->data() + from->at, count);
    }
    from->at += count;
    return static_cast<int64_t>(count);
}
