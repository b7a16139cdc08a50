/*
 * Makes the pop-up behaviour known to the type registry under its name.
 */
#include "popups/RegisterPopups.h"

#include "popups/PopUpMessage.h"

void registerPopupBehaviours(TypeRegistry& r) { r.add<PopUpMessage>("PopUpMessage"); }
