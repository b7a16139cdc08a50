// Small sound files made in memory for the tests: Ogg streams page by page
// (any packets, flags, positions and serials, with their checksums) and RIFF
// WAVE files, so each fault a reader must see can be made on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundbytes {

inline void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
}
inline void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

// The Ogg checksum, bit by bit (the reader uses a table: two ways to the same sums).
inline std::uint32_t oggCrc(std::string_view page) {
    std::uint32_t crc = 0;
    for (unsigned char c : page) {
        crc ^= static_cast<std::uint32_t>(c) << 24;
        for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? crc << 1 ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

constexpr std::uint8_t kContinued = 1, kFirst = 2, kLast = 4;
constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};

struct Page {
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 7, sequence = 0;
    std::vector<std::uint8_t> lacing;
    std::string body;
};

inline std::string pageBytes(const Page& p) {
    std::string s = "OggS";
    s += '\0';
    s += static_cast<char>(p.flags);
    put32(s, static_cast<std::uint32_t>(p.granule));
    put32(s, static_cast<std::uint32_t>(p.granule >> 32));
    put32(s, p.serial);
    put32(s, p.sequence);
    put32(s, 0);
    s += static_cast<char>(p.lacing.size());
    for (std::uint8_t l : p.lacing) s += static_cast<char>(l);
    s += p.body;
    const std::uint32_t crc = oggCrc(s);
    for (int i = 0; i < 4; ++i) s[22 + i] = static_cast<char>(crc >> (8 * i) & 0xff);
    return s;
}

// A packet's lacing values: 255s, then the rest (0 when it is a multiple of 255).
inline void lace(Page& p, std::string_view packet) {
    std::size_t n = packet.size();
    while (n >= 255) {
        p.lacing.push_back(255);
        n -= 255;
    }
    p.lacing.push_back(static_cast<std::uint8_t>(n));
    p.body += packet;
}

inline std::string vorbisId(std::uint32_t rate, std::uint8_t channels = 1, std::uint8_t blocks = 0xb8) {
    std::string s = "\x01vorbis";
    put32(s, 0);
    s += static_cast<char>(channels);
    put32(s, rate);
    put32(s, 0);
    put32(s, 96000);
    put32(s, 0);
    s += static_cast<char>(blocks);
    s += '\x01';
    return s;
}

inline std::string opusHead() {
    std::string s = "OpusHead";
    s += '\x01';
    s += '\x01';
    put16(s, 312);
    put32(s, 48000);
    put16(s, 0);
    s += '\0';
    return s;
}

// The pages of a whole stream: the first packet alone on the first page, the
// comment and setup headers on the second (the setup spilling onto a third
// when it is long), then one audio page per granule position given, the last
// one ending the stream.
inline std::vector<Page> vorbisPages(std::string first, std::vector<std::uint64_t> granules,
                                     std::size_t setupBytes = 40) {
    std::vector<Page> pages;
    Page id;
    id.flags = kFirst;
    lace(id, first);
    pages.push_back(id);

    Page headers;
    headers.granule = 0;
    lace(headers, std::string("\x03vorbis") + std::string(20, 'c'));
    const std::string setup = std::string("\x05vorbis") + std::string(setupBytes, 's');
    if (setup.size() <= 255 * 2) {
        lace(headers, setup);
        pages.push_back(headers);
    } else {
        // The first 510 bytes end this page unfinished; the rest goes on.
        headers.granule = kNoPosition;
        headers.lacing.push_back(255);
        headers.lacing.push_back(255);
        headers.body += setup.substr(0, 510);
        pages.push_back(headers);
        Page rest;
        rest.flags = kContinued;
        lace(rest, std::string_view(setup).substr(510));
        pages.push_back(rest);
    }
    for (std::uint64_t g : granules) {
        Page audio;
        audio.granule = g;
        lace(audio, std::string(100, '\0'));
        pages.push_back(audio);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i].sequence = static_cast<std::uint32_t>(i);
    pages.back().flags |= kLast;
    return pages;
}

inline std::string join(const std::vector<Page>& pages) {
    std::string s;
    for (const Page& p : pages) s += pageBytes(p);
    return s;
}

// A whole Ogg Vorbis stream `frames` long at `rate`.
inline std::string oggVorbis(std::uint32_t rate, std::uint64_t frames) {
    return join(vorbisPages(vorbisId(rate), {frames / 2, frames}));
}

// A RIFF WAVE file of `frames` 16-bit mono frames at `rate`; the data chunk
// may claim more bytes than it holds.
inline std::string wave(std::uint32_t rate, std::uint32_t frames, std::uint16_t format = 1,
                        std::uint32_t claimedBytes = 0) {
    const std::uint32_t bytes = frames * 2;
    std::string s = "RIFF";
    put32(s, 36 + bytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, format);
    put16(s, 1);
    put32(s, rate);
    put32(s, rate * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, claimedBytes ? claimedBytes : bytes);
    s += std::string(bytes, '\0');
    return s;
}

}  // namespace soundbytes
