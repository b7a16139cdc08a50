// The installation's client id: drawn once, kept in the state folder, never
// written to the log.
#include <fstream>

#include "platform/Identity.h"
#include "platform/Log.h"
#include "services/ServicesTest.h"

namespace {

class ClientId : public ServicesTest {
protected:
    ClientId() { engine::setClientIdOverride(""); }
    std::string kept() {
        std::ifstream in(state / "client-id");
        std::string line;
        std::getline(in, line);
        return line;
    }
};

TEST_F(ClientId, IsDrawnOnceAndKeptForLaterRuns) {
    const std::string first = Identity::clientId();
    EXPECT_TRUE(engine::isClientId(first)) << first;
    EXPECT_EQ(kept(), first);
    engine::setClientIdOverride("");  // as a later run reads it
    EXPECT_EQ(Identity::clientId(), first);
    Log::info("cid=" + first);
    EXPECT_EQ(infos.back(), "cid=***");
}

TEST_F(ClientId, AFileThatHoldsNoClientIdIsReplacedByAFreshOne) {
    std::filesystem::create_directories(state);
    std::ofstream(state / "client-id") << "my-machine-name\n";
    const std::string id = Identity::clientId();
    EXPECT_TRUE(engine::isClientId(id)) << id;
    EXPECT_EQ(kept(), id);
}

TEST_F(ClientId, TwoInstallationsDrawDifferentIds) {
    const std::string first = Identity::clientId();
    std::filesystem::remove(state / "client-id");
    engine::setClientIdOverride("");
    EXPECT_NE(Identity::clientId(), first);
}

}  // namespace
