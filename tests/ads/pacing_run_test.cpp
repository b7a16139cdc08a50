// A fresh installation played through the menus and levels on the shipped
// settings (content/input/ads-pacing.txt): every full-screen advert shown,
// placed on the network's wall clock (the run's real time plus the file's
// `clock` steps), lies past the grace period and at least the interval after
// the one before; and there are such adverts, so the cap is no blanket ban.
#include <regex>
#include <sstream>

#include "app/RunnerSupport.h"

namespace {

using PacedRun = ScratchDir;

TEST_F(PacedRun, AFreshInstallSeesNoFullScreenAdvertInItsGraceNorTwoWithinTheInterval) {
    const std::filesystem::path input = kContent / "input" / "ads-pacing.txt";
    RunResult run = runSurgeon("--headless --log-frames --input " + input.string() + " --prefs " +
                               (dir / "p.txt").string() + " --state " + (dir / "state").string());
    ASSERT_EQ(run.status, 0) << run.out;

    // The file's clock steps, by the frame they act before.
    std::vector<std::pair<long, double>> steps;
    std::istringstream file(readAll(input));
    const std::regex clock(R"(^(\d+)\s+clock\s+\+(\d+)([smh]))");
    for (std::string line; std::getline(file, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, clock)) continue;
        const double unit = m[3] == "s" ? 1 : m[3] == "m" ? 60 : 3600;
        steps.emplace_back(std::stol(m[1]), std::stod(m[2]) * unit);
    }
    ASSERT_FALSE(steps.empty());
    // Seconds of the network's wall clock since the run began, as frame `f`
    // runs: in an input file only its clock steps move it.
    auto wall = [&](long f) {
        double t = 0;
        for (const auto& [at, seconds] : steps)
            if (at <= f) t += seconds;
        return t;
    };

    const std::regex shown(R"(\[frame (\d+)\] ads sdk: showing (interstitial|rewarded|app-open))");
    std::vector<long> frames;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), shown); it != std::sregex_iterator(); ++it)
        frames.push_back(std::stol((*it)[1]));
    ASSERT_GE(frames.size(), 2u) << run.out;
    // The shipped settings: 180 s of grace from the first run (the splash,
    // frame 4), 180 s between two.
    EXPECT_GE(wall(frames[0]) - wall(4), 180) << "frame " << frames[0];
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(wall(frames[i]) - wall(frames[i - 1]), 180) << "frames " << frames[i - 1] << " and " << frames[i];
    // Every request was made: the game's own panel stood in for the rest.
    EXPECT_NE(run.out.find("Ads: in-house panel"), std::string::npos);
}

}  // namespace
