// Registration of the face and eye animation behaviours, called from the
// game's one list of types.
#pragma once

class TypeRegistry;

void registerFaceBehaviours(TypeRegistry& r);
