// The web box's page links and history, on a bare box record whose outlet
// goes to a catcher: link texts to atoms, "kiv:" messages to the global
// receiver, the back-forward stack and its entries, the listing and the
// history file.
#include "docs/web/jweb.h"
#include "tests/support/kernel_fixtures.h"

#include "kiv_outlets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Catcher {
    // Has to stay first, because the record is used both as a `t_object` and as a `Catcher`.
    t_object ob;
    std::vector<std::string> *heard;
};

// Turns one message into one line: the selector, then each atom marked by type, L for integers, F
// for floats and quotes for symbols. This way the number 2 ("L2") and a symbol of the same
// spelling ("'2'") stay distinct.
void catcher_anything(Catcher *c, t_symbol *s, long argc, t_atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++) {
        line += " ";
        switch (atom_gettype(argv + i)) {
        case A_LONG:
            line += "L" + std::to_string(atom_getlong(argv + i));
            break;
        case A_FLOAT: {
            // A stream prints 1.5 as "1.5", where `std::to_string` would give "1.500000".
            std::ostringstream o;
            o << "F" << atom_getfloat(argv + i);
            line += o.str();
            break;
        }
        default:
            line += "'" + std::string(atom_getsym(argv + i)->name) + "'";
        }
    }
    c->heard->push_back(line);
}

t_kivclass *catcher_class()
{
    // Made on first use and shared by all tests of the fixture.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("web_catcher", nullptr, nullptr, sizeof(Catcher), nullptr, 0);
        // Bound to "anything", so the one method hears every selector and receives it as `s`.
        class_addmethod(k, as_method(catcher_anything), "anything", A_GIMME, 0);
        return k;
    }();
    return c;
}

class WebBoxRecord : public testing::Test
{
  protected:
    void SetUp() override
    {
        jweb_history_init();
        catcher = static_cast<Catcher *>(object_alloc(catcher_class()));
        catcher->heard = &heard;
        // Plain zeroed memory, not an object made from a class, so `TearDown` releases it with
        // `free`. Fields that are not set below start as null or 0.
        x = static_cast<t_jweb *>(calloc(1, sizeof(t_jweb)));
        x->outlet = outlet_new(catcher, nullptr);
        outlet_add(x->outlet, catcher);
        // Empty symbols instead of null pointers, standing for a box that has no page yet.
        x->url = x->title = gensym("");
        x->record = 1;
        saved = gensym("kiv")->thing;
        // The catcher now hears both the outlet and the global receiver, so `heard` holds the
        // messages of both in the order they were sent.
        gensym("kiv")->thing = &catcher->ob;
    }
    void TearDown() override
    {
        // The receiver is global state, so it is put back for whatever runs after this test.
        gensym("kiv")->thing = saved;
        // The history goes first, since it is reached through the record freed on the next line.
        jweb_history_free(x);
        free(x);
    }
    t_jweb_history *visit(const char *address, const char *title = "")
    {
        // A writable copy with room to spare: the address is passed on as a `char *`, and a short
        // one gains a slash.
        char text[2048];
        std::snprintf(text, sizeof text, "%s", address);
        return jweb_history_add(x, text, gensym(title));
    }
    // Lists the addresses from index 0, the newest, to the oldest. A box without a stack gives an
    // empty list.
    std::vector<std::string> stack() const
    {
        std::vector<std::string> out;
        for (t_atom_long i = 0; x->stack && i < linklist_getsize(x->stack); i++)
            out.push_back(static_cast<t_symbol *>(linklist_getindex(x->stack, i))->name);
        return out;
    }
    std::vector<std::string> heard;
    Catcher *catcher = nullptr;
    t_jweb *x = nullptr;
    t_object *saved = nullptr;
};

