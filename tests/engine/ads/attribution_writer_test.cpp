// The attribution writer's failures: a folder that cannot be written fails
// every record alike, and the log hears of it once per run of failures, not
// once per record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ads/HouseAds.h"

namespace {

namespace fs = std::filesystem;

TEST(AttributionWriter, SaysOncePerRunOfFailedWrites) {
    const fs::path dir = fs::path(::testing::TempDir()) / "attribution-writer";
    struct Case {
        const char* writes;  // one letter a record: 'x' cannot be written, 'o' can
        std::size_t said;    // failure lines
    } cases[] = {
        {"xxxx", 1}, {"oxxo", 1}, {"xoxox", 3}, {"xxooxx", 2}, {"oooo", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string good = (dir / "attribution.jsonl").string();
        // No state folder: the record has no file; a folder in the file's place fails the same way.
        const std::string bad = (dir / "taken").string();
        fs::create_directories(bad);
        std::vector<std::string> said;
        {
            engine::AttributionWriter writer;
            for (const char* w = c.writes; *w; ++w) {
                writer.append(*w == 'o' ? good : (w - c.writes) % 2 ? bad : std::string(), "{}");
                writer.flush();  // in order, one at a time, as the frames see them
                for (std::string& f : writer.takeFailures()) said.push_back(std::move(f));
            }
        }
        EXPECT_EQ(said.size(), c.said);
        for (const std::string& line : said) EXPECT_NE(line.find("attribution: cannot append"), std::string::npos) << line;
        std::ifstream in(good);
        std::size_t written = 0;
        for (std::string line; std::getline(in, line);) ++written;
        EXPECT_EQ(written, static_cast<std::size_t>(std::count(c.writes, c.writes + std::strlen(c.writes), 'o')))
            << "records that could be written are";
    }
    fs::remove_all(dir);
}

}  // namespace
