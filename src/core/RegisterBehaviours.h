// Every game behaviour type, registered in one place.
#pragma once

class TypeRegistry;

void registerGameBehaviours(TypeRegistry& r);