TEST_F(WebBoxRecord, LinkTextsBecomeAtoms)
{
    // Only a whole number or decimal becomes a number, so "1.2.3", "4-5" and "-" stay symbols.
    // Escapes are decoded after the split, which is why "%2F" ends up inside a symbol. A slash at
    // the end adds nothing, a double one gives an empty symbol, and one at the start stays in the
    // text.
    const std::pair<const char *, const char *> cases[] = {
        {"one/two/three", "kivmessage 'one' 'two' 'three'"},
        {"1.5/-3/1.2.3/4-5/-", "kivmessage F1.5 L-3 '1.2.3' '4-5' '-'"},
        {"a+b/c%20d", "kivmessage 'a b' 'c d'"},
        {"a%2Fb", "kivmessage 'a/b'"},
        {"a/b/", "kivmessage 'a' 'b'"},
        {"a//b", "kivmessage 'a' '' 'b'"},
        {"/lead", "kivmessage '/lead'"},
        {"7", "kivmessage L7"},
        {"", "kivmessage"},
    };
    for (auto [text, want] : cases) {
        heard.clear();
        jweb_dokivmessage(x->outlet, gensym("kivmessage"), text);
        // Fatal, because the next line reads the first message.
        ASSERT_EQ(heard.size(), 1u) << text;
        EXPECT_EQ(heard[0], want) << text;
    }
}

TEST_F(WebBoxRecord, KivLinksReachTheGlobalReceiver)
{
    jweb_kivurlcallback(x, 0, strdup("showtour"));
    jweb_kivurlcallback(x, 0, strdup("example/2/x"));
    jweb_kivurlcallback(x, 0, strdup(""));
    jweb_kivurlcallback(x, 1, strdup("go/1"));
    // Four calls but three messages, as the empty link sends nothing. With 0 the first word is the
    // selector, with 1 it is an argument of "kivmessage".
    EXPECT_EQ(heard, (std::vector<std::string>{"showtour", "example L2 'x'", "kivmessage 'go' L1"}));

    // A page from the network keeps its "kivmessage:" links but not "kiv:".
    heard.clear();
    x->url = gensym("https://example.org/page.html");
    jweb_kivurlcallback(x, 0, strdup("quit"));
    jweb_kivurlcallback(x, 1, strdup("go/2"));
    EXPECT_EQ(heard, (std::vector<std::string>{"kivmessage 'go' L2"}));
    // The page's address decides on each call, so the same kind of link works again once the page
    // is a local file.
    x->url = gensym("file:///tmp/page.html");
    jweb_kivurlcallback(x, 0, strdup("showtour"));
    EXPECT_EQ(heard.back(), "showtour");
}

