// Reading a sound file's own account of itself: Ogg pages and the Vorbis
// identification header, RIFF chunks. Every count read from the file is
// checked against the bytes left before it is used.
#include "engine/audio/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine::audio {
namespace {

// Built from single bytes, so neither the host's byte order nor the alignment of `p` matters: 0x44
// 0xac reads as 0xac44, 44100. This reader and the two below do no bounds check, so the caller
// must know the bytes are there.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to 32 unsigned bits before its shift; as an int, a top byte of 0x80 or more
// would be shifted into the sign.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

// `substr` stops at the end of `s`, so a text shorter than the prefix compares unequal and nothing
// past it is read.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Starts from a fresh record, so a refusal carries its reason and zeros, not the channels or rate
// gathered before the fault was found.
SoundFileInfo refused(std::string why) {
    SoundFileInfo info;
    info.why = std::move(why);
    return info;
}

// The Ogg page checksum: CRC-32 with the polynomial 0x04c11db7, most
// significant bit first, no reflection, starting at 0 and no final inversion.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Entry i is what byte i leaves behind after passing through the register's top eight
        // bits. For i = 1 the set bit reaches the top after seven shifts and the eighth replaces
        // it with the polynomial, so t[1] is 0x04c11db7.
        std::uint32_t r = i << 24;
        for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? r << 1 ^ 0x04c11db7u : r << 1;
        t[i] = r;
    }
    return t;
}();

std::uint32_t pageCrc(const unsigned char* page, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The checksum field itself counts as zeros.
        const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
        // The byte about to leave the top of the register, mixed with the next input byte, picks
        // the table entry that stands for eight single-bit steps.
        crc = crc << 8 ^ kCrcTable[(crc >> 24 ^ byte) & 0xff];
    }
    return crc;
}

// What a first packet that is not Vorbis is, so the line says "Opus" rather
// than "damaged" for a file encoded with the wrong tool.
std::string codecOf(std::string_view packet) {
    struct Magic {
        std::string_view bytes, name;
    };
    // "\x7f" and "FLAC" are separate literals because a hex escape takes every hex digit after it,
    // and the F would be read as part of the number.
    static constexpr Magic kMagics[] = {{"OpusHead", "Opus"},     {"Speex   ", "Speex"}, {"\x7f" "FLAC", "FLAC"},
                                        {"\x80theora", "Theora"}, {"fishead", "Skeleton"}, {"\x80kate", "Kate"}};
    for (const Magic& m : kMagics)
        if (startsWith(packet, m.bytes)) return std::string(m.name);
    // Empty means no known codec matched, which includes Vorbis itself; the caller tests for that
    // next.
    return {};
}

std::string at(std::size_t pos) { return " at byte " + std::to_string(pos); }

// The identification header, the stream's first packet: 30 bytes.
SoundFileInfo readIdentification(std::string_view packet) {
    const auto* p = reinterpret_cast<const unsigned char*>(packet.data());
    // This has to come before the field reads below, which go as far as p[29] without further
    // checks.
    if (packet.size() != 30) return refused("damaged: its Vorbis identification header is not 30 bytes");
    SoundFileInfo info;
    info.channels = p[11];
    info.rate = le32(p + 12);
    // Both block sizes are exponents of two packed in one byte: 0xb8 gives small 8 (256 samples)
    // and large 11 (2048). Since small may not exceed large, checking 6 from below and 13 from
    // above bounds both.
    const unsigned small = p[28] & 0x0f, large = p[28] >> 4;
    if (le32(p + 7) != 0) return refused("a Vorbis stream of version " + std::to_string(le32(p + 7)) + ", not 0");
    if (info.channels == 0) return refused("damaged: its Vorbis header gives no channels");
    if (info.rate == 0) return refused("damaged: its Vorbis header gives a sample rate of 0");
    if (small < 6 || large > 13 || small > large) return refused("damaged: its Vorbis header gives bad block sizes");
    if (!(p[29] & 1)) return refused("damaged: its Vorbis identification header lacks its framing bit");
    return info;
}

}  // namespace

