// The user's state folder: where the game keeps what it writes for itself
// apart from the preference store (the client id, the notification schedule,
// the attribution and analytics records). It is $XDG_STATE_HOME/surgeon, else
// ~/.local/state/surgeon; the runner's --state DIR puts it elsewhere (tests
// keep out of the real home that way). The folder is made on first use.
#pragma once

#include <string>

namespace StateFolder {

// The folder, without a trailing slash; empty when it cannot be made (one
// error line says so, once).
const std::string& path();

// `name` inside the folder; empty when the folder cannot be made.
std::string file(const std::string& name);

}  // namespace StateFolder
