// libFuzzer target: template and level files (one or more, "//=== PATH"
// starting each after the first), placed and listed by a fixed scene, then
// a few frames of play.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = fuzz::templateFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
