// Reading a clip's sound file before the mixer does: a whole Ogg Vorbis stream
// or WAV file gives its rate and length; one cut short, damaged or of another
// codec is refused with a line that says which; a file whose length is not its
// table entry is refused naming the table.
#include "engine/audio/SoundFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/SoundBytes.h"

namespace {

using namespace soundbytes;
using engine::audio::SoundFileInfo;

// Keeps the first keep bytes, as a file has them when its writing or copying broke off.
std::string cut(std::string s, std::size_t keep) { return s.substr(0, keep); }

// Changes the pages of a good stream before join turns them into bytes, so each case can spoil one
// field and leave the rest as it was. The cases use page 0 for the identification header, page 1
// for the comment header, and pages 2 and 3 for the positions 11025 and 22050.
std::string withPages(const std::function<void(std::vector<Page>&)>& change) {
    std::vector<Page> pages = vorbisPages(vorbisId(22050), {11025, 22050});
    change(pages);
    return join(pages);
}

// One row of a table of refusals, used for the WAV cases too. The reason is compared by its start,
// so a row can leave off the byte number that follows.
struct OggCase {
    const char* what;
    std::string bytes;
    const char* why;  // the start of the reason; empty for a whole stream
};

TEST(OggVorbis, AWholeStreamGivesItsRateAndLastPosition) {
    const SoundFileInfo info = engine::audio::readOggVorbis(oggVorbis(22050, 33075));
    ASSERT_TRUE(info.ok()) << info.why;
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.frames, 33075u);
    // The length is the last position over the rate: 33075 / 22050 = 1.5 s.
    EXPECT_DOUBLE_EQ(info.seconds(), 1.5);

    // A setup header longer than a page goes on to the next one.
    const SoundFileInfo spilt = engine::audio::readOggVorbis(join(vorbisPages(vorbisId(44100, 2), {44100}, 3000)));
    ASSERT_TRUE(spilt.ok()) << spilt.why;
    EXPECT_EQ(spilt.channels, 2u);
    // A position counts frames and not single samples, so two channels do not halve or double the
    // length: 44100 / 44100 = 1 s.
    EXPECT_DOUBLE_EQ(spilt.seconds(), 1.0);
}

