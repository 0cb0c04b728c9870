// Semantic versions: what parses, with which numbers and texts, and the
// order of two versions.
#include "kiv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks version parsing and ordering from tables of texts. The helper parses both texts into
// zeroed structs, compares them and frees both before returning, so a precedence row needs just
// two strings and a result. Its parse checks are EXPECTs, so a rejected text is reported and the
// comparison still runs.
long order(const char *a, const char *b)
{
    t_semver x{}, y{};
    EXPECT_EQ(semver_parse(a, &x), 0) << a;
    EXPECT_EQ(semver_parse(b, &y), 0) << b;
    long r = semver_compare(x, y);
    semver_free(&x);
    semver_free(&y);
    return r;
}

TEST(Semver, Precedence)
{
    // Build metadata does not affect the order, hence the 0 in the first row. Numeric identifiers
    // compare as numbers: beta.2 precedes beta.11, though text order would reverse them.
    struct {
        const char *a, *b;
        long result;
    } cases[] = {
        {"1.2.3", "1.2.3+build.5", 0},
        {"1.0.0-alpha", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-alpha.beta", "1.0.0-beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"10.0.0", "9.9.9", 1},
        {"2.1.0", "2.0.9", 1},
        {"1.0.0", "1.0.0-rc.1", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(order(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(order(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST(Semver, Parsing)
{
    struct {
        std::string text;
        long result;
        // These are checked after failures too: 1.x still leaves major at 1, while 1.2.3_4 leaves
        // all three at 0.
        int major, minor, patch;
    } cases[] = {
        {"1.2", 0, 1, 2, 0},
        {"1.2.3.4", 0, 1, 2, 3},
        {"1.2.3.4.5", 0, 1, 2, 3},
        {"1..3", 0, 1, 0, 3},
        {"", 0, 0, 0, 0},
        {"1.x", -1, 1, 0, 0},
        {"1.2.3_4", -1, 0, 0, 0},
        {std::string(256, '1'), -1, 0, 0, 0},
        {"1." + std::string(51, '2'), -1, 1, 0, 0},
        {"1." + std::string(50, '0') + ".7", 0, 1, 0, 7},
    };
    for (const auto &c : cases) {
        t_semver v{};
        EXPECT_EQ(semver_parse(c.text.c_str(), &v), c.result) << c.text;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        semver_free(&v);
    }
    t_semver v{};
    ASSERT_EQ(semver_parse("3.14.15-beta.2+exp.sha-1", &v), 0);
    EXPECT_EQ(v.patch, 15);
    EXPECT_STREQ(v.prerelease, "beta.2");
    EXPECT_STREQ(v.metadata, "exp.sha-1");
    semver_free(&v);
    // Freeing also nulls both text pointers, so no dangling pointer remains in the struct.
    EXPECT_EQ(v.prerelease, nullptr);
    EXPECT_EQ(v.metadata, nullptr);
}

} // namespace
