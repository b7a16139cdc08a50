// Advert requests, counted until the mediation layer arrives.
#include "ads/AddsCalling.h"

namespace {
AddsCalling::Requests g_requests;
}

void AddsCalling::showAds() { ++g_requests.showAds; }
void AddsCalling::ShowReward() { ++g_requests.ShowReward; }
void AddsCalling::BannerState(bool) { ++g_requests.BannerState; }
void AddsCalling::MRectBanner(bool) { ++g_requests.MRectBanner; }
const AddsCalling::Requests& AddsCalling::requests() { return g_requests; }
void AddsCalling::resetRequests() { g_requests = {}; }
