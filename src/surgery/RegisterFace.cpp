// The face and eye animation behaviours under the names scene files use.
#include "surgery/RegisterFace.h"

#include "surgery/FaceBlend.h"

void registerFaceBehaviours(TypeRegistry& r) {
    r.add<EyeBallBlendScript>("EyeBallBlendScript");
    r.add<FaceBlendSHapHandeler>("FaceBlendSHapHandeler");
}