TEST_F(WebBoxRecord, BackForwardStack)
{
    // Neither 0 nor 1, so an answer that was never written would show.
    char can = 9;
    jweb_history_canback(x, &can);
    EXPECT_EQ(can, 0);
    t_jweb_history *a = visit("file:///tmp/a.html", "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->views, 1);
    jweb_history_canback(x, &can);
    EXPECT_EQ(can, 0);
    visit("file:///tmp/b.html", "B");
    EXPECT_EQ(stack(), (std::vector<std::string>{"file:///tmp/b.html", "file:///tmp/a.html"}));
    EXPECT_STREQ(jweb_history_back(x)->name, "file:///tmp/a.html");
    // Position 0 is the newest page and back counts up: with b at 0 and a at 1, one step back
    // lands on a at 1, the oldest.
    EXPECT_EQ(x->position, 1);
    jweb_history_canforward(x, &can);
    EXPECT_EQ(can, 1);
    jweb_history_canback(x, &can);
    EXPECT_EQ(can, 0);
    EXPECT_EQ(jweb_history_back(x), nullptr);
    // A page reached by back counts as a visit but leaves the stack.
    x->record = 0;
    visit("file:///tmp/a.html", "A");
    // The 0 in `record` holds for one visit only: the test does not set it back, yet the next page
    // is recorded.
    EXPECT_EQ(x->position, 1);
    // A new page drops what lay ahead.
    visit("file:///tmp/c.html", "C");
    // c was opened from position 1, so b, which lay ahead at 0, is dropped and c takes its place
    // in front of a.
    EXPECT_EQ(stack(), (std::vector<std::string>{"file:///tmp/c.html", "file:///tmp/a.html"}));
    EXPECT_EQ(x->position, 0);
}

TEST_F(WebBoxRecord, EntriesCountRevisitsAndShortAddressesGainASlash)
{
    t_jweb_history *a = visit("file:///tmp/a.html");
    const t_atom_long when = a->last_access;
    EXPECT_EQ(visit("file:///tmp/a.html"), a);
    // Reporting the current page again is no new visit: the count and the time stay as they were.
    // Only after another page in between does it count, giving 2.
    EXPECT_EQ(a->views, 1);
    EXPECT_EQ(a->last_access, when);
    visit("about:blank");
    EXPECT_EQ(visit("file:///tmp/a.html")->views, 2);
    jweb_history_get(x);
    ASSERT_EQ(heard.size(), 3u);
    // Compares only the start of the line, because the access time at its end differs from run to
    // run.
    EXPECT_EQ(heard[0].rfind("history 'file:///tmp/a.html' '' L2 L", 0), 0u) << heard[0];
    EXPECT_EQ(heard[1].rfind("history 'about:blank/' '' L1", 0), 0u) << heard[1];
    EXPECT_EQ(heard[2], "history 'done'");
}

TEST_F(WebBoxRecord, PageReportsReachTheOutletAndAFailedLoadRestoresThePage)
{
    jweb_doread(x, gensym("file:///tmp/a.html"));
    EXPECT_EQ(x->pendingurl, gensym("file:///tmp/a.html")); // no view yet
    jweb_titlecallback(x, "Page A");
    jweb_historycallback(x, "file:///tmp/a.html");
    jweb_resourcecallback(x, 3, 1, 0); // not asked for
    x->res_report = 1;
    jweb_resourcecallback(x, 3, 1, 0);
    jweb_doread(x, gensym("file:///tmp/missing.html"));
    // Starting a read clears the title at once, so the one checked after the error must come from
    // what was saved.
    EXPECT_EQ(x->title, gensym(""));
    jweb_errorcallback(x, "The file does not exist");
    EXPECT_EQ(x->url, gensym("file:///tmp/a.html"));
    EXPECT_EQ(x->title, gensym("Page A"));
    // An address too long for the box is dropped.
    jweb_historycallback(x, ("file:///" + std::string(2100, 'a')).c_str());
    EXPECT_EQ(heard, (std::vector<std::string>{"title 'Page A'", "url 'file:///tmp/a.html'",
                                               "resource L3 L1 L0", "error 'The file does not exist'"}));
    jweb_doread(x, gensym(""));
    EXPECT_EQ(x->url, gensym(""));
    // A failed load goes back to `prevurl`, so an empty read must not overwrite it with nothing.
    EXPECT_EQ(x->prevurl, gensym("file:///tmp/a.html")); // the empty read keeps what it would restore
}

TEST_F(WebBoxRecord, NothingListedBeforeAnyPage)
{
    jweb_history_get(x);
    // Without an entry there is not even the closing "history 'done'".
    EXPECT_TRUE(heard.empty());
}

TEST_F(WebBoxRecord, WriteHistoryDefaultGoesIntoTheSupportFolder)
{
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "kiv_jweb_history_test";
    // Removes what an earlier run may have left, so an old file cannot pass for a new one.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // Set before the write, so that the support folder is looked up below the temporary directory
    // and not in the user's own settings.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    visit("file:///tmp/a.html", "A & B");
    t_atom a;
    // Stands in the place of a file name and selects the default file.
    atom_setsym(&a, gensym("_default"));
    jweb_history_write(x, gensym("writehistory"), 1, &a);
    // If nothing was written, the stream fails to open, the text stays empty and the searches
    // below report it.
    std::ifstream in(home / "Verdalune" / "jweb_history.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<jweb_history>"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("url=\"file:///tmp/a.html\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("views=\"1\""), std::string::npos) << text.str();
    std::filesystem::remove_all(home);
}

} // namespace
