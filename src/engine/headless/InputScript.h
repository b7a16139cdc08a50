// The headless runner's input file: what the player does, by frame number.
//
//   # a comment; blank lines are ignored
//   FRAME press PATH                 press the UI button on the object (name or path A/B/C)
//   FRAME call PATH TYPE OP [ARG]    call an operation on a behaviour, as a scene event would
//   FRAME axis NAME VALUE            set a named axis ("Horizontal", "Mouse X", ...)
//   FRAME button NAME down|up        hold or release a named button ("Fire1", "Jump")
//   FRAME pointer X Y                move the pointer, pixels from the bottom-left
//   FRAME pointer-down BUTTON        hold pointer button 0, 1 or 2
//   FRAME pointer-up BUTTON
//   FRAME key-down KEY               hold a key ("Space", "W", "Escape", ...)
//   FRAME key-up KEY
//   FRAME network on|off             make the network reachable or not
//   FRAME app pause|resume           pause or resume the application
//   FRAME quit                       end the run after this frame
//
// FRAME counts from 1; a line acts just before that frame runs. An argument
// of a call is written as in scene data: true/false, a number, "a string" or
// a bare word, or #PATH for an object.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct InputCommand {
    enum class Kind { Press, Call, Axis, Button, Pointer, PointerDown, PointerUp, KeyDown, KeyUp, Network, App, Quit };
    std::uint64_t frame = 0;
    Kind kind = Kind::Quit;
    int line = 0;
    std::string path, type, op, arg;
    bool hasArg = false;
    float x = 0, y = 0;
    int number = 0;
    bool on = false;
};

// Parses the whole script; on a bad line, returns false with "FILE:LINE: why".
bool parseInputScript(const std::string& text, const std::string& fileName, std::vector<InputCommand>& out,
                      std::string& error);

class Engine;
// Applies the commands of `frame` to the engine (before the frame runs).
void applyInput(Engine& engine, const std::vector<InputCommand>& commands, std::uint64_t frame, std::size_t& cursor);

}  // namespace engine
