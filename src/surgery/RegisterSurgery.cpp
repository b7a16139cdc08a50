// The surgery behaviour types under the names scene files use.
#include "surgery/RegisterSurgery.h"

#include "surgery/Chest.h"
#include "surgery/DragInstruments.h"
#include "surgery/FillBar.h"
#include "surgery/Hands.h"
#include "surgery/InjectionBaseHandler.h"
#include "surgery/InjectionFillerScript.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/Scissor.h"
#include "surgery/SyrgicalMovingTools.h"

// Ties each of thirteen surgery classes to a string key through one add call on the registry
// passed in; the key equals the class spelling, odd ones included, so renaming a class means
// keeping its old string here if existing scene data is still to find it.
void registerSurgeryBehaviours(TypeRegistry& r) {
    r.add<FillBar>("FillBar");
    r.add<InjectionFillerScript>("InjectionFillerScript");
    r.add<InjectionBaseHandler>("InjectionBaseHandler");
    r.add<DragInstrumentsScript>("DragInstrumentsScript");
    r.add<MouseFollownew>("MouseFollownew");
    r.add<OperationHandlerScript>("OperationHandlerScript");
    r.add<SyrgicalMovingTools>("SyrgicalMovingTools");
    r.add<HandAnimatorManager>("HandAnimatorManager");
    r.add<StateIK>("StateIK");
    r.add<ChestCaster>("ChestCaster");
    r.add<ChestOpenEvents>("ChestOpenEvents");
    r.add<NewScissor>("NewScissor");
    r.add<Scissor>("Scissor");
}