// Walks the pages once without decoding audio. Each page must pass its length, checksum, serial,
// sequence and continuation checks before its segments are followed; the first three packets are
// gathered and recognised as the Vorbis headers, later ones only counted. The state kept between
// pages is the serial, the last sequence number, the last position and whether a packet is still
// open.
SoundFileInfo readOggVorbis(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size == 0) return refused("an empty file");
    if (!startsWith(bytes, "OggS")) {
        if (startsWith(bytes, "RIFF")) return refused("a RIFF WAVE file, not an Ogg stream");
        return refused("not an Ogg stream");
    }

    SoundFileInfo info;
    std::uint32_t serial = 0, sequence = 0;
    std::uint64_t granule = 0;
    std::size_t pages = 0, packets = 0;  // packets finished so far
    bool packetOpen = false;             // the last segment read left a packet unfinished
    bool ended = false;                  // the end-of-stream page has been read
    std::string packet;                  // the packet being gathered, while it is one of the headers
    std::size_t pos = 0;
    while (pos < size) {
        // Tested at the top of the loop, so whatever follows the last page is refused, even a
        // second well-formed stream.
        if (ended) return refused("damaged: bytes after the end of its stream" + at(pos));
        // 27 bytes is the fixed part of a page header. The length checks subtract from what is
        // left instead of adding to `pos`; `pos` is below `size` here, so the subtraction cannot
        // wrap.
        if (size - pos < 27) return refused("cut short inside the page" + at(pos));
        const unsigned char* page = data + pos;
        if (std::memcmp(page, "OggS", 4) != 0) return refused("damaged: no page" + at(pos));
        if (page[4] != 0) return refused("damaged: a page of version " + std::to_string(page[4]) + at(pos));
        const unsigned flags = page[5];
        const std::size_t segments = page[26];
        if (size - pos - 27 < segments) return refused("cut short inside the page" + at(pos));
        std::size_t body = 0;
        // The segment table holds one length byte for each segment, so a body is at most 255 * 255
        // = 65025 bytes and the sum cannot overflow.
        for (std::size_t s = 0; s < segments; ++s) body += page[27 + s];
        const std::size_t pageSize = 27 + segments + body;
        if (size - pos < pageSize) return refused("cut short inside the page" + at(pos));
        // The checksum covers header, table and body, so it can run only once the whole page is
        // known to be present.
        if (pageCrc(page, pageSize) != le32(page + 22)) return refused("damaged: the page" + at(pos) + " fails its checksum");

        const std::uint32_t pageSerial = le32(page + 14), pageSequence = le32(page + 18);
        // The first page must carry the begin flag (0x02) and sets the serial for the rest. Its
        // sequence number is taken as it comes; only the steps of one after it are checked.
        if (pages == 0) {
            if (!(flags & 0x02)) return refused("damaged: its first page does not begin a stream");
            serial = pageSerial;
        } else {
            if (pageSerial != serial || (flags & 0x02)) return refused("holds more than one stream" + at(pos));
            if (pageSequence != sequence + 1) return refused("damaged: a page is missing before byte " + std::to_string(pos));
        }
        sequence = pageSequence;
        // Flag 0x01 says the page opens in the middle of a packet. It must agree with how the
        // previous page ended, or packets would be joined or split in the wrong place; on the
        // first page no packet is open, so the flag is refused there.
        if (static_cast<bool>(flags & 0x01) != packetOpen)
            return refused(std::string("damaged: the page") + at(pos) +
                           (packetOpen ? " does not go on with the packet before it" : " goes on with a packet that ended"));

        const unsigned char* segment = page + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t lacing = page[27 + s];
            // Audio packets are not copied, so the buffer holds no more than one header packet at
            // a time.
            if (packets < 3) packet.append(reinterpret_cast<const char*>(segment), lacing);
            segment += lacing;
            // A packet runs on until a segment shorter than 255: 600 bytes are stored as 255, 255,
            // 90, and 510 bytes as 255, 255, 0, where the zero marks the end. When a page's last
            // segment is 255, the packet stays open into the next page.
            packetOpen = lacing == 255;
            if (packetOpen) continue;
            if (packets == 0) {
                const std::string codec = codecOf(packet);
                if (!codec.empty()) return refused("an Ogg stream of " + codec + ", not Vorbis");
                if (!startsWith(packet, "\x01vorbis")) return refused("an Ogg stream of an unknown kind, not Vorbis");
                SoundFileInfo id = readIdentification(packet);
                if (!id.ok()) return id;
                info.channels = id.channels;
                info.rate = id.rate;
            } else if (packets < 3) {
                // Of the comment and setup headers only the type byte and the word "vorbis" are
                // checked; their contents are left to the decoder.
                const std::string_view header = packets == 1 ? "\x03vorbis" : "\x05vorbis";
                if (!startsWith(packet, header))
                    return refused(std::string("damaged: its Vorbis ") + (packets == 1 ? "comment" : "setup") +
                                   " header is missing");
            }
            packet.clear();
            ++packets;
        }
        // A page on which no packet ends carries no position (all ones).
        const std::uint64_t pageGranule = le64(page + 6);
        if (pageGranule != ~std::uint64_t{0}) {
            // The position is a signed number in the file. All ones (-1) was excluded above, so
            // any other value with the top bit set is negative.
            if (pageGranule >> 63) return refused("damaged: a negative position on the page" + at(pos));
            if (pageGranule < granule) return refused("damaged: the position goes back on the page" + at(pos));
            granule = pageGranule;
        }
        if (flags & 0x04) ended = true;
        ++pages;
        pos += pageSize;
    }
    // A file cut exactly between two pages passes every check in the loop; these three catch it.
    if (packets < 3) return refused("cut short before the end of its Vorbis headers");
    if (!ended) return refused("cut short: its stream has no last page");
    if (packetOpen) return refused("damaged: its last packet is unfinished");
    info.frames = granule;
    return info;
}

