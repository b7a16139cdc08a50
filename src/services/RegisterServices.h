// The analytics and notification behaviours, registered in one place.
#pragma once

class TypeRegistry;

void registerServiceBehaviours(TypeRegistry& r);
