// The heart and liver controller: like the operation handler it shows cut
// markers one at a time and counts the scissors' cuts, but it knows two
// marker lists, moves the tool only while the primary button is held, and
// completes through the current level's own follow-up object. Once done it
// stays done: every further organ event fires the follow-up again.
#pragma once

#include <string>

#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Reflect.h"

enum class OrgarType : int { HeartT = 0, LiverT = 1 };

class SyrgicalMovingTools : public Behaviour {
public:
    static constexpr float kMarkerDelay = 1.0f;

    OrgarType orgarType = OrgarType::HeartT;
    List<Ref<SceneObject>> MovingTools;  // SetOrganType always takes the first
    Ref<SceneObject> currentMovingTool;
    Ref<Camera> mainCamera;
    List<Ref<SceneObject>> HeartSprites;
    List<Ref<SceneObject>> LiverSprites;
    Vec3 mousePosition{};
    bool useTool = false;
    SceneEvent ObjectiveFinishEvenst;  // for the scene data; never fired here
    List<std::string> audioClips;      // [0] a marker appears, [1] every organ event
    Ref<AudioSource> audioSource;
    int curentCollider = -1;

    void SetOrganType(int typeIndex);
    void SelectTool(int toolNumber);
    void useThisTool(bool state);
    void OrganEvents();
    void EnableHeartSprite(int index) {}

    // The marker list of the current type.
    List<Ref<SceneObject>>& markers() { return orgarType == OrgarType::LiverT ? LiverSprites : HeartSprites; }

    static void reflect(Reflect<SyrgicalMovingTools>& r);

protected:
    void onEnable() override;
    void start() override;
    void update() override;

private:
    void MoveTool();
    void complete();
    Task OpenNextSpriteHeart(int index, float delaytTime);
};
