/*
 * Resolves the address a user asks the studio to listen on into its numeric form and marks whether
 * it is loopback or wildcard. resolveListenAddress first tries a numeric-only lookup, treats a
 * failure as a host name and resolves that fully, then writes the first result back as numbers.
 * AddressList frees the getaddrinfo result on every way out, thrown errors included. urlHost later
 * turns these fields into a host a browser on this machine can open.
 */
#include "studio/listen_address.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace plix::studio {
namespace {

struct AddressList {
    addrinfo *first = nullptr;
    ~AddressList() {
        if (first != nullptr) freeaddrinfo(first);
    }
};

// SOCK_STREAM keeps getaddrinfo from listing each address once per socket type. Returns
// getaddrinfo's code, 0 on success.
int lookUp(const std::string &name, int flags, AddressList &list) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    return getaddrinfo(name.c_str(), nullptr, &hints, &list.first);
}

bool isLoopback(const sockaddr *address) {
    if (address->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
}

bool isWildcard(const sockaddr *address) {
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr == htonl(INADDR_ANY);
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr);
}

} // namespace

std::string ListenAddress::urlHost() const {
    if (wildcard) return numeric.find(':') != std::string::npos ? "[::1]" : "127.0.0.1";
    if (isName) return given;
    // IPv6 literals need brackets in a URL: "::1" becomes "[::1]".
    return numeric.find(':') != std::string::npos ? "[" + numeric + "]" : numeric;
}

ListenAddress resolveListenAddress(const std::string &given) {
    ListenAddress address;
    address.given = given;
    AddressList list;
    // With AI_NUMERICHOST, any text that is not a numeric address fails without asking a resolver,
    // so a nonzero result marks a name.
    address.isName = lookUp(given, AI_NUMERICHOST, list) != 0;
    if (address.isName) {
        const int result = lookUp(given, 0, list);
        if (result != 0 || list.first == nullptr)
            throw std::runtime_error("cannot listen on '" + given + "': " +
                                     (result != 0 ? gai_strerror(result) : "the name has no address"));
    }
    const addrinfo *first = list.first;
    char text[NI_MAXHOST] = {};
    if (getnameinfo(first->ai_addr, first->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        throw std::runtime_error("cannot listen on '" + given + "': its address cannot be written as numbers");
    address.numeric = text;
    address.loopback = isLoopback(first->ai_addr);
    address.wildcard = isWildcard(first->ai_addr);
    return address;
}

} // namespace plix::studio
