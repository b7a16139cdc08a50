// libFuzzer target: a file of JSON-lines records, read, opened for appending
// and appended to, once through a write that fails part way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = fuzz::jsonLinesFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
