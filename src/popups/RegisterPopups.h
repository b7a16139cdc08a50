// The behaviours of the pop-ups and store rating.
#pragma once

class TypeRegistry;
void registerPopupBehaviours(TypeRegistry& r);
