// The fixture of the tests that run `surgeon --window`: a scratch folder of
// their own, skipped without a display (`./test` runs the suite under Xvfb).
#pragma once

#include "app/RunnerSupport.h"
#include "engine/desktop/Picture.h"

namespace desktop_test {

class WindowRunTest : public ScratchDir {
protected:
    void SetUp() override {
        if (!windowRunsPossible()) GTEST_SKIP() << "no display (the window tests run under xvfb-run)";
    }
};

}  // namespace desktop_test
