// The store's in-app review flow: request a flow, then launch it with what the
// request gave. Both steps are asynchronous and end with an error code, which
// the game logs by name; the store never says whether the player rated.
//
// Nothing leaves the machine: the stand-in's outcome is chosen by the setting
// "reviewError" or the input file (`review error NAME`, `review ok`).
#pragma once

#include <memory>
#include <string>

namespace Review {

enum class Step { Request, Launch };

class Operation {
public:
    virtual ~Operation() = default;
    virtual bool isDone() const = 0;
    // "NoError" on success; otherwise the name of the error code.
    virtual const std::string& error() const = 0;
    bool failed() const { return isDone() && error() != "NoError"; }
};

// A fresh client of the review service for each run of the flow.
class Client {
public:
    virtual ~Client() = default;
    virtual std::shared_ptr<Operation> requestReviewFlow() = 0;
    // Launches with the information of a request that succeeded.
    virtual std::shared_ptr<Operation> launchReviewFlow(const Operation& request) = 0;
};

std::unique_ptr<Client> createClient();

}  // namespace Review
