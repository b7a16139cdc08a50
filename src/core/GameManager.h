// The game scene's point of access to its services: the level logic, the
// stored progress, the mission panels and the player; it starts the level one frame after
// the first frame, forwards advert requests so a failing advert never
// disturbs the game, and fades the operation vignette in and out.
#pragma once

#include "platform/Reflect.h"
#include "platform/UI.h"

class ActivityManager;
class SaveManager;
class UIManager;
class PlayerMovement;

class GameManager : public Behaviour {
public:
    float time = 0;
    int GameCurrentLevel = 0;
    Ref<SceneObject> Enviorment;
    bool isVignetOn = false;
    Ref<PostProcessVolume> PostVolume;

    // The game manager of the loaded scene, found on first use and cached; no
    // object in a scene without one.
    static Ref<GameManager> Instance();
    // The managers beside this one on the game manager object, cached.
    Ref<ActivityManager> ActInstance();
    Ref<SaveManager> SaveInstance();
    Ref<UIManager> UIInstance();
    // The player's walker, wherever it is in the scene; found on first use
    // and cached; no object in a scene without one.
    Ref<PlayerMovement> PlayerInstance();

    void showAds();
    void RewardAds();
    void VignetEffect(bool state) { isVignetOn = state; }

    static void reflect(Reflect<GameManager>& r);

protected:
    void onEnable() override;
    void start() override;
    void update() override;

private:
    Task InitAllManagers();

    // Class-wide; a slot whose object was destroyed with its scene counts as empty.
    static inline Ref<GameManager> _Instance;
    static inline Ref<ActivityManager> _ActInstance;
    static inline Ref<SaveManager> _SaveInstance;
    static inline Ref<UIManager> _UIInstance;
    static inline Ref<PlayerMovement> _PlayerInstance;
};
