// libFuzzer target: the player's settings file (textSize, subtitleSpeed, the mouse, the bindings).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = fuzz::playerSettingsFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
