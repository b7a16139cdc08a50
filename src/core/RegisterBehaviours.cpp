// The list of the game's behaviour types: scene files name them by these names.
#include "core/RegisterBehaviours.h"

#include "ads/RegisterAds.h"
#include "core/ActivityManager.h"
#include "core/Grades.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Timer.h"
#include "core/UIManager.h"
#include "player/RegisterPlayer.h"
#include "popups/RegisterPopups.h"
#include "scenes/RegisterScenes.h"
#include "services/RegisterServices.h"
#include "surgery/RegisterSurgery.h"
#include "surgery/RegisterFace.h"

// Adds the core types directly, then passes the same registry to the registration function of each
// other area, so one call fills a single table. The string is the name a scene file has to use:
// changing one here means changing the scene files that contain it.
void registerGameBehaviours(TypeRegistry& r) {
    r.add<GameManager>("GameManager");
    r.add<SaveManager>("SaveManager");
    r.add<Activity>("Activity");
    r.add<ActivityManager>("ActivityManager");
    r.add<LevelResult>("LevelResult");
    r.add<UIManager>("UIManager");
    r.add<Timer>("Timer");
    registerPlayerBehaviours(r);
    registerSurgeryBehaviours(r);
    registerFaceBehaviours(r);
    registerSceneBehaviours(r);
    registerPopupBehaviours(r);
    registerServiceBehaviours(r);
    registerAdBehaviours(r);
}