// Steps from chunk to chunk after the 12-byte RIFF header and returns at the first "data" chunk,
// so nothing behind the samples is looked at. The size in the RIFF header is not used; each chunk
// is measured against the real bytes left.
SoundFileInfo readWave(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size == 0) return refused("an empty file");
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        if (startsWith(bytes, "OggS")) return refused("an Ogg stream, not a RIFF WAVE file");
        return refused("not a RIFF WAVE file");
    }
    SoundFileInfo info;
    unsigned blockAlign = 0;
    std::size_t pos = 12;
    while (pos < size) {
        if (size - pos < 8) return refused("cut short inside the chunk" + at(pos));
        const unsigned char* chunk = data + pos;
        const std::uint32_t chunkSize = le32(chunk + 4);
        const std::size_t left = size - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end inside the first 16 bytes of the chunk's body. A longer
            // format chunk that runs past the file is caught by the check after this branch.
            if (chunkSize < 16 || left < 16) return refused("damaged: its format chunk is too short");
            const unsigned format = le16(chunk + 8);
            info.channels = le16(chunk + 10);
            info.rate = le32(chunk + 12);
            blockAlign = le16(chunk + 20);
            // PCM, floating point, or the extensible header around either.
            if (format != 1 && format != 3 && format != 0xfffe)
                return refused("a WAV file of encoding " + std::to_string(format) + ", not PCM");
            // A nonzero `blockAlign` also serves as the sign that the format has been read, and
            // keeps the division for the frame count from dividing by zero.
            if (info.channels == 0 || info.rate == 0 || blockAlign == 0)
                return refused("damaged: its format chunk gives no channels, rate or frame size");
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (blockAlign == 0) return refused("damaged: its samples come before their format");
            if (chunkSize > left)
                return refused("cut short: its samples hold " + std::to_string(left) + " bytes of " +
                               std::to_string(chunkSize));
            // 176400 bytes of 16-bit stereo, 4 bytes a frame, make 44100 frames; a partial frame
            // at the end is dropped.
            info.frames = chunkSize / blockAlign;
            return info;
        }
        if (chunkSize > left) return refused("cut short inside the chunk" + at(pos));
        // Chunks are padded to an even length: a size of 5 moves on by 14. If the last chunk lacks
        // its pad byte, `pos` lands one past the end and the loop simply stops.
        pos += 8 + static_cast<std::size_t>(chunkSize) + (chunkSize & 1);
    }
    return refused("damaged: it holds no samples");
}

// The name alone picks the reader, so a WAV file named .ogg is refused by the Ogg reader. The
// comparison is case-sensitive: ".OGG" is not accepted.
SoundFileInfo readSoundBytes(std::string_view bytes, std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot);
    if (ext == ".ogg") return readOggVorbis(bytes);
    if (ext == ".wav") return readWave(bytes);
    return refused("not a sound file the game reads (.ogg or .wav)");
}

std::string checkSoundFile(const std::filesystem::path& file, double tableSeconds, std::string_view tableName) {
    // Opened without blocking and checked on the descriptor: a FIFO must not
    // wait for a writer, a directory or device is no clip.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot be opened";
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return "not a regular file";
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxSoundFileBytes) {
        ::close(fd);
        return "larger than " + std::to_string(kMaxSoundFileBytes >> 20) + " MB: no clip";
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        // A read may return fewer bytes than asked for, hence the loop; one interrupted by a
        // signal is tried again. An error or an early end stops it.
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that shrank or failed while being read keeps only the bytes that arrived, so the
    // readers judge those and not the zeros the buffer was filled with.
    bytes.resize(got);

    const SoundFileInfo info = readSoundBytes(bytes, file.filename().string());
    if (!info.ok()) return "cannot be read as a sound: " + info.why;
    // With a table entry of 1.500 s, a file of 1.485 s passes and one of 1.530 s does not.
    if (tableSeconds >= 0 && !(std::fabs(info.seconds() - tableSeconds) <= kLengthTolerance)) {
        char text[96];
        std::snprintf(text, sizeof text, "lasts %.3f s, but ", info.seconds());
        // The table's name is joined as a string, not printed into `text`, so a long name cannot
        // be cut off by the buffer.
        std::string line = text + std::string(tableName);
        std::snprintf(text, sizeof text, " gives it %.3f s", tableSeconds);
        return line + text;
    }
    return {};
}

}  // namespace engine::audio
