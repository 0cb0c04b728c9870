// The drawer search's own server: what it answers to the page's requests
// and to whatever else reaches its port.
#include "patcher/frame/searchserver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Chosen to cover the cases below: a capital letter, names that hold the text only further in,
// such as sprintf and unpack, and one with quotes that must be escaped in JSON.
const std::vector<std::string> k_names = {"print", "sprintf", "Prepend", "pack", "say \"hi\"", "unpack"};

// Builds the least request the tests need and hands it to reply as text, with no socket involved.
// The default origin is the word null, which browsers send for pages without a site of their own;
// an empty string leaves the header out.
std::string get(const std::string &target, const std::string &origin = "null")
{
    std::string r = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!origin.empty())
        r += "Origin: " + origin + "\r\n";
    return sidebarsearch::reply(r + "\r\n", k_names);
}

TEST(SearchServer, NamesStartingWithTheTextComeFirstInAnyCase)
{
    struct Case {
        const char *text;
        std::vector<std::string> found;
    };
    // Prepend and print both start with pr and are ordered without regard to case, although print
    // is listed first; sprintf only contains it and follows. An empty text finds nothing, not
    // everything.
    for (const Case &c : {Case{"pr", {"Prepend", "print", "sprintf"}}, Case{"PACK", {"pack", "unpack"}},
                          Case{"", {}}, Case{"zzz", {}}}) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> names;
        for (const sidebarsearch::Found &f : sidebarsearch::matches(k_names, c.text, 50))
            names.push_back(f.name);
        EXPECT_EQ(names, c.found);
    }
    // Five of the six names contain a p, so the limit of 2 really cuts the list.
    EXPECT_EQ(sidebarsearch::matches(k_names, "p", 2).size(), 2u) << "no more than asked";
}

TEST(SearchServer, ASearchIsAnsweredAsJsonThePageCanRead)
{
    const std::string r = get("/search?q=pri");
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("Access-Control-Allow-Origin: null\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("{\"results\": [{\"name\": \"print\", \"kind\": \"ref\"}, {\"name\": \"sprintf\""),
              std::string::npos)
        << r;
    // Decoded text; quotes in a name are escaped in the answer.
    EXPECT_NE(get("/search?q=say+%22hi").find("\"say \\\"hi\\\"\""), std::string::npos);
    // The q parameter is found behind another one.
    EXPECT_NE(get("/search?x=1&q=unp").find("\"unpack\""), std::string::npos);
}

TEST(SearchServer, OtherRequestsAndOtherSitesGetAClearRefusal)
{
    struct Case {
        const char *request, *status;
    };
    // A wrong method gives 405 and an unknown path 404. A bad or cut-off percent escape and text
    // that is no request line give 400. The space after each code keeps a longer number from
    // matching.
    for (const Case &c : {Case{"POST /search?q=p HTTP/1.1\r\n\r\n", "HTTP/1.1 405 "},
                          Case{"GET /files HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
                          Case{"GET /search?q=%zz HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
                          Case{"GET /search?q=%4 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
                          Case{"hello", "HTTP/1.1 400 "}, Case{"", "HTTP/1.1 400 "}}) {
        SCOPED_TRACE(c.request);
        const std::string r = sidebarsearch::reply(c.request, k_names);
        EXPECT_EQ(r.rfind(c.status, 0), 0u) << r;
        EXPECT_NE(r.find("{\"error\": "), std::string::npos) << r;
    }
    EXPECT_EQ(get("/search?q=" + std::string(300, 'a')).rfind("HTTP/1.1 400 ", 0), 0u) << "too long a text";
    // A web site open in a browser on this machine is not let read the answers.
    EXPECT_EQ(get("/search?q=pri", "http://example.invalid").find("Access-Control-Allow-Origin"),
              std::string::npos);
}

} // namespace
