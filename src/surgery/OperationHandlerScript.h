// The controller of the cutting operations: one organ at a time, it shows the
// organ's cut markers one by one, lets the organ's tool follow the pointer and
// counts the cuts the scissors report. The last cut fires the follow-up
// object chosen by the stage starter, fades the vignette out and clears the
// operation. Every operation is started from scene events.
#pragma once

#include <string>

#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Reflect.h"

// Organ numbers: they index `organType` and `MovingTools`.
enum class OrgarName : int {
    Mouth = 0,
    Eye = 1,
    lung = 2,
    largeIntastine = 3,
    smallIntastine = 4,
    heartWalls = 5,
    pancreas = 6,
};

class OperationHandlerScript : public Behaviour {
public:
    // One organ's cut markers, in the order they are shown.
    struct Data {
        List<Ref<SceneObject>> organSprites;
        static void reflect(Reflect<Data>& r);
    };
    static constexpr int kOrganCount = 7;
    static constexpr float kMarkerDelay = 1.0f;

    OrgarName organName = OrgarName::Mouth;               // recorded only
    List<Data> organType;                                 // one entry per organ number
    List<Ref<SceneObject>> MovingTools;                   // the tool per organ number
    List<Ref<SceneObject>> afterCuttingDelayEventObject;  // by event index, each with a DelayTriggerEvent
    Ref<SceneObject> currentMovingTool;
    Ref<Camera> mainCamera;
    Vec3 mousePosition{};
    bool useTool = false;
    SceneEvent ObjectiveFinishEvenst;  // for the scene data; never fired here
    List<std::string> audioClips;      // [0] a marker appears, [1] every organ event
    Ref<AudioSource> audioSource;
    int curentCollider = -1;  // the marker shown or about to be shown
    int currentTool = 0;      // not used
    int currentOrgan = 0;     // recorded only
    bool isEyeCuttingStart = false;
    bool isLungCuttig = false;
    bool isLargeIntastine = false;
    bool isPancreas = false;
    bool isSamllIntastine = false;
    bool isHeartWalls = false;
    bool isMask = false;
    int currentEventIndex = 0;

    // Stage starters: each sets its own stage flag, clears the other six and
    // chooses the follow-up object fired on completion.
    void MaskCutting(int eventIndex) { stage(OrgarName::Mouth, eventIndex); }
    void CuttingStart(int eventIndex) { stage(OrgarName::Eye, eventIndex); }
    void LungCuttingStart(int eventIndex) { stage(OrgarName::lung, eventIndex); }
    void LargeIntastineCuttingStart(int eventIndex) { stage(OrgarName::largeIntastine, eventIndex); }
    void smallIntastineCuttingStart(int eventIndex) { stage(OrgarName::smallIntastine, eventIndex); }
    void HeartWallsCutting(int eventIndex) { stage(OrgarName::heartWalls, eventIndex); }
    void PancreasCutting(int eventIndex) { stage(OrgarName::pancreas, eventIndex); }

    void SetOrganType(int typeIndex);
    void SelectTool(int toolNumber);
    void useThisTool(bool state, int organIndex);
    // Scene events pass one argument: the organ is the one last started.
    void useThisToolOnCurrentOrgan(bool state) { useThisTool(state, currentOrgan); }
    void OrganEvents(int organIndex);
    void CuttingReset();
    void CurrentUsedToolNo(int toolNo) {}

    // The stage flag of organ `organ` (0 to 6).
    bool& stageFlag(OrgarName organ);

    static void reflect(Reflect<OperationHandlerScript>& r);

protected:
    void onEnable() override;
    void start() override;
    void update() override;

private:
    void stage(OrgarName organ, int eventIndex);
    void MoveTool();
    void complete();
    int markerCount(int organ);
    Task OpenNextSprite(int colliderCurrent, float delaytTime, int currentorganNo);
};
