#include "platform/Cursor.h"

#include "platform/Input.h"

bool Cursor::isCaptured() {
    Ref<Cursor> c = World::findFirst<Cursor>();
    return c && c->isActiveAndEnabled() && c->captured_;
}

void Cursor::update() {
    // The way out of a captured pointer must not depend on the scene's data.
    if (Input::getKeyDown(KeyCode::Escape) || TouchInput::getKeyDown(KeyCode::Escape)) captured_ = false;
}

void Cursor::reflect(Reflect<Cursor>& r) {
    r.field("captured", &Cursor::captured_);
    r.op("SetCaptured", &Cursor::SetCaptured);
}
