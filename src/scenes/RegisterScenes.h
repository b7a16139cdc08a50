// The behaviours of the scene chain, menus and settings.
#pragma once

class TypeRegistry;
void registerSceneBehaviours(TypeRegistry& r);
