// URLs split into the parts a request is made of, the same way on both systems.
#include "platform/url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One URL and the result expected for it. When ok is false the later fields are not compared;
// those rows fill them with false, 0 and empty strings.
struct UrlCase {
    const char* name;
    std::string url;
    bool ok;
    bool secure;
    std::string host;
    int port;
    std::string path;
};
// gtest finds this through the argument's namespace and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTest, Splits) {
    const UrlCase& c = GetParam();
    tavren::platform::UrlParts parts;
    ASSERT_EQ(tavren::platform::splitUrl(c.url, parts), c.ok);
    // After an expected refusal the test reads nothing from parts.
    if (!c.ok) return;
    EXPECT_EQ(parts.secure, c.secure);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.pathAndQuery, c.path);
}

// The longest host accepted here: 255 characters pass, and Host256 adds one more 'h' and must be
// refused.
const std::string kHost255(255, 'h');
// The leading slash counts: 1 + 1022 = 1023 characters pass, and the extra 'p' in Path1024 must
// fail.
const std::string kPath1023 = std::string("/").append(1022, 'p');

// The accepted rows fix the defaults: port 443 or 80 by scheme, and a path that starts with "/"
// even when the URL has none, so "h?t=5" gives "/?t=5". The brackets of an IPv6 host stay in host.
// The lambda at the end turns each name into part of the test's name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlTest,
    ::testing::Values(
        UrlCase{"Https", "https://raw.example/a/b.json?t=1", true, true, "raw.example", 443,
                "/a/b.json?t=1"},
        UrlCase{"HttpWithPort", "http://127.0.0.1:8080/x", true, false, "127.0.0.1", 8080, "/x"},
        UrlCase{"SchemeInCapitals", "HTTPS://h/", true, true, "h", 443, "/"},
        UrlCase{"NoPath", "http://h", true, false, "h", 80, "/"},
        UrlCase{"QueryWithoutPath", "http://h?t=5", true, false, "h", 80, "/?t=5"},
        UrlCase{"FragmentDropped", "http://h/p?q#frag", true, false, "h", 80, "/p?q"},
        UrlCase{"UserDropped", "http://u:pw@h:81/p", true, false, "h", 81, "/p"},
        UrlCase{"Ipv6", "http://[::1]:9/p", true, false, "[::1]", 9, "/p"},
        UrlCase{"DoubleSlashKept", "http://h//version_manifest.json", true, false, "h", 80,
                "//version_manifest.json"},
        UrlCase{"Host255", "http://" + kHost255 + "/", true, false, kHost255, 80, "/"},
        UrlCase{"Host256", "http://" + kHost255 + "h/", false, false, "", 0, ""},
        UrlCase{"Path1023", "http://h" + kPath1023, true, false, "h", 80, kPath1023},
        UrlCase{"Path1024", "http://h" + kPath1023 + "p", false, false, "", 0, ""},
        UrlCase{"Ftp", "ftp://h/", false, false, "", 0, ""},
        UrlCase{"File", "file:///etc/passwd", false, false, "", 0, ""},
        UrlCase{"NoScheme", "h/p", false, false, "", 0, ""},
        UrlCase{"EmptyHost", "http:///p", false, false, "", 0, ""},
        UrlCase{"PortZero", "http://h:0/", false, false, "", 0, ""},
        UrlCase{"PortTooLarge", "http://h:65536/", false, false, "", 0, ""},
        UrlCase{"PortNotANumber", "http://h:8o/", false, false, "", 0, ""},
        UrlCase{"EmptyPort", "http://h:/", false, false, "", 0, ""},
        UrlCase{"LeadingSpace", " http://h/", false, false, "", 0, ""},
        UrlCase{"LineBreakInPath", "http://h/a\r\nX: y", false, false, "", 0, ""},
        UrlCase{"Empty", "", false, false, "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
