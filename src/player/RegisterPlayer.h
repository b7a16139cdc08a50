// Registration of the player-side behaviours (subtitles, button and trigger
// wiring, object utilities), called from the game's one list of types.
#pragma once

class TypeRegistry;

void registerPlayerBehaviours(TypeRegistry& r);
