// Reading the game's JSON-lines records (analytics.jsonl, attribution.jsonl):
// one JSON object a line, each line ended by a line break. A writer killed
// (or a machine switched off) during an append can leave a last line cut
// off; the reader skips it rather than take half a record for a whole one.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine::files {

// The lines of `bytes` that end in a line break, without it, and what comes
// after the last line break (a cut-off line; empty in a whole file).
struct WholeLines {
    std::vector<std::string_view> lines;
    std::string_view cutOff;
};
WholeLines splitWholeLines(std::string_view bytes);

struct JsonLines {
    std::vector<nlohmann::json> records;  // every whole line that is one JSON object, in order
    bool cutOff = false;                  // a cut-off last line was skipped
    std::size_t badLines = 0;             // whole lines that are not one JSON object, skipped
    std::size_t firstBadLine = 0;         // the first of them, counting from 1
};
// The records of a file's bytes; says nothing.
JsonLines parseJsonLines(std::string_view bytes);

// The records of the file at `path`. A missing file has none and is no fault.
// What is skipped (a cut-off last line, lines that are not records, a file
// that cannot be read) is one error line naming the file.
std::vector<nlohmann::json> readJsonLines(const std::string& path);

}  // namespace engine::files
