// The surgery behaviour types under the names scene files use.
#include "surgery/RegisterSurgery.h"

#include "surgery/FillBar.h"

void registerSurgeryBehaviours(TypeRegistry& r) {
    r.add<FillBar>("FillBar");
}
