// The surgery behaviour types under the names scene files use.
#include "surgery/RegisterSurgery.h"

#include "surgery/Chest.h"
#include "surgery/FillBar.h"
#include "surgery/Hands.h"
#include "surgery/InjectionBaseHandler.h"
#include "surgery/InjectionFillerScript.h"

void registerSurgeryBehaviours(TypeRegistry& r) {
    r.add<FillBar>("FillBar");
    r.add<InjectionFillerScript>("InjectionFillerScript");
    r.add<InjectionBaseHandler>("InjectionBaseHandler");
    r.add<HandAnimatorManager>("HandAnimatorManager");
    r.add<StateIK>("StateIK");
    r.add<ChestCaster>("ChestCaster");
    r.add<ChestOpenEvents>("ChestOpenEvents");
}
