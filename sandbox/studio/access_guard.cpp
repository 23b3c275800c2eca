/*
 * Decides whether a request fits the server. A Host header is split into name and port, the port
 * text must equal the listen port's decimal text, and the lowercased name must equal the listen
 * address or listen name, or be "localhost" for a loopback address, or be any numeric address when
 * the server listens on a wildcard address. Tokens are 32 hex digits taken from four draws of
 * std::random_device, and they are compared with an XOR that runs over every byte.
 */
#include "studio/access_guard.h"
#include "text/words.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <random>

namespace plix::studio {
namespace {

using text::lowered;

bool isLoopback(std::string_view address) {
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

bool isWildcard(std::string_view address) { return address == "0.0.0.0" || address == "::"; }

bool isNumericIpv4(std::string_view name) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        int value = -1;
        const auto result = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end-pointer check refuses parts such as "1x", and the empty check refuses "1..2" and
        // a trailing dot.
        if (part.empty() || part.size() > 3 || result.ec != std::errc() || result.ptr != part.data() + part.size() ||
            value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

// Only the bracketed form reaches here with colons, because splitHost refuses an unbracketed name
// that holds any colon.
bool isNumericIpv6(std::string_view name) {
    return !name.empty() && name.find(':') != std::string_view::npos &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

// "name:port" or "[v6]:port" into name and port text.
bool splitHost(std::string_view host, std::string_view &name, std::string_view &port) {
    // "[::1]:8080" gives name "::1" and port "8080"; a colon must follow ']' directly.
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close + 1 >= host.size() || host[close + 1] != ':') return false;
        name = host.substr(1, close - 1);
        port = host.substr(close + 2);
        return true;
    }
    const std::size_t colon = host.rfind(':');
    // Exactly one colon is allowed, so an unbracketed IPv6 host such as "::1:8080" is refused.
    if (colon == std::string_view::npos || host.find(':') != colon) return false;
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    return true;
}

} // namespace

std::string newAccessToken() {
    std::random_device source;
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        // Each 32-bit draw gives 8 digits, lowest nibble first.
        for (int i = 0; i < 8; ++i, bits >>= 4) token.push_back(digits[bits & 0xF]);
    }
    return token;
}

AccessGuard::AccessGuard(std::string listenAddress, int port, std::string token, std::string listenName)
    : address_(lowered(listenAddress)), name_(lowered(listenName)), port_(port), token_(std::move(token)) {}

bool AccessGuard::hostAllowed(std::string_view host) const {
    std::string_view name, port;
    // The port text must match exactly, so "localhost:08080" fails for port 8080, and so does a
    // host with no port.
    if (!splitHost(host, name, port) || port != std::to_string(port_)) return false;
    const std::string hostName = lowered(name);
    if (hostName == address_ || (!name_.empty() && hostName == name_)) return true;
    if (isLoopback(address_) && hostName == "localhost") return true;
    return isWildcard(address_) && (isNumericIpv4(hostName) || isNumericIpv6(hostName));
}

bool AccessGuard::tokenMatches(std::string_view token) const {
    // Texts of unequal length return at once. For equal lengths every byte is visited, and the
    // differences are ORed together.
    if (token.size() != token_.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(token[i] ^ token_[i]);
    return difference == 0;
}

} // namespace plix::studio
