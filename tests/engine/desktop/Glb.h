// glTF binaries made in memory, for tests that need a model of a given shape.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace desktop_test {

inline std::string bytesOf(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

template <class T>
std::string pack(std::initializer_list<T> values) {
    std::string s;
    for (T v : values) s += bytesOf(&v, sizeof v);
    return s;
}

// A glTF binary of that JSON text and binary chunk.
inline std::string glb(std::string json, std::string bin) {
    json.append((4 - json.size() % 4) % 4, ' ');
    bin.append((4 - bin.size() % 4) % 4, '\0');
    auto u32 = [](std::uint32_t v) { return bytesOf(&v, 4); };
    const auto total = static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size());
    return u32(0x46546C67) + u32(2) + u32(total) + u32(static_cast<std::uint32_t>(json.size())) + u32(0x4E4F534A) +
           json + u32(static_cast<std::uint32_t>(bin.size())) + u32(0x004E4942) + bin;
}

}  // namespace desktop_test
