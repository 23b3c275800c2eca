// The address the studio listens on, as the system reads it: "0" and
// "127.1" are numeric forms of 0.0.0.0 and 127.0.0.1, "localhost" a name of
// a loopback address. What the studio announces (its URL, whether other
// machines can reach it) follows from the address the name resolves to, never
// from the spelling.
#pragma once

#include <string>

namespace plix::studio {

struct ListenAddress {
    std::string given;    // as the user wrote it
    std::string numeric;  // the address it resolves to: "127.0.0.1", "::1", "0.0.0.0"
    bool isName = false;  // `given` is a host name, not a numeric address
    bool loopback = false; // only this machine can connect
    bool wildcard = false; // every address of this machine

    // The host part of a URL that a browser on this machine opens.
    std::string urlHost() const;
};

// Throws std::runtime_error naming the address when it does not resolve.
ListenAddress resolveListenAddress(const std::string &given);

} // namespace plix::studio
