// Writing the runner's input-file language (docs/runner.md): words quoted
// when the reader would otherwise split or misread them, numbers in a form
// that reads back to the very same value, object paths the reader finds the
// object by, and whole command lines. What the reader parses, these write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class SceneObject;

namespace engine {
struct InputCommand;
}

namespace engine::record {

// `text` as one word: bare when the reader takes it back as it is, else in
// double quotes with \" \\ and \n.
void appendWord(std::string& line, std::string_view text);
// `text` in double quotes, whatever it holds (a label's text).
void appendQuoted(std::string& line, std::string_view text);
// The shortest decimal form that reads back to exactly `v` (finite only).
void appendNumber(std::string& line, float v);
void appendNumber(std::string& line, std::int64_t v);

// A path the reader finds `o` by, active or not: its name alone when that
// finds it, else its path of names from its root. False when neither does
// (an earlier object of the same name, a name holding a '/').
bool objectPath(const SceneObject& o, std::string& out);

// The line of an input file that does what `c` does, at its frame.
std::string commandLine(const InputCommand& c);

}  // namespace engine::record
