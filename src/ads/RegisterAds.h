/*
 * Declares the single call that registers the advert behaviours.
 */
#pragma once

#include "platform/Reflect.h"

void registerAdBehaviours(TypeRegistry& r);
