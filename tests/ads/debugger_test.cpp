// The mediation debugger of the house-ad network: one panel, kept over later
// scenes and refreshed on every opening, that lists what each format is
// doing, its last failure included.
#include "AdScene.h"

namespace {

class Debugger : public AdScene {
protected:
    int panels() {
        int n = 0;
        for (SceneObject* o : e.objects())
            if (o->name() == "MediationDebuggerPanel" && !o->destroyQueued()) ++n;
        return n;
    }
    std::string row(const char* name) {
        SceneObject* p = object("MediationDebuggerPanel").findChild(name);
        return p ? std::string(p->getComponent<Text>()->text()) : "no row " + std::string(name);
    }
};

TEST_F(Debugger, OnePanelFollowsTheFormatsAcrossOpeningsAndSceneLoads) {
    setting("adsFailures", "interstitial 1 NETWORK_TIMEOUT");
    scene(R"("AppOpenAdUnitId_Android": "")");
    ASSERT_TRUE(runUntil([&] { return seen("Interstitial failed to load with error code: NETWORK_TIMEOUT"); }));
    ads().ShowMediationDebugger();
    ASSERT_EQ(panels(), 1);
    EXPECT_TRUE(object("MediationDebuggerPanel").activeInHierarchy());
    EXPECT_EQ(row("Sdk"), "sdk initialised");
    EXPECT_EQ(row("Interstitial"), "interstitial not loaded, last load failed NETWORK_TIMEOUT");
    EXPECT_TRUE(seen("ads debugger: interstitial not loaded, last load failed NETWORK_TIMEOUT"));
    EXPECT_EQ(row("Banner"), "banner ready, shown");
    EXPECT_EQ(row("MRec"), "mrec ready, hidden");
    EXPECT_EQ(row("AppOpen"), "app-open unused");

    // Closed, then a later scene: the next opening shows the same panel again, up to date.
    ASSERT_TRUE(object("MediationDebuggerPanel").findChild("Close")->getComponent<Button>()->click());
    EXPECT_FALSE(object("MediationDebuggerPanel").activeInHierarchy());
    ASSERT_TRUE(load(R"({ "name": "Next", "objects": [] })"));
    ASSERT_TRUE(runUntil([&] { return seen("Interstitial loaded"); }));
    ads().ToggleBannerVisibility();
    ads().ShowMediationDebugger();
    EXPECT_EQ(panels(), 1) << "the panel is made once";
    EXPECT_TRUE(object("MediationDebuggerPanel").activeInHierarchy());
    EXPECT_EQ(row("Interstitial"), "interstitial ready");
    EXPECT_EQ(row("Banner"), "banner ready, hidden");
}

}  // namespace