TEST(OggVorbis, AStreamThatIsNotWholeVorbisIsRefusedSayingWhy) {
    const std::string whole = oggVorbis(22050, 22050);
    // The size of the identification page alone, so that the cases below can cut one byte before
    // its end and exactly on it.
    const std::size_t firstPage = pageBytes(vorbisPages(vorbisId(22050), {})[0]).size();
    std::string flipped = whole;
    // Flips one bit near the end and keeps the length, so the stream is damaged but not short.
    flipped[whole.size() - 10] ^= 0x40;
    // The cuts come in two sorts. One inside a page shows in that page itself, while one between
    // pages leaves nothing but whole pages and shows only by the missing headers or the missing
    // last page.
    const OggCase cases[] = {
        {"empty", "", "an empty file"},
        {"a WAV file named .ogg", wave(22050, 100), "a RIFF WAVE file, not an Ogg stream"},
        {"text", "hello, world", "not an Ogg stream"},
        {"Opus", join(vorbisPages(opusHead(), {48000})), "an Ogg stream of Opus, not Vorbis"},
        {"an unknown codec", join(vorbisPages("\x01vorbiz" + std::string(23, 'x'), {100})), "an Ogg stream of an unknown kind"},
        {"cut inside the first page's header", cut(whole, 20), "cut short inside the page at byte 0"},
        {"cut inside the first page's body", cut(whole, firstPage - 1), "cut short inside the page at byte 0"},
        {"cut after the first page", cut(whole, firstPage), "cut short before the end of its Vorbis headers"},
        {"cut between whole pages", cut(whole, whole.size() - pageBytes(vorbisPages(vorbisId(22050), {22050}).back()).size()),
         "cut short: its stream has no last page"},
        {"cut inside the last page", cut(whole, whole.size() - 1), "cut short inside the page at byte"},
        {"a byte changed", flipped, "damaged: the page at byte"},
        {"a page lost", withPages([](std::vector<Page>& p) { p.erase(p.begin() + 2); }), "damaged: a page is missing before byte"},
        {"a second stream", withPages([](std::vector<Page>& p) { p[3].serial = 8; }), "holds more than one stream"},
        {"no first page", withPages([](std::vector<Page>& p) { p[0].flags = 0; }), "damaged: its first page does not begin"},
        {"a continuation of nothing", withPages([](std::vector<Page>& p) { p[2].flags |= kContinued; }),
         "damaged: the page at byte"},
        {"the position going back", withPages([](std::vector<Page>& p) { p[2].granule = 30000; }),
         "damaged: the position goes back"},
        {"bytes after the end", whole + pageBytes(Page{}), "damaged: bytes after the end of its stream"},
        {"no comment header", withPages([](std::vector<Page>& p) { p[1].body[0] = '\x05'; }),
         "damaged: its Vorbis comment header is missing"},
        {"a rate of 0", join(vorbisPages(vorbisId(0), {100})), "damaged: its Vorbis header gives a sample rate of 0"},
        {"no channels", join(vorbisPages(vorbisId(22050, 0), {100})), "damaged: its Vorbis header gives no channels"},
        {"bad block sizes", join(vorbisPages(vorbisId(22050, 1, 0x8b), {100})), "damaged: its Vorbis header gives bad block"},
        {"a long identification header", join(vorbisPages(vorbisId(22050) + "x", {100})), "damaged: its Vorbis identification"},
    };
    for (const OggCase& c : cases) {
        const SoundFileInfo info = engine::audio::readOggVorbis(c.bytes);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the reason begins with the expected words.
        EXPECT_EQ(info.why.rfind(c.why, 0), 0u) << c.what << ": " << info.why;
        // A reason has to fit on one line of a message.
        EXPECT_EQ(info.why.find('\n'), std::string::npos) << c.what;
    }
}

TEST(OggVorbis, EveryCutOfAWholeStreamIsRefused) {
    // Whatever the place of the cut, a stream short of its last page is no clip.
    const std::string whole = join(vorbisPages(vorbisId(22050), {5000, 10000, 15000}, 600));
    // Runs from no bytes at all to one byte short of the whole, and stops at the first cut that is
    // wrongly accepted.
    for (std::size_t keep = 0; keep < whole.size(); ++keep)
        ASSERT_FALSE(engine::audio::readOggVorbis(cut(whole, keep)).ok()) << "cut at " << keep;
    // Without this, a reader that refused every stream would pass the loop above.
    EXPECT_TRUE(engine::audio::readOggVorbis(whole).ok());
}

TEST(WaveFile, AWholeFileGivesItsLengthAndADamagedOneIsRefused) {
    const SoundFileInfo info = engine::audio::readWave(wave(8000, 4000));
    ASSERT_TRUE(info.ok()) << info.why;
    // 4000 frames at 8000 a second make 0.5 s.
    EXPECT_DOUBLE_EQ(info.seconds(), 0.5);

    std::string dataFirst = wave(8000, 10);
    // The RIFF header takes 12 bytes, so the first chunk's name starts at byte 12. The new name is
    // as long as the old one and the chunk's size stays, so the reader can step over it and reach
    // the samples with no format known.
    dataFirst.replace(12, 4, "junk");  // the format chunk is no longer one
    // The header (12), the format chunk (8 + 16) and then the samples' chunk put that chunk at
    // byte 36. Keeping 40 bytes leaves half of its 8-byte header, which is a cut; keeping 36 ends
    // cleanly between chunks, so the samples are simply absent. In the short file, 100 samples of
    // two bytes make the 200 bytes held against the 1000 claimed.
    const OggCase cases[] = {
        {"an Ogg stream named .wav", oggVorbis(22050, 100), "an Ogg stream, not a RIFF WAVE file"},
        {"its samples cut short", wave(8000, 100, 1, 1000), "cut short: its samples hold 200 bytes of 1000"},
        {"cut inside a chunk's header", cut(wave(8000, 100), 40), "cut short inside the chunk at byte 36"},
        {"compressed", wave(8000, 100, 2), "a WAV file of encoding 2, not PCM"},
        {"samples before their format", dataFirst, "damaged: its samples come before their format"},
        {"no samples", cut(wave(8000, 0), 36), "damaged: it holds no samples"},
    };
    for (const OggCase& c : cases)
        EXPECT_EQ(engine::audio::readWave(c.bytes).why.rfind(c.why, 0), 0u)
            << c.what << ": " << engine::audio::readWave(c.bytes).why;
}

