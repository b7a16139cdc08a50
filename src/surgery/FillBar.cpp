// The step-by-step progress bars of the syringe, the saw and generic tasks.
#include "surgery/FillBar.h"

#include <string>

#include "platform/Log.h"
#include "player/AssignEventsScript.h"
#include "surgery/LevelObjects.h"

namespace {

// A binder that names no bar is reported with the binder's own object, which
// the bar's fault line alone would not show.
assignEventsScript& checked(assignEventsScript& binder) {
    if (!binder.mainScript)
        throw SceneFault{SceneFault::Kind::Missing, nullptr,
                         "the assignEventsScript on \"" + binder.object().path() + "\" has no mainScript"};
    return binder;
}

assignEventsScript& binderOn(SceneObject& o) {
    Ref<assignEventsScript> binder = o.getComponent<assignEventsScript>();
    if (!binder) throw SceneFault{SceneFault::Kind::Missing, nullptr, "\"" + o.path() + "\" has no assignEventsScript"};
    return checked(*binder);
}

// A fault met while looking under a per-level parent is told with that
// parent's field, which the object paths alone do not show.
template <class Lookup>
decltype(auto) under(const void* field, Lookup lookup) {
    try {
        return lookup();
    } catch (SceneFault& fault) {
        if (!fault.where) fault.where = field;
        throw;
    }
}

// Re-binds the binder's bar to the binder's events, then fires the bar.
void runFollowUp(assignEventsScript& binder) {
    binder.assignNewEvents();
    binder.playEvents();
}

}  // namespace

void FillBar::start() {
    thisImage = getComponent<Image>();
    ActiveChildEvent = 0;
}

// A fill call can come from a scene event before this bar's first frame (an
// activity that starts the task as it is switched on); the image is taken then.
Image& FillBar::image() {
    if (!thisImage) thisImage = getComponent<Image>();
    return *thisImage;
}

template <class Complete, class WhileFilling>
void FillBar::step(float increment, Complete complete, WhileFilling whileFilling) {
    Image& bar = image();
    if (bar.fillAmount() >= 1) {
        if (isBarFilled) {
            // Full from a completion that was cut short: empty, fire nothing.
            bar.setFillAmount(0);
            isBarFilled = false;
            return;
        }
        isBarFilled = true;
        // A fault inside leaves the bar full and flagged, like an early end.
        if (!complete()) return;
    }
    if (isBarFilled) {
        bar.setFillAmount(0);
        isBarFilled = false;
        return;
    }
    bar.setFillAmount(bar.fillAmount() + increment);
    whileFilling();
}

void FillBar::FilBar(float range) {
    step(range, [this] { return completeSyringe(); }, [] {});
}

bool FillBar::completeSyringe() {
    Log::info("FillBarComplete");
    const int level = surgery::storedLevelIndex();
    SceneObject& levelEvents =
        under(&parentForSyringEvents, [&]() -> SceneObject& { return surgery::childAt(parentForSyringEvents, level); });
    Ref<assignEventsScript> binder = levelEvents.getComponent<assignEventsScript>();
    if (!binder) {
        Log::info("NUll");
        return false;
    }
    runFollowUp(under(&parentForSyringEvents, [&]() -> assignEventsScript& { return checked(*binder); }));
    return true;
}

void FillBar::FillBarForSaw(float range) {
    step(range, [this] { return completeSaw(); }, [this] {
        // Started while sawing and left running: the level's events decide
        // when the saw falls silent.
        if (!sawAudioSource->isPlaying()) sawAudioSource->play();
        if (!SawparticleSystem->isPlaying()) SawparticleSystem->play();
    });
}

// The first saw completion runs the level object's own events, each later one
// those of its next child in turn.
bool FillBar::completeSaw() {
    const int level = surgery::storedLevelIndex();
    SceneObject& levelEvents =
        under(&parentForSawEvents, [&]() -> SceneObject& { return surgery::childAt(parentForSawEvents, level); });
    assignEventsScript& levelBinder =
        under(&parentForSawEvents, [&]() -> assignEventsScript& { return binderOn(levelEvents); });
    levelBinder.assignNewEvents();
    if (ActiveChildEvent == 0) {
        levelBinder.playEvents();
    } else if (ActiveChildEvent > 0) {
        runFollowUp(under(&parentForSawEvents, [&]() -> assignEventsScript& {
            return binderOn(surgery::childAt(levelEvents, ActiveChildEvent - 1));
        }));
    }
    ++ActiveChildEvent;
    return true;
}

void FillBar::FillerBarIncrement(Ref<SceneObject> currentEvent) {
    step(
        kFillerIncrement,
        [&currentEvent] {
            runFollowUp(binderOn(*currentEvent));
            return true;
        },
        [] {});
}

void FillBar::reflect(Reflect<FillBar>& r) {
    r.field("thisImage", &FillBar::thisImage)
        .field("parentForSyringEvents", &FillBar::parentForSyringEvents)
        .field("parentForSawEvents", &FillBar::parentForSawEvents)
        .field("Range", &FillBar::Range)
        .field("isBarFilled", &FillBar::isBarFilled)
        .field("AcitiveIndex", &FillBar::AcitiveIndex)
        .field("ActiveChildEvent", &FillBar::ActiveChildEvent)
        .field("particleSystem", &FillBar::particleSystem)
        .field("SawparticleSystem", &FillBar::SawparticleSystem)
        .field("BarFilled", &FillBar::BarFilled)
        .field("sawAudioSource", &FillBar::sawAudioSource);
    r.op("FilBar", &FillBar::FilBar)
        .op("FillBarForSaw", &FillBar::FillBarForSaw)
        .op("FillerBarIncrement", &FillBar::FillerBarIncrement)
        .op("ResetBarFilled", &FillBar::ResetBarFilled)
        .op("setActiveIndex", &FillBar::setActiveIndex);
}
