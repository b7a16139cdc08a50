// Shared test fixture: a fresh engine per test, the game's types registered,
// an in-memory preference store and a capture of the diagnostic log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/UI.h"

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        engine::registerTypes(&registerGameBehaviours);
        previousSink_ = engine::setLogSink([this](bool isError, std::string_view line) {
            (isError ? errors : infos).emplace_back(line);
            lines.push_back((isError ? "error: " : "") + std::string(line));
        });
        e.setPreferences(&prefs);
    }
    ~EngineTest() override {
        e.setPreferences(nullptr);
        engine::setLogSink(std::move(previousSink_));
    }

    static constexpr float kDt = 1.f / 60;
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool load(std::string_view text) {
        std::vector<std::string> errs;
        bool ok = e.loadSceneText(text, "test.jsonc", &errs);
        for (auto& s : errs) ADD_FAILURE() << s;
        return ok;
    }

    // The first live object of that name, active or not.
    SceneObject& object(std::string_view name) {
        for (SceneObject* o : e.objects())
            if (o->name() == name && !o->destroyQueued()) return *o;
        throw std::runtime_error("no object named " + std::string(name));
    }
    template <class T>
    T& component(std::string_view name) {
        return *object(name).getComponent<T>();
    }
    // Calls an operation the way a binding in the scene data does, so a fault
    // in it ends that step with a diagnostic line as it would in the game.
    void callBound(Behaviour& target, const char* op, Value arg = {}) {
        SceneEvent binding;
        binding.bindings().push_back({target.handle(), target.type()->op(op), std::move(arg), 0});
        binding.invoke();
    }

    std::vector<std::string> infos, errors, lines;
    engine::InMemoryPreferenceStore prefs;
    engine::Engine e;

private:
    engine::LogSink previousSink_;
};
