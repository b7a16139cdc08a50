/*
 * Adds the five advert behaviours to the registry, each under a string equal to its class name.
 */
#include "ads/RegisterAds.h"

#include "ads/AdMediationManager.h"
#include "ads/TimeBaseGameplayAds.h"

void registerAdBehaviours(TypeRegistry& r) {
    r.add<AdMediationManager>("AdMediationManager");
    r.add<TimeBaseGameplayAds>("TimeBaseGameplayAds");
    r.add<InHouseMrectMangment>("InHouseMrectMangment");
    r.add<MrectCaller>("MrectCaller");
    r.add<BigImageController>("BigImageController");
}
