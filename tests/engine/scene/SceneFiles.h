// Scene files kept in memory for tests: the templates and level files a scene
// names, found as the content root would find them (the same refusals of
// absolute paths and of paths leaving the root). What is not kept in memory
// is read from `fallback` when one is given: a test edits one shipped level
// file and reads the rest as shipped.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ContentRoot.h"
#include "engine/scene/SceneFile.h"

namespace scenetest {

class Files {
public:
    explicit Files(std::filesystem::path fallback = {})
        : fallback_(std::move(fallback)),
          reader_{[](std::string_view written, std::string& shown, std::string& error) {
                      std::filesystem::path ignored;
                      if (!engine::content::resolve(written, ignored, error)) return false;
                      shown = std::filesystem::path(std::string(written)).lexically_normal().string();
                      return true;
                  },
                  [this](const std::string& shown, std::string& text, std::string& error) {
                      auto it = files_.find(shown);
                      if (it != files_.end()) {
                          text = it->second;
                          return true;
                      }
                      if (!fallback_.empty() && engine::readRegularFile(fallback_ / shown, text, error)) return true;
                      error = shown + ": cannot open";
                      return false;
                  }} {}
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    void put(const std::string& path, std::string text) { files_[path] = std::move(text); }
    const engine::ContentReader& reader() const { return reader_; }

    // The scene `text` with these files; nullptr when refused, with the faults in `errors`.
    engine::SceneFilePtr parse(std::string_view text, std::vector<std::string>& errors,
                               std::string_view name = "scene.jsonc") const {
        return engine::parseScene(text, name, errors, &reader_);
    }

private:
    std::filesystem::path fallback_;
    std::map<std::string, std::string> files_;
    engine::ContentReader reader_;
};

}  // namespace scenetest
