// The surgery behaviour types under the names scene files use.
#pragma once

#include "platform/Reflect.h"

void registerSurgeryBehaviours(TypeRegistry& r);