// Gives each test a real folder, since the check works on paths and kinds of file and not on bytes
// alone. The process number in its name keeps test processes that run side by side out of each
// other's files.
class SoundFileCheck : public ::testing::Test {
protected:
    // dir is declared further down but is still initialised before this body runs, as members are.
    SoundFileCheck() { std::filesystem::create_directories(dir); }
    ~SoundFileCheck() override { std::filesystem::remove_all(dir); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is handed back.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("surgeon-sound-file-" + std::to_string(::getpid()));
};

TEST_F(SoundFileCheck, AFileIsSetAgainstItsTableEntry) {
    const std::filesystem::path ogg = write("beep.ogg", oggVorbis(22050, 22050));
    struct Row {
        const char* what;
        std::filesystem::path file;
        double table;
        std::string why;
    };
    ::mkfifo((dir / "fifo.ogg").c_str(), 0600);
    // The folder and the FIFO carry the .ogg ending, so they must be refused for what they are and
    // not for their names. Opening a FIFO to read normally waits until something writes to it, so
    // the check has to find out the kind of file before such an open.
    std::filesystem::create_directories(dir / "folder.ogg");
    // The Ogg file lasts 22050 / 22050 = 1 s: an entry 0.015 s off passes, and one 0.25 s off does
    // not. An entry of -1 stands for a clip without a length, so there is nothing to compare. The
    // WAV files last 800 / 8000 = 0.1 s.
    const Row rows[] = {
        {"its own length", ogg, 1.0, ""},
        {"within the tolerance", ogg, 1.015, ""},
        {"a clip the table does not know", ogg, -1, ""},
        {"too long for its entry", ogg, 0.5, "lasts 1.000 s, but audio/clips.jsonc gives it 0.500 s"},
        {"too short for its entry", ogg, 1.25, "lasts 1.000 s, but audio/clips.jsonc gives it 1.250 s"},
        {"a WAV file", write("tick.wav", wave(8000, 800)), 0.1, ""},
        {"a WAV file too short", write("tock.wav", wave(8000, 800)), 2, "lasts 0.100 s, but audio/clips.jsonc gives it 2.000 s"},
        {"Opus", write("voice.ogg", join(vorbisPages(opusHead(), {48000}))), 1,
         "cannot be read as a sound: an Ogg stream of Opus, not Vorbis"},
        {"missing", dir / "gone.ogg", 1, "cannot be opened"},
        {"a folder", dir / "folder.ogg", 1, "not a regular file"},
        {"a FIFO, which must not wait for a writer", dir / "fifo.ogg", 1, "not a regular file"},
        {"another kind of file", write("beep.mp3", "ID3"), 1, "cannot be read as a sound: not a sound file the game reads"},
    };
    for (const Row& r : rows) {
        const std::string why = engine::audio::checkSoundFile(r.file, r.table, "audio/clips.jsonc");
        // Every string starts with the empty one, so a row that expects no complaint needs a full
        // comparison; the prefix test would let any complaint through.
        if (r.why.empty())
            EXPECT_EQ(why, "") << r.what;
        else
            EXPECT_EQ(why.rfind(r.why, 0), 0u) << r.what << ": " << why;
    }
}

}  // namespace
