// The platform's HTTP client: fire-and-forget GET requests with a completion
// notice. The transfer runs in the background; the game only ever asks, on the
// frame loop, whether a request has finished. The answer's status and body are
// not kept.
#pragma once

#include <memory>
#include <string_view>

namespace Http {

class Request {
public:
    virtual ~Request() = default;
    // True once the transfer has finished, well or not. A request that could
    // not be started (a refused address, too many in flight) is done at once.
    virtual bool isDone() const = 0;
};

// Starts a GET of `url`; never blocks. Only https is sent, and plain http to
// the loopback host; any other address is refused with one error line (the
// first time that host is seen). Dropping the returned request does not stop
// the transfer; it finishes on its own and calls nobody back.
std::shared_ptr<Request> get(std::string_view url);

}  // namespace Http
