// Tests of the preference stores: keys that must survive the text format,
// flushes that must not touch the disk, recovery from bad files, failed
// writes, and a process killed while it saves.
#include "engine/prefs/FilePreferenceStore.h"

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/fs/Files.h"
#include "platform/PreferenceStore.h"
#include "platform/Scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::FilePreferenceStore;
using engine::InMemoryPreferenceStore;
using Entries = InMemoryPreferenceStore::Entries;
using Outcome = FilePreferenceStore::LoadOutcome;

// Owns one fresh directory for a test and removes it with everything inside when the scope ends.
// Tests declare it before the store and the log capture, so it is destroyed after them. Copying is
// deleted because two owners would both remove the same directory.
class TempDir {
public:
    TempDir() {
        // The counter separates instances within one process, the pid separates test processes
        // running side by side, and the random number covers a directory left over under a reused
        // pid. The name has to be unique by itself, since create_directories accepts an existing
        // directory without complaint.
        static std::atomic<int> counter{0};
        std::random_device random;
        path_ = fs::temp_directory_path() /
                ("surgeon-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed cleanup from throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path file() const { return path_ / "preferences.txt"; }

private:
    fs::path path_;
};

// Appends to the file name itself, where operator/ would start a new path component:
// "preferences.txt" with ".bak" gives "preferences.txt.bak" in the same directory.
fs::path withSuffix(fs::path p, const char* suffix) {
    p += suffix;
    return p;
}

// Binary mode matters here, because the rows contain CR LF pairs, NUL bytes and invalid UTF-8 that
// must reach the disk unchanged. The ASSERT needs a function returning void, and its failure
// leaves only this helper: the calling test is marked failed but runs on.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Gives nullopt when the file cannot be opened and an empty string when it exists with no bytes.
// Comparing the result with an optional therefore checks absence and content in one expectation.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects what the store logs; puts the previous sink back afterwards.
class LogCapture {
public:
    // The sink holds `this`, so the object must stay at its address while installed; that is why
    // copying is deleted, which also rules out moving.
    LogCapture()
        : previous_(engine::setLogSink([this](bool isError, std::string_view line) {
              (isError ? errors : infos).emplace_back(line);
          })) {}
    // Captures must end in the reverse order of their creation, or a sink pointing at a dead
    // capture would be put back.
    ~LogCapture() { engine::setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::size_t lineCount() const { return errors.size() + infos.size(); }

    std::vector<std::string> errors;
    std::vector<std::string> infos;

private:
    // Initialised after both vectors, as members follow declaration order, so the lists already
    // exist when the initialiser installs the sink that fills them.
    engine::LogSink previous_;
};

// The exact first line a flush writes. Several tests compare whole files byte for byte, so a
// change of wording in the store has to be repeated here. Loading does not depend on it, as the
// "no header" row below shows.
const std::string kHeader = "# surgeon preferences, one key=value per line\n";
// Written exactly as the store itself would write it, header first and keys in byte order, so
// tests can use it both as input and as expected output. It must stay in step with
// kGoodCopyEntries.
const std::string kGoodCopy = kHeader + "Level=4\nUnlockedLevels=5\n";
const Entries kGoodCopyEntries{{"Level", 4}, {"UnlockedLevels", 5}};

// ---------------------------------------------------------------------------

TEST(PreferenceStoreBasics, BothStoresAgreeOnMissingZeroAndDeletedKeys) {
    TempDir dir;
    InMemoryPreferenceStore memory;
    FilePreferenceStore file(dir.file());
    file.load();
    // Both stores run through the base class pointer, so one list of expectations holds them to
    // the same contract.
    for (PreferenceStore* store : std::vector<PreferenceStore*>{&memory, &file}) {
        SCOPED_TRACE(store == &memory ? "in memory" : "file");
        // getInt gives 0 for a missing key, which looks the same as a stored 0; hasKey is what
        // tells the two apart.
        EXPECT_EQ(store->getInt("Level"), 0);
        EXPECT_FALSE(store->hasKey("Level"));

        // A stored 0 is a value, not an absence.
        store->setInt("UserConsent", 0);
        EXPECT_TRUE(store->hasKey("UserConsent"));
        store->setInt("Level", 7);
        // The second write replaces the first, and the negative value shows that the sign is kept.
        store->setInt("Level", -3);
        EXPECT_EQ(store->getInt("Level"), -3);

        store->deleteKey("Level");
        EXPECT_FALSE(store->hasKey("Level"));
        EXPECT_EQ(store->getInt("Level"), 0);
        // Deleting a key that was never written must be a quiet no-op that leaves the other
        // entries alone.
        store->deleteKey("NeverWritten");
        EXPECT_TRUE(store->hasKey("UserConsent"));
    }
}

TEST(PreferenceStoreBasics, GlobalStoreFallsBackToMemoryAndFollowsTheWiring) {
    // The wired store is global to the process, so it is remembered here and put back at the end;
    // otherwise later tests would inherit this test's wiring.
    PreferenceStore* const wiredBefore = &preferences();
    setPreferences(nullptr);
    PreferenceStore& fallback = preferences();
    fallback.setInt("skipTimeline", 1);
    fallback.flush();
    EXPECT_EQ(preferences().getInt("skipTimeline"), 1);

    InMemoryPreferenceStore wired;
    setPreferences(&wired);
    EXPECT_EQ(&preferences(), &wired);
    // The wired store starts empty: nothing is carried over from the fallback when the wiring
    // changes.
    EXPECT_EQ(preferences().getInt("skipTimeline"), 0);

    setPreferences(nullptr);
    // Unwiring brings back the same fallback object with its values intact, not a new empty one.
    EXPECT_EQ(&preferences(), &fallback);
    EXPECT_EQ(preferences().getInt("skipTimeline"), 1);
    // The fallback outlives this test, so a key left in it would be visible to any later test that
    // runs without a wired store.
    fallback.deleteKey("skipTimeline");
    setPreferences(wiredBefore);
}

// ---------------------------------------------------------------------------

struct KeyRow {
    // Label for the failure trace; many of the keys themselves cannot be printed readably.
    const char* name;
    // A std::string rather than a C string, so that a key can hold a NUL byte. Such a row must
    // pass the length explicitly: std::string("a\0b", 3) has three bytes, while the plain literal
    // would stop after "a".
    std::string key;
    int value;
};

// Keys and values are both distinct across the rows. Distinct values reveal an entry read back
// under the wrong key, and distinct keys are needed because the round-trip test expects one line
// per row. Keys that are invalid UTF-8 are legal here although the same raw bytes in a file are
// refused on loading, so the writer has to escape them.
const std::vector<KeyRow> kTrickyKeys = {
    {"plain", "Level", 1},
    {"empty key", "", 2},
    {"equals only", "=", 3},
    {"equals inside", "a=b", 4},
    {"two equals", "==", 5},
    {"backslash", "\\", 6},
    {"escaped-looking equals", "\\=", 7},
    {"escaped-looking hex", "\\x41", 8},
    {"trailing backslash", "end\\", 9},
    {"newline", "line\nbreak", 10},
    {"carriage return", "cr\r", 11},
    {"crlf at the end", "crlf\r\n", 12},
    {"leading hash", "#NotAComment", 13},
    {"leading hash and equals", "# surgeon preferences, one key=value per line", 14},
    {"hash inside", "mid#dle", 15},
    {"spaces around", "  padded  ", 16},
    {"only a space", " ", 17},
    {"tab", "\t", 18},
    {"nul byte", std::string("a\0b", 3), 19},
    {"other control byte", "bell\a", 20},
    {"delete byte", "del\x7f", 21},
    {"invalid utf-8", "\xff\xfe", 22},
    {"truncated utf-8", "\xe6\x97", 23},
    {"valid utf-8", "h\xc3\xa9ros \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x92\x89", 24},
    {"byte order mark", "\xEF\xBB\xBF", 25},
    {"most negative", "Min", INT_MIN},
    {"most positive", "Max", INT_MAX},
    {"zero value", "Zero", 0},
};

TEST(PreferenceStoreFormat, TrickyKeysSurviveAFileRoundTrip) {
    TempDir dir;
    Entries expected;
    {
        FilePreferenceStore writer(dir.file());
        // There is no file yet, so this starts the writer empty.
        writer.load();
        for (const auto& row : kTrickyKeys) {
            writer.setInt(row.key, row.value);
            expected[row.key] = row.value;
        }
        writer.flush();
        // Stops here if the flush failed, since everything after it would only report consequences
        // of that.
        ASSERT_FALSE(writer.hasUnsavedChanges());
    }

    // One line per key, whatever the key holds.
    const auto text = readFile(dir.file());
    ASSERT_TRUE(text);
    // The extra line is the header: 28 rows give 29 newlines. A newline written raw from inside a
    // key such as "line\nbreak" would raise the count.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), static_cast<std::ptrdiff_t>(kTrickyKeys.size() + 1));

    LogCapture log;
    FilePreferenceStore reader(dir.file());
    ASSERT_EQ(reader.load(), Outcome::Loaded) << *text;
    // Loading an intact file must log nothing, neither as error nor as information.
    EXPECT_EQ(log.lineCount(), 0u);
    for (const auto& row : kTrickyKeys) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(reader.hasKey(row.key));
        EXPECT_EQ(reader.getInt(row.key), row.value);
    }
    // The row checks cannot notice surplus entries; comparing the whole map does.
    EXPECT_EQ(reader.entries(), expected);
}

TEST(PreferenceStoreFormat, FileIsSortedReadableTextAndBackupMatches) {
    TempDir dir;
    FilePreferenceStore store(dir.file());
    store.load();
    store.setInt("UnlockedLevels", 1);
    store.setInt("Level", 1);
    store.setInt("a=b", -20);
    // Shows that sorting uses the key before escaping. '#' (0x23) comes before 'L' (0x4C), so this
    // line is first; sorted by its escaped text it would start with a backslash (0x5C) and land
    // between "UnlockedLevels" and "a=b".
    store.setInt("#x", 3);
    store.flush();

    // Byte order, and the escapes keep '#' and '=' inside keys.
    const std::string sorted = kHeader + "\\#x=3\nLevel=1\nUnlockedLevels=1\na\\=b=-20\n";
    EXPECT_EQ(readFile(dir.file()), sorted);
    EXPECT_EQ(readFile(withSuffix(dir.file(), ".bak")), sorted);
    // Both temporary names must be gone after a successful flush, the one for the file and the one
    // for its copy.
    EXPECT_FALSE(fs::exists(withSuffix(dir.file(), ".tmp")));
    EXPECT_FALSE(fs::exists(withSuffix(dir.file(), ".bak.tmp")));
}

// One hand-written file text and the entries it must give.
struct AcceptedRow {
    const char* name;
    std::string text;
    Entries expected;
};

TEST(PreferenceStoreFormat, AcceptsWhatAPersonMightWrite) {
    // The separator is the first '=' without a backslash before it. In k\==1 the first '=' belongs
    // to the key and the second splits, giving "k=" with the value 1. A '#' starts a comment at
    // the beginning of a line but is an ordinary byte inside a key, so "# two=3" is skipped while
    // "a#b=1" is an entry. Hex escapes take either letter case: \x3d\x3D is the key "==".
    const std::vector<AcceptedRow> rows = {
        {"header only", kHeader, {}},
        {"no header", "Level=2\n", {{"Level", 2}}},
        {"comments and blank lines", "# one\n\nLevel=2\n   \n\t\n# two=3\n", {{"Level", 2}}},
        {"windows line ends", "# c\r\nLevel=2\r\nUnlockedLevels=3\r\n", {{"Level", 2}, {"UnlockedLevels", 3}}},
        {"byte order mark", "\xEF\xBB\xBF# c\nLevel=2\n", {{"Level", 2}}},
        {"range limits", "Max=2147483647\nMin=-2147483648\n", {{"Max", INT_MAX}, {"Min", INT_MIN}}},
        {"leading zeros", "Level=007\n", {{"Level", 7}}},
        {"unsorted", "b=1\na=2\n", {{"a", 2}, {"b", 1}}},
        {"lower-case hex escape", "\\x3d\\x3D=1\n", {{"==", 1}}},
        {"escaped hash not first", "a\\#b=1\n", {{"a#b", 1}}},
        {"hash inside a key", "a#b=1\n", {{"a#b", 1}}},
        {"value after the first raw equals", "k\\==1\n", {{"k=", 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir.file(), row.text);
        LogCapture log;
        FilePreferenceStore store(dir.file());
        EXPECT_EQ(store.load(), Outcome::Loaded);
        EXPECT_EQ(store.entries(), row.expected);
        EXPECT_EQ(log.lineCount(), 0u);
        // Text in another order or style than the store writes does not count as a change, so
        // loading alone gives a later flush nothing to do.
        EXPECT_FALSE(store.hasUnsavedChanges());
    }
}

// ---------------------------------------------------------------------------

struct UnreadableRow {
    const char* name;
    std::string text;
    const char* reason;  // part of the diagnostic that says why
};

TEST(PreferenceStoreRecovery, EveryKindOfBadFileIsKeptAsideAndTheCopyUsed) {
    const std::vector<UnreadableRow> rows = {
        {"zero bytes", "", "empty"},
        {"line without equals", kHeader + "Level=1\nGarbage\n", "line 3: expected key=value"},
        {"no value", "Level=\n", "line 1"},
        {"value not a number", "Level=one\n", "line 1"},
        {"space before value", "Level= 1\n", "line 1"},
        {"space after value", "Level=1 \n", "line 1"},
        {"plus sign", "Level=+1\n", "line 1"},
        {"hex value", "Level=0x10\n", "line 1"},
        {"above range", "Level=2147483648\n", "line 1: value out of 32-bit range"},
        {"below range", "Level=-2147483649\n", "line 1: value out of 32-bit range"},
        {"far above range", "Level=99999999999999999999999\n", "out of 32-bit range"},
        {"duplicate key", "Level=1\nUnlockedLevels=1\nLevel=2\n", "line 3: duplicate key"},
        {"duplicate through an escape", "a\\=b=1\na\\x3Db=2\n", "line 2: duplicate key"},
        {"unknown escape", "a\\q=1\n", "line 1"},
        {"short hex escape", "a\\x4=1\n", "line 1"},
        {"backslash at the end", "Level\\\n", "line 1"},
        {"nul byte", std::string("Level=1\nLe\0vel=2\n", 17), "line 2"},
        {"control byte", "Level=1\x01\n", "line 1"},
        {"lone carriage return", "Level=1\rUnlockedLevels=2\n", "line 1"},
        {"invalid utf-8", "Lev\xff" "el=1\n", "line 1"},
        {"overlong utf-8", "\xc0\xaf=1\n", "line 1"},
        {"utf-8 surrogate", "\xed\xa0\x80=1\n", "line 1"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "line 1"},
        {"truncated mid-line", kHeader + "Level=1\nUnlockedLev", "line 3"},
        {"truncated after a digit", kHeader + "Level=1\nUnlockedLevels=1", "line 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir.file(), row.text);
        // With a good copy beside every bad file, the expected outcome is the same in all rows and
        // only the reason differs.
        writeFile(withSuffix(dir.file(), ".bak"), kGoodCopy);

        LogCapture log;
        FilePreferenceStore store(dir.file());
        EXPECT_EQ(store.load(), Outcome::RecoveredFromBackup);
        EXPECT_EQ(store.entries(), kGoodCopyEntries);
        // An ASSERT, because front() below needs a line to exist. Exactly one line must carry the
        // whole story: which file, why, where it was kept and what was used instead.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.infos.size(), 0u);
        const std::string& line = log.errors.front();
        EXPECT_NE(line.find(dir.file().string() + " is unreadable"), std::string::npos) << line;
        EXPECT_NE(line.find(row.reason), std::string::npos) << line;
        EXPECT_NE(line.find(store.asidePath().string()), std::string::npos) << line;
        EXPECT_NE(line.find("last good copy"), std::string::npos) << line;
        // Byte for byte, including NULs and carriage returns, so that the user can still repair
        // the file by hand.
        EXPECT_EQ(readFile(store.asidePath()), row.text);
    }
}

// One combination of files on disk before a load, with what must be there afterwards. In the
// optional fields nullopt means that the file does not exist.
struct RecoveryRow {
    const char* name;
    std::optional<std::string> main;
    std::optional<std::string> backup;
    std::optional<std::string> earlierAside;  // a .bad left from an earlier recovery
    Outcome outcome;
    Entries expected;
    std::size_t errorLines;
    std::optional<std::string> asideAfter;
};

TEST(PreferenceStoreRecovery, ChoosesBetweenFileCopyAndNothing) {
    const std::string damaged = kHeader + "Level=9\nthis is not an entry\n";
    const std::string otherGood = kHeader + "Level=2\n";
    // Whether anything is reported depends on what is left on disk. No file and no copy is a first
    // start and stays silent. No file beside a copy, even a damaged one, means that a store
    // existed once, so it costs one error line. A damaged copy beside a good file is not reported.
    const std::vector<RecoveryRow> rows = {
        {"damaged with a good copy", damaged, kGoodCopy, std::nullopt, Outcome::RecoveredFromBackup,
         kGoodCopyEntries, 1, damaged},
        {"damaged without a copy", damaged, std::nullopt, std::nullopt, Outcome::StartedEmpty, {}, 1, damaged},
        {"damaged with a damaged copy", damaged, "x\n", std::nullopt, Outcome::StartedEmpty, {}, 1, damaged},
        {"missing: a fresh install", std::nullopt, std::nullopt, std::nullopt, Outcome::Fresh, {}, 0,
         std::nullopt},
        {"missing next to a good copy", std::nullopt, kGoodCopy, std::nullopt, Outcome::RecoveredFromBackup,
         kGoodCopyEntries, 1, std::nullopt},
        {"missing next to a damaged copy", std::nullopt, "x\n", std::nullopt, Outcome::StartedEmpty, {}, 1,
         std::nullopt},
        {"good file wins over its copy", otherGood, kGoodCopy, std::nullopt, Outcome::Loaded, {{"Level", 2}}, 0,
         std::nullopt},
        {"good file with a damaged copy", otherGood, "x\n", std::nullopt, Outcome::Loaded, {{"Level", 2}}, 0,
         std::nullopt},
        {"older aside file is replaced", damaged, kGoodCopy, std::string("old\n"), Outcome::RecoveredFromBackup,
         kGoodCopyEntries, 1, damaged},
        {"older aside file stays when nothing is wrong", otherGood, kGoodCopy, std::string("old\n"),
         Outcome::Loaded, {{"Level", 2}}, 0, std::string("old\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        // Built before the files are written, because its paths name where they go; the contents
        // are picked up by load(), not by the constructor.
        FilePreferenceStore store(dir.file());
        if (row.main) writeFile(dir.file(), *row.main);
        if (row.backup) writeFile(store.backupPath(), *row.backup);
        if (row.earlierAside) writeFile(store.asidePath(), *row.earlierAside);

        LogCapture log;
        EXPECT_EQ(store.load(), row.outcome);
        // For StartedEmpty this is an empty map: nothing from the damaged file is kept, not even
        // its valid line Level=9.
        EXPECT_EQ(store.entries(), row.expected);
        EXPECT_EQ(log.errors.size(), row.errorLines);
        EXPECT_EQ(log.infos.size(), 0u);
        // Covers three cases: the damaged text set aside, no aside file created, and an older one
        // left untouched when the load found nothing wrong.
        EXPECT_EQ(readFile(store.asidePath()), row.asideAfter);
        // The copy is the last good state; reading must never consume it.
        EXPECT_EQ(readFile(store.backupPath()), row.backup);
    }
}

TEST(PreferenceStoreRecovery, RecoveredValuesAreWrittenBackByTheNextFlush) {
    TempDir dir;
    writeFile(dir.file(), "broken\n");
    writeFile(withSuffix(dir.file(), ".bak"), kGoodCopy);
    {
        LogCapture log;
        FilePreferenceStore store(dir.file());
        ASSERT_EQ(store.load(), Outcome::RecoveredFromBackup);
        // The recovered values exist in memory and in the copy but not in the main file, so the
        // store counts as changed. Without that, the flush below would write nothing, as no setInt
        // comes before it.
        EXPECT_TRUE(store.hasUnsavedChanges());
        store.flush();
        EXPECT_FALSE(store.hasUnsavedChanges());
        // Still the single line from the load; the repairing flush adds no error.
        EXPECT_EQ(log.errors.size(), 1u);
    }
    // A second capture, so that the recovery message above does not count against the clean load.
    LogCapture log;
    FilePreferenceStore again(dir.file());
    EXPECT_EQ(again.load(), Outcome::Loaded);
    EXPECT_EQ(again.entries(), kGoodCopyEntries);
    EXPECT_EQ(log.lineCount(), 0u);
}

// Two loads in a row without a flush between them must both succeed, so recovery may not use up
// the copy.
TEST(PreferenceStoreRecovery, RecoveryInterruptedBeforeItsFlushRecoversAgain) {
    TempDir dir;
    writeFile(dir.file(), "broken\n");
    writeFile(withSuffix(dir.file(), ".bak"), kGoodCopy);
    LogCapture log;
    {
        FilePreferenceStore store(dir.file());
        ASSERT_EQ(store.load(), Outcome::RecoveredFromBackup);
        // Dies here: no flush.
    }
    FilePreferenceStore next(dir.file());
    EXPECT_EQ(next.load(), Outcome::RecoveredFromBackup);
    EXPECT_EQ(next.entries(), kGoodCopyEntries);
    // The second recovery must not replace the original damaged bytes with anything else, or the
    // evidence would be lost after one more start.
    EXPECT_EQ(readFile(next.asidePath()), "broken\n");
}

// ---------------------------------------------------------------------------

struct FlushRow {
    const char* name;
    std::function<void(FilePreferenceStore&)> change;
    bool writes;
};

// Deleting the file behind the store's back shows whether a flush wrote.
TEST(PreferenceStoreFlush, WritesOnlyWhenSomethingChanged) {
    // Being changed is a matter of calls that altered an entry, not of a comparison with the file:
    // setting 5 and then 4 again still writes. Storing 0 under a new key is a change as well,
    // since a missing key and a stored 0 differ.
    const std::vector<FlushRow> rows = {
        {"nothing", [](FilePreferenceStore&) {}, false},
        {"same value again", [](FilePreferenceStore& s) { s.setInt("Level", 4); }, false},
        {"deleting a missing key", [](FilePreferenceStore& s) { s.deleteKey("Nope"); }, false},
        {"reading", [](FilePreferenceStore& s) { (void)s.getInt("Level"); (void)s.hasKey("Nope"); }, false},
        {"reloading a clean file", [](FilePreferenceStore& s) { s.load(); }, false},
        {"new value", [](FilePreferenceStore& s) { s.setInt("Level", 5); }, true},
        {"new key", [](FilePreferenceStore& s) { s.setInt("skipTimeline", 0); }, true},
        {"deleting a key", [](FilePreferenceStore& s) { s.deleteKey("Level"); }, true},
        {"changed and changed back", [](FilePreferenceStore& s) { s.setInt("Level", 5); s.setInt("Level", 4); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir.file(), kGoodCopy);
        FilePreferenceStore store(dir.file());
        ASSERT_EQ(store.load(), Outcome::Loaded);
        store.flush();  // clean after a load: must not write either
        // The setup creates no copy, so a copy appearing at any point proves that a flush wrote.
        ASSERT_FALSE(fs::exists(store.backupPath()));

        row.change(store);
        // Removed after the change and not before it, because the reloading row needs the file to
        // be there.
        fs::remove(dir.file());
        store.flush();
        EXPECT_EQ(fs::exists(dir.file()), row.writes);
        EXPECT_EQ(fs::exists(store.backupPath()), row.writes);
        // Holds in both cases: either nothing was pending or the flush has just written it.
        EXPECT_FALSE(store.hasUnsavedChanges());
    }
}

TEST(PreferenceStoreFlush, CreatesMissingDirectoriesOnFirstFlushOnly) {
    TempDir dir;
    const fs::path file = dir.path() / "data" / "surgeon" / "preferences.txt";
    FilePreferenceStore store(file);
    EXPECT_EQ(store.load(), Outcome::Fresh);
    // Loading must not leave directories behind for a player who never saves anything.
    EXPECT_FALSE(fs::exists(file.parent_path()));
    store.flush();  // nothing written yet: still nothing to create
    EXPECT_FALSE(fs::exists(file.parent_path()));

    store.setInt("Level", 1);
    store.flush();
    // Reads with a second store, so the value has to come from the disk and not from the first
    // store's memory.
    FilePreferenceStore reader(file);
    EXPECT_EQ(reader.load(), Outcome::Loaded);
    EXPECT_EQ(reader.getInt("Level"), 1);
}

// ---------------------------------------------------------------------------

struct WriteFailureRow {
    const char* name;
    fs::path file;  // inside the test's directory
    bool fileExists;
    // Puts an obstacle where the store must write; returns it, for removal.
    std::function<fs::path(const fs::path& file)> obstruct;
    // True when the failure comes after the main file was already replaced, so the new values are
    // in it and only the copy is behind.
    bool fileIsNewAfterFailure;
};

// Tests may run as root, which ignores permission bits, so the obstacles are
// directories and files standing where the store needs to write.
TEST(PreferenceStoreWriteFailure, KeepsValuesAndTheOldFileAndRetries) {
    // A directory at the temporary name cannot be opened for writing, not even by root. The entry
    // inside it keeps it from being cleared away as an empty directory.
    const auto occupy = [](const fs::path& where) {
        fs::create_directories(where / "occupied");
        return where;
    };
    // The second row puts a plain file where the directory "sub" would have to be, so the store
    // has neither a file nor a copy there before or after the failed flush.
    const std::vector<WriteFailureRow> rows = {
        {"temporary file cannot be created", "preferences.txt", true,
         [&](const fs::path& file) { return occupy(withSuffix(file, ".tmp")); }, false},
        {"directory cannot be created", fs::path("sub") / "preferences.txt", false,
         [](const fs::path& file) {
             writeFile(file.parent_path(), "a file, not a directory\n");
             return file.parent_path();
         },
         false},
        {"last good copy cannot be written", "preferences.txt", true,
         [&](const fs::path& file) { return occupy(withSuffix(file, ".bak.tmp")); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path file = dir.path() / row.file;
        if (row.fileExists) {
            writeFile(file, kGoodCopy);
            writeFile(withSuffix(file, ".bak"), kGoodCopy);
        }
        const fs::path blocker = row.obstruct(file);
        // Taken after the obstacle is in place and before the store exists, so any difference
        // found later is the store's doing. Both are nullopt in the row without a file.
        const auto fileBefore = readFile(file);
        const auto backupBefore = readFile(withSuffix(file, ".bak"));

        LogCapture log;
        FilePreferenceStore store(file);
        store.load();
        store.setInt("Level", 10);
        store.flush();

        // One line for load and flush together; the ASSERT also protects the index below.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(file.string()), std::string::npos) << log.errors[0];
        // Stays true even in the row where the main file was written: a flush counts as done only
        // once the copy has been written too.
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(store.getInt("Level"), 10);
        // The last good copy keeps its old content in all three rows.
        EXPECT_EQ(readFile(withSuffix(file, ".bak")), backupBefore);
        if (row.fileIsNewAfterFailure) {
            EXPECT_EQ(readFile(file), kHeader + "Level=10\nUnlockedLevels=5\n");
        } else {
            EXPECT_EQ(readFile(file), fileBefore);
        }

        // The retry below comes without a new setInt, so it works only if the failed flush left
        // the change pending.
        fs::remove_all(blocker);
        store.flush();
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_FALSE(store.hasUnsavedChanges());
        FilePreferenceStore reader(file);
        EXPECT_EQ(reader.load(), Outcome::Loaded);
        EXPECT_EQ(reader.entries(), store.entries());
        // After a complete flush the file and its copy are identical.
        EXPECT_EQ(readFile(withSuffix(file, ".bak")), readFile(file));
    }
}

// A disk that stays full (or a store that cannot be written) fails every
// flush alike: the log hears of it once, and again only after a flush worked.
TEST(PreferenceStoreWriteFailure, AFullDiskIsOneLineARunOfFlushesAndKeepsWhatWasSaved) {
    using engine::files::Step;
    struct Row {
        Step step;
        int nth;  // which call of the step fails first: the store's own file, or its copy
        const char* level;  // what the file holds once the disk is full; nullptr: the old store
    };
    // From its second write on, the first flush's own file landed and its copy did not.
    const Row rows[] = {
        {Step::Open, 1, nullptr}, {Step::Write, 1, nullptr}, {Step::Sync, 1, nullptr},
        {Step::Rename, 1, nullptr}, {Step::Write, 2, "10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(engine::files::stepName(row.step)) + " " + std::to_string(row.nth));
        TempDir dir;
        writeFile(dir.file(), kGoodCopy);
        writeFile(withSuffix(dir.file(), ".bak"), kGoodCopy);
        LogCapture log;
        FilePreferenceStore store(dir.file());
        store.load();
        // Armed after the load, so the failures hit the flushes below. With Write and 2, the first
        // flush writes its main file with Level=10, its copy fails, and all later writes fail too;
        // the file stays at 10 while memory goes on to 109.
        engine::files::failStep(row.step, row.nth);
        for (int i = 0; i < 100; ++i) {
            store.setInt("Level", 10 + i);
            store.flush();
        }
        // The injected failure is not tied to one store, so it has to be lifted before the next
        // flush that is meant to work.
        engine::files::clearFailures();
        EXPECT_EQ(log.errors.size(), 1u) << "a run of failed flushes is one line";
        EXPECT_TRUE(store.hasUnsavedChanges());
        // The last of 100 rounds sets 10 + 99; failed flushes must not roll memory back.
        EXPECT_EQ(store.getInt("Level"), 109);
        EXPECT_EQ(readFile(withSuffix(dir.file(), ".bak")), kGoodCopy);
        if (row.level) {
            EXPECT_EQ(readFile(dir.file()), kHeader + "Level=" + row.level + "\nUnlockedLevels=5\n");
        } else {
            EXPECT_EQ(readFile(dir.file()), kGoodCopy);
        }
        // A flush that fails while the process lives on cleans up its temporary file, unlike one
        // whose process is killed.
        EXPECT_FALSE(fs::exists(withSuffix(dir.file(), ".tmp")));

        store.flush();  // room again
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(readFile(dir.file()), kHeader + "Level=109\nUnlockedLevels=5\n");
        EXPECT_EQ(log.errors.size(), 1u);
        engine::files::failStep(row.step, row.nth);
        // Differs from the saved 109, so there is something to write and the flushes really run
        // into the failure. Two of them fail, but the count rises only from 1 to 2.
        store.setInt("Level", 4);
        store.flush();
        store.flush();
        engine::files::clearFailures();
        EXPECT_EQ(log.errors.size(), 2u) << "a new run of failures is said again";
    }
}

// ---------------------------------------------------------------------------

TEST(PreferenceStoreCrash, StaleTemporaryFilesFromAKilledWriteAreIgnored) {
    TempDir dir;
    writeFile(dir.file(), kGoodCopy);
    writeFile(withSuffix(dir.file(), ".bak"), kGoodCopy);
    // Cut off in the middle of a key, as a killed write would leave it. Level=99 would show up
    // below if the temporary file were ever read.
    writeFile(withSuffix(dir.file(), ".tmp"), kHeader + "Level=99\nUnlock");
    writeFile(withSuffix(dir.file(), ".bak.tmp"), kHeader);

    LogCapture log;
    FilePreferenceStore store(dir.file());
    EXPECT_EQ(store.load(), Outcome::Loaded);
    EXPECT_EQ(store.entries(), kGoodCopyEntries);
    EXPECT_EQ(log.lineCount(), 0u);

    store.setInt("Level", 6);
    // The leftovers stand at the very names this flush uses, so it must overwrite them rather than
    // fail because they exist.
    store.flush();
    EXPECT_FALSE(fs::exists(withSuffix(dir.file(), ".tmp")));
    EXPECT_FALSE(fs::exists(withSuffix(dir.file(), ".bak.tmp")));
    FilePreferenceStore reader(dir.file());
    EXPECT_EQ(reader.load(), Outcome::Loaded);
    EXPECT_EQ(reader.getInt("Level"), 6);
}

constexpr int kKillKeys = 200;

// Index 7 gives "Progress/Chapter7/Stitches". The test that cuts a write short uses the same keys
// to build its large store.
std::string killKey(int index) { return "Progress/Chapter" + std::to_string(index) + "/Stitches"; }

// Runs in the forked child: every flush writes one generation number into
// every key, so any mixture of two flushes would show as unequal values.
[[noreturn]] void flushForever(const fs::path& file, int reportFd) {
    FilePreferenceStore store(file);
    // On the first pass there is no file, so the child starts from an empty store.
    store.load();
    for (int generation = 1;; ++generation) {
        for (int k = 0; k < kKillKeys; ++k) store.setInt(killKey(k), generation);
        store.setInt("Generation", generation);
        store.setInt("Negated", -generation);
        // Reported before the flush, so reading N proves that flushes up to N-1 returned. An int
        // is far below the size a pipe writes in one piece, so the reader gets whole numbers. Once
        // the test process is gone no read end is left, and the write fails or raises SIGPIPE
        // instead of letting the child run on for ever.
        if (::write(reportFd, &generation, sizeof generation) != static_cast<ssize_t>(sizeof generation)) {
            ::_exit(3);
        }
        store.flush();
    }
}

// The child says through a pipe that it is starting flush N; only then is it
// killed, so the test waits on an event, not on time, and flushes 1..N-1 are
// known to have finished.
TEST(PreferenceStoreCrash, SigkillWhileFlushingLeavesAWholeConsistentStore) {
    // Each round stops the child somewhere else in a flush: between writes,
    // syncs and renames, of the file or of its copy.
    for (int round = 0; round < 30; ++round) {
        // Runs from 2 to 8, so at least one flush is complete before the kill and a store must
        // exist: round 0 gives 2, round 6 gives 8 and round 7 starts again at 2.
        const int killAfter = 2 + round % 7;
        SCOPED_TRACE("killed after the start of flush " + std::to_string(killAfter));
        TempDir dir;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // flushForever does not return, so the child cannot fall through into the rest of the test
        // or run the destructor that would delete the shared directory.
        if (child == 0) {
            ::close(fds[0]);
            flushForever(dir.file(), fds[1]);
        }
        ::close(fds[1]);
        int reported = 0;
        // The parent has closed its own write end, so if the child dies early read() returns 0 and
        // the assertion fails; with that end open it would wait for ever. EINTR is only an
        // interrupted wait and is tried again.
        while (reported < killAfter) {
            int value = 0;
            const ssize_t n = ::read(fds[0], &value, sizeof value);
            if (n < 0 && errno == EINTR) continue;
            ASSERT_EQ(n, static_cast<ssize_t>(sizeof value)) << "the child stopped reporting";
            reported = value;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be dead before its files are inspected, or the checks below would race
        // with a flush still running.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exit status " << status;

        LogCapture log;
        FilePreferenceStore store(dir.file());
        ASSERT_EQ(store.load(), Outcome::Loaded);
        EXPECT_EQ(log.lineCount(), 0u);
        const int generation = store.getInt("Generation");
        // Not an equality: between the report and the kill the child may finish this flush and
        // start others.
        EXPECT_GE(generation, killAfter - 1);
        EXPECT_EQ(store.getInt("Negated"), -generation);
        // The 200 progress keys plus "Generation" and "Negated".
        EXPECT_EQ(store.entries().size(), static_cast<std::size_t>(kKillKeys + 2));
        for (int k = 0; k < kKillKeys; ++k) ASSERT_EQ(store.getInt(killKey(k)), generation) << killKey(k);

        // The copy is written after the file, so it is the same flush or the one before.
        FilePreferenceStore copy(store.backupPath());
        const Outcome copyOutcome = copy.load();
        EXPECT_TRUE(copyOutcome == Outcome::Loaded || (generation == 1 && copyOutcome == Outcome::Fresh));
        const int copyGeneration = copy.getInt("Generation");
        // A kill during flush 5, after the file was replaced but before its copy was, leaves 5 in
        // the file and 4 in the copy.
        EXPECT_TRUE(copyGeneration == generation || copyGeneration == generation - 1) << copyGeneration;
        for (int k = 0; k < kKillKeys && copyOutcome == Outcome::Loaded; ++k) {
            ASSERT_EQ(copy.getInt(killKey(k)), copyGeneration);
        }
    }
}

// A value written by the old scene's disable hook (the intro, left by
// another route, marks itself seen) is on disk as soon as the next scene has
// arrived: the child is killed right then, before any exit flush.
TEST(PreferenceStoreCrash, TeardownWritesOfTheOldSceneAreOnDiskWhenTheNextOneArrives) {
    TempDir dir;
    // The controller finds its director through the "#d" reference to the first object's id. The
    // second scene has no such components, so what it finds stored must come from the first one.
    writeFile(dir.path() / "Intro.jsonc", R"({ "objects": [
        { "id": "d", "name": "Director", "components": { "TimelinePlayer": {} } },
        { "id": "c", "name": "Intro", "components": { "TimelineController": { "director": "#d" } } } ] })");
    writeFile(dir.path() / "Elsewhere.jsonc", R"({ "objects": [ { "id": "e", "name": "Menu" } ] })");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child works without gtest assertions and tells the parent what went wrong through its
    // exit code: 3 if the intro did not load, 4 if the key was set too early, 5 if the scene
    // change or the write did not happen.
    if (child == 0) {
        engine::setLogSink([](bool, std::string_view) {});
        engine::registerTypes(&registerGameBehaviours);
        FilePreferenceStore store(dir.file());
        store.load();
        engine::Engine e;
        e.setPreferences(&store);
        e.addSceneDirectory(dir.path());
        if (!e.loadSceneNow(dir.path() / "Intro.jsonc")) ::_exit(3);
        e.frame(1.f / 60);
        // Rules out that merely starting the intro sets the key, which would make the check after
        // the scene change meaningless.
        if (store.getInt("skipTimeline") != 0) ::_exit(4);
        // The change of scene is carried out by the frame that follows. No flush is called here,
        // so the value can reach the disk only through the engine's own handling of the change.
        Scenes::load("Elsewhere");
        e.frame(1.f / 60);
        if (Scenes::activeName() != "Elsewhere" || store.getInt("skipTimeline") != 1) ::_exit(5);
        ::kill(::getpid(), SIGKILL);
        ::_exit(6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGKILL runs no destructors, so neither the store nor the engine gets a chance to save on
    // the way out.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : status);
    LogCapture log;
    FilePreferenceStore store(dir.file());
    ASSERT_EQ(store.load(), Outcome::Loaded);
    EXPECT_EQ(store.getInt("skipTimeline"), 1);
}

struct CutRow {
    const char* name;
    // Turns the full size of the new file into the byte at which the write must stop.
    std::function<rlim_t(rlim_t newSize)> limit;
};

// A file size limit makes the kernel kill the child (SIGXFSZ) at an exact
// byte of its write, which a kill from outside cannot aim at.
TEST(PreferenceStoreCrash, DeathPartWayThroughTheWriteKeepsTheOldStore) {
    // Used for both the measuring store and the child's store, so the measured size is the size
    // the child would write.
    const auto writeNewStore = [](FilePreferenceStore& store) {
        for (int k = 0; k < kKillKeys; ++k) store.setInt(killKey(k), 2);
        store.setInt("Generation", 2);
    };
    rlim_t newSize = 0;
    {
        TempDir sizing;
        FilePreferenceStore store(sizing.file());
        store.setInt("Level", 3);  // kept from the old store
        writeNewStore(store);
        store.flush();
        // All limits derive from this size. It matches the child's file because the child also
        // keeps Level=3 from the old store and replaces Generation=1 with 2.
        newSize = static_cast<rlim_t>(fs::file_size(sizing.file()));
    }
    // Each limit is below the full size, so the write is certain to run into it. One byte short
    // leaves out just the final newline.
    const std::vector<CutRow> rows = {
        {"before the first byte", [](rlim_t) { return rlim_t{0}; }},
        {"after one byte", [](rlim_t) { return rlim_t{1}; }},
        {"in the middle", [](rlim_t size) { return size / 2; }},
        {"one byte short", [](rlim_t size) { return size - 1; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        {
            FilePreferenceStore old(dir.file());
            old.setInt("Generation", 1);
            old.setInt("Level", 3);
            old.flush();
        }
        const auto oldText = readFile(dir.file());
        const rlim_t limit = row.limit(newSize);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FilePreferenceStore store(dir.file());
            store.load();
            writeNewStore(store);
            // The default action of SIGXFSZ also dumps core, so core files are turned off for the
            // child.
            const rlimit noCore{0, 0};
            const rlimit fileSize{limit, limit};
            // Set after the fork, so the limits bind the child alone, and just before the flush,
            // so nothing earlier can run into them.
            if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(3);
            // Expected not to return. If it does, the exit with 0 that follows fails the parent's
            // check for SIGXFSZ.
            store.flush();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "child exit status " << status;
        // The child really died inside the write, not before or after it.
        ASSERT_EQ(fs::file_size(withSuffix(dir.file(), ".tmp")), limit);

        EXPECT_EQ(readFile(dir.file()), oldText);
        LogCapture log;
        FilePreferenceStore store(dir.file());
        // The cut temporary file beside it must be neither used nor reported.
        EXPECT_EQ(store.load(), Outcome::Loaded);
        EXPECT_EQ(store.entries(), (Entries{{"Generation", 1}, {"Level", 3}}));
        EXPECT_EQ(log.lineCount(), 0u);
    }
}

// ---------------------------------------------------------------------------

TEST(PreferenceStorePath, ALinkedStoreUpdatesTheFileTheLinkLeadsTo) {
    struct Row {
        const char* name;
        bool relative;
        std::string before;  // what the linked file holds; empty: it does not exist yet
    };
    const std::vector<Row> rows = {
        {"absolute link to a good store", false, kGoodCopy},
        {"relative link to a good store", true, kGoodCopy},
        {"link to a store not written yet", true, ""},
        {"link to a damaged store", false, "Level=oops\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        fs::create_directories(dir.path() / "saves");
        const fs::path real = dir.path() / "saves" / "real.txt";
        if (!row.before.empty()) writeFile(real, row.before);
        // A relative target is resolved from the directory that holds the link, so
        // "saves/real.txt" leads to the same file as the absolute path.
        fs::create_symlink(row.relative ? fs::path("saves") / "real.txt" : real, dir.file());

        LogCapture log;
        FilePreferenceStore store(dir.file());
        store.load();
        store.setInt("Level", 9);
        store.flush();
        EXPECT_FALSE(store.hasUnsavedChanges());
        // Renaming a temporary file onto the link's own path would replace the link with a plain
        // file and leave real.txt outdated.
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir.file()))) << "the link is still a link";
        const auto written = readFile(real);
        ASSERT_TRUE(written);
        // Searches for the one line because the rest differs: the rows with a good store keep
        // UnlockedLevels=5, the others hold nothing but Level.
        EXPECT_NE(written->find("Level=9\n"), std::string::npos) << *written;
        // The temporary file belongs beside the real file, where the final rename stays within one
        // directory.
        EXPECT_FALSE(fs::exists(withSuffix(real, ".tmp")));
        if (row.before == "Level=oops\n") {
            EXPECT_EQ(readFile(withSuffix(real, ".bad")), row.before) << "the damaged bytes are kept beside the file";
        }
        FilePreferenceStore reader(dir.file());
        EXPECT_EQ(reader.load(), Outcome::Loaded);
        EXPECT_EQ(reader.getInt("Level"), 9);
    }
}

TEST(PreferenceStorePath, ADirectoryAtThePathIsRefusedAndLeftAsItIs) {
    for (bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "with a last good copy" : "without a copy");
        TempDir dir;
        // Creates a directory with the name the store expects for its file.
        fs::create_directories(dir.file());
        writeFile(dir.file() / "inside.txt", "someone's file\n");
        if (withCopy) writeFile(withSuffix(dir.file(), ".bak"), kGoodCopy);

        LogCapture log;
        FilePreferenceStore store(dir.file());
        // A directory is treated like an unreadable file when choosing the values, but unlike a
        // damaged file it is not moved aside.
        EXPECT_EQ(store.load(), withCopy ? Outcome::RecoveredFromBackup : Outcome::StartedEmpty);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(dir.file().string() + " is a directory"), std::string::npos) << log.errors[0];
        EXPECT_EQ(store.getInt("Level"), withCopy ? 4 : 0);
        store.setInt("Level", 7);
        store.flush();
        // The load has already reported the directory, so an ordinary flush that cannot write
        // stays quiet.
        EXPECT_EQ(log.errors.size(), 1u) << "refused once, not at every flush";
        // The final flush speaks up even after the earlier report, because now the values really
        // are lost.
        store.flushAtExit();
        ASSERT_EQ(log.errors.size(), 2u);
        EXPECT_NE(log.errors[1].find("the progress of this session could not be saved"), std::string::npos);
        EXPECT_NE(log.errors[1].find(dir.file().string()), std::string::npos);

        EXPECT_TRUE(fs::is_directory(dir.file()));
        EXPECT_EQ(readFile(dir.file() / "inside.txt"), "someone's file\n");
        EXPECT_FALSE(fs::exists(store.asidePath())) << "never renamed";
        // Level=7 must not reach the copy either: with the main file refused, the copy keeps its
        // old content.
        EXPECT_EQ(readFile(withSuffix(dir.file(), ".bak")), withCopy ? std::optional<std::string>(kGoodCopy)
                                                                     : std::nullopt);
    }
}

// A flush at exit has no later flush to retry it, and says so plainly.
TEST(PreferenceStoreWriteFailure, AtExitSaysTheSessionsProgressIsLostAndWhere) {
    struct Row {
        const char* name;
        // Whether the final flush is called directly or has to come from the engine's shutdown.
        bool throughEngine;
    };
    for (const Row& row : {Row{"the store itself", false}, Row{"the engine shutting down", true}}) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir.file(), kGoodCopy);
        fs::create_directories(withSuffix(dir.file(), ".tmp") / "occupied");  // the write cannot start
        LogCapture log;
        FilePreferenceStore store(dir.file());
        store.load();
        store.setInt("Level", 11);
        if (row.throughEngine) {
            engine::Engine e;
            e.setPreferences(&store);
            // Must end in the same message as flushAtExit, so a shutdown that used an ordinary
            // flush would fail the checks below.
            e.shutdown();
            e.setPreferences(nullptr);
        } else {
            store.flushAtExit();
        }
        ASSERT_EQ(log.errors.size(), 1u);
        const std::string& line = log.errors[0];
        EXPECT_NE(line.find("the progress of this session could not be saved"), std::string::npos) << line;
        EXPECT_NE(line.find(dir.file().string()), std::string::npos) << line;
        // The message must not promise a retry, since no later flush will come.
        EXPECT_EQ(line.find("next flush"), std::string::npos) << line;
        EXPECT_EQ(readFile(dir.file()), kGoodCopy) << "what was saved before stays whole";
    }
}

// ---------------------------------------------------------------------------

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // Copied into a string, because setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // A variable that was unset before is unset again rather than left as an empty string.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Keeps the pointer, not a copy, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

struct DefaultPathRow {
    const char* name;
    // nullopt leaves the variable unset, while "" sets it to an empty value; both must lead to the
    // same fallback.
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    fs::path expected;
};

TEST(PreferenceStoreDefaultPath, FollowsTheDataHomeRules) {
    // As in the XDG base directory rules, an unset, empty or relative data home falls back to
    // .local/share under the home directory.
    const std::vector<DefaultPathRow> rows = {
        {"data home set", "/data/home", "/home/player", "/data/home/surgeon/preferences.txt"},
        {"data home unset", std::nullopt, "/home/player", "/home/player/.local/share/surgeon/preferences.txt"},
        {"data home empty", "", "/home/player", "/home/player/.local/share/surgeon/preferences.txt"},
        {"data home relative is ignored", "relative/dir", "/home/player",
         "/home/player/.local/share/surgeon/preferences.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both guards live for one row, so each row starts again from the real environment.
        ScopedEnv dataHome("XDG_DATA_HOME", row.dataHome);
        ScopedEnv home("HOME", row.home);
        EXPECT_EQ(FilePreferenceStore::defaultPath(), row.expected);
    }
}

}  // namespace
