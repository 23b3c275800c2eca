// Which Host headers and tokens the studio accepts.
#include <gtest/gtest.h>

#include <set>

#include "studio/access_guard.h"
#include "studio/listen_address.h"

namespace plix::studio {
namespace {

// A case gives the address the studio listens on, the Host header received and whether it must
// pass.
struct HostCase {
    const char *listen;
    const char *host;
    bool allowed;
};

class HostHeader : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostHeader, IsAcceptedOnlyWhenItNamesTheListenAddress) {
    const HostCase &c = GetParam();
    // Every guard here uses port 8630, so a Host passes only with ":8630".
    EXPECT_EQ(AccessGuard(c.listen, 8630, "t").hostAllowed(c.host), c.allowed) << c.listen << " / " << c.host;
}

// The cases below expect the following. The port must match exactly as written, so 08630, a second
// port and a missing port all fail. A loopback listen address also passes "localhost" in any case.
// IPv6 needs its brackets. A wildcard address passes any valid numeric address but no name, even
// inside brackets.
INSTANTIATE_TEST_SUITE_P(Cases, HostHeader, ::testing::Values(
    HostCase{"127.0.0.1", "127.0.0.1:8630", true},
    HostCase{"127.0.0.1", "localhost:8630", true},
    HostCase{"127.0.0.1", "LOCALHOST:8630", true},
    HostCase{"127.0.0.1", "127.0.0.1:8631", false},     // another port
    HostCase{"127.0.0.1", "127.0.0.1", false},          // no port
    HostCase{"127.0.0.1", "", false},                   // no Host header at all
    HostCase{"127.0.0.1", "evil.example:8630", false},  // a name rebound to this machine
    HostCase{"127.0.0.1", "127.0.0.2:8630", false},
    HostCase{"127.0.0.1", "127.0.0.1:8630:8630", false},
    HostCase{"127.0.0.1", "127.0.0.1:08630", false},
    HostCase{"::1", "[::1]:8630", true},
    HostCase{"::1", "localhost:8630", true},
    HostCase{"::1", "::1:8630", false},                 // IPv6 without brackets
    HostCase{"::1", "[::1:8630", false},
    HostCase{"192.168.1.5", "192.168.1.5:8630", true},
    HostCase{"192.168.1.5", "localhost:8630", false},   // not a loopback listen address
    HostCase{"0.0.0.0", "192.168.1.5:8630", true},      // every address: any numeric one
    HostCase{"0.0.0.0", "127.0.0.1:8630", true},
    HostCase{"0.0.0.0", "evil.example:8630", false},
    HostCase{"0.0.0.0", "256.1.1.1:8630", false},
    HostCase{"0.0.0.0", "1.2.3:8630", false},
    HostCase{"::", "[fe80::1]:8630", true},
    HostCase{"::", "[evil.example]:8630", false}));

TEST(AccessToken, MatchesOnlyItselfWhole) {
    // The guard is given a 32-character token to compare against.
    const AccessGuard guard("127.0.0.1", 1, "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(guard.tokenMatches("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(guard.tokenMatches(""));
    // A token one character short, one with a single letter in another case, and one a character
    // too long all fail. The match is exact and case-sensitive over the whole length.
    EXPECT_FALSE(guard.tokenMatches("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(guard.tokenMatches("0123456789abcdef0123456789abcdeF"));
    EXPECT_FALSE(guard.tokenMatches("0123456789abcdef0123456789abcdef0"));
}

TEST(AccessToken, IsNewEachTimeAnd128BitsOfHex) {
    std::set<std::string> tokens;
    // Across 50 calls, every token is 32 lowercase hex digits, 128 bits, and no two are the same.
    for (int i = 0; i < 50; ++i) {
        const std::string token = newAccessToken();
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 50u);
}

// What the studio announces follows from the address a spelling resolves to.
TEST(ListenAddress, IsJudgedByWhatItResolvesTo) {
    struct Case {
        const char *given;
        const char *numeric;
        bool loopback, wildcard;
        const char *urlHost;
    };
    for (const Case &c : {Case{"0", "0.0.0.0", false, true, "127.0.0.1"},
                          Case{"0.0.0.0", "0.0.0.0", false, true, "127.0.0.1"},
                          Case{"::", "::", false, true, "[::1]"},
                          Case{"127.1", "127.0.0.1", true, false, "127.0.0.1"},
                          Case{"127.0.0.9", "127.0.0.9", true, false, "127.0.0.9"},
                          Case{"::1", "::1", true, false, "[::1]"},
                          Case{"::ffff:127.0.0.1", "::ffff:127.0.0.1", true, false, "[::ffff:127.0.0.1]"},
                          Case{"10.1.2.3", "10.1.2.3", false, false, "10.1.2.3"}}) {
        const ListenAddress address = resolveListenAddress(c.given);
        EXPECT_EQ(address.numeric, c.numeric) << c.given;
        EXPECT_EQ(address.loopback, c.loopback) << c.given;
        EXPECT_EQ(address.wildcard, c.wildcard) << c.given;
        EXPECT_EQ(address.urlHost(), c.urlHost) << c.given;
        EXPECT_FALSE(address.isName) << c.given;
    }
    // A name keeps isName and appears in the URL as given, while still counting as loopback.
    const ListenAddress local = resolveListenAddress("localhost");
    EXPECT_TRUE(local.isName);
    EXPECT_TRUE(local.loopback);
    EXPECT_EQ(local.urlHost(), "localhost");
    // The .invalid top-level domain is reserved and never resolves, so resolving it throws.
    EXPECT_THROW(resolveListenAddress("no-such-host.invalid"), std::runtime_error);
}

TEST(HostHeader, TheNameTheStudioWasGivenIsAcceptedBesideItsAddress) {
    // The fourth argument is a name that the Host may carry in place of the numeric address.
    const AccessGuard guard("10.1.2.3", 8630, "t", "studio.lan");
    EXPECT_TRUE(guard.hostAllowed("studio.lan:8630"));
    EXPECT_TRUE(guard.hostAllowed("10.1.2.3:8630"));
    EXPECT_FALSE(guard.hostAllowed("other.lan:8630"));
}

} // namespace
} // namespace plix::studio
