// The tests play the shipped scenes in process, from the build folder: the
// templates and level files those scenes name are read from the source
// tree's content root. A test that needs another root sets it and puts this
// one back.
#include "engine/ContentRoot.h"

namespace {
const bool kSourceContent = [] {
    engine::content::setRoot(SURGEON_SOURCE_DIR "/content");
    return true;
}();
}  // namespace
