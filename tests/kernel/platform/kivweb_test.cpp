// The web view wrapper through its bridge, over a fake view: the link
// schemes, the context-menu filter, title and address reports, errors,
// resource counts, the find counter, address completion and the script
// object.
#include "kernel/platform/kivweb.h"
#include "tests/support/fake_web_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Drives the web view wrapper over a fake view, partly through the exported C functions and partly
// by calling the delegate methods directly, as an engine would. The C callbacks turn each report
// into one line of text in a shared list, so a test can compare kinds, arguments and order in one
// go. What the wrapper asks of the view is read from the records the fake keeps. The fixture
// connects the callbacks before each of its tests; the last test uses a wrapper with no view at
// all.
struct Heard {
    std::vector<std::string> events;
};

void on_title(void *c, const char *t)
{
    static_cast<Heard *>(c)->events.push_back(std::string("title ") + t);
}
void on_history(void *c, const char *a)
{
    static_cast<Heard *>(c)->events.push_back(std::string("history ") + a);
}
void on_error(void *c, const char *m)
{
    static_cast<Heard *>(c)->events.push_back(std::string("error ") + m);
}
void on_resource(void *c, int32_t t, int32_t d, int32_t f)
{
    static_cast<Heard *>(c)->events.push_back("resource " + std::to_string(t) + " " + std::to_string(d) +
                                              " " + std::to_string(f));
}
void on_link(void *c, int32_t kind, char *text)
{
    static_cast<Heard *>(c)->events.push_back("link " + std::to_string(kind) + " " + text);
    // The receiver owns the text it is handed. It is released only here, after the line above has
    // copied it into the event.
    KivWebReleaseText(text);
}

class WrapperTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The address of `heard` comes back as the first argument of each callback, which is what
        // lets them cast it to Heard.
        wrapper = NewKivWebInstance(&view, &heard);
        SetTitleCallback(wrapper, on_title);
        SetHistoryCallback(wrapper, on_history);
        SetErrorCallback(wrapper, on_error);
        SetResourceCallback(wrapper, on_resource);
        SetKivUrlCallback(wrapper, on_link);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the view and the event list are still alive
        // while the wrapper is freed.
        if (wrapper)
            FreeKivWebInstance(wrapper);
    }
    KivWeb *web() const { return static_cast<KivWeb *>(wrapper); }
    FakeWebEngine view;
    Heard heard;
    void *wrapper = nullptr;
};

TEST_F(WrapperTest, LinkSchemesBecomeCallbacksAndTheViewStays)
{
    struct Case {
        const char *scheme, *address;
        KivWebPolicy decision;
        std::vector<std::string> heard;
    };
    // The text after the colon is reported, with kind 0 for "kiv" and kind 1 for "kivmessage". The
    // third row pairs a lower-case scheme with an upper-case address: the navigation is ignored
    // and nothing is reported.
    const Case cases[] = {
        {"kiv", "kiv:openlesson", KivWebPolicy::none, {"link 0 openlesson"}},
        // An escaped slash stays escaped, a plain one stays, a blank is decoded.
        {"kivmessage", "kivmessage:a%2Fb/c%20d", KivWebPolicy::none, {"link 1 a%2Fb/c d"}},
        {"kiv", "KIV:x", KivWebPolicy::ignore, {}},
        {"http", "http://example.org/", KivWebPolicy::use, {}},
    };
    for (const Case &c : cases) {
        heard.events.clear();
        EXPECT_EQ(web()->decidePolicyForNavigation(c.scheme, c.address), c.decision) << c.address;
        EXPECT_EQ(heard.events, c.heard) << c.address;
    }
    // Deciding a policy only answers the caller; even the http address is not loaded by the
    // wrapper itself.
    EXPECT_TRUE(view.loads.empty());
}

TEST_F(WrapperTest, ContextMenuDropsNewWindowsDownloadsAndHistory)
{
    // The kept items stay in their given order: 9, 1 and 19 go, which leaves 8, 12, 20, 13.
    EXPECT_EQ(web()->contextMenuItems({8, 9, 12, 1, 20, 19, 13}), (std::vector<uint32_t>{8, 12, 20, 13}));
    EXPECT_TRUE(web()->contextMenuItems({1, 2, 4, 5, 7, 9, 10, 19}).empty());
}

TEST_F(WrapperTest, TitlesAddressesAndErrorsOfTheMainFrame)
{
    // No title arrives during this load, so finishing reports the address as the title and then
    // the history entry. The second load has a title of its own, and finishing it adds only the
    // history line.
    web()->didStartProvisionalLoad(true);
    web()->didFinishLoad("file:///tmp/a.html", true);
    web()->didStartProvisionalLoad(true);
    web()->didReceiveTitle("Page B", "file:///tmp/b.html", true);
    web()->didFinishLoad("file:///tmp/b.html", true);
    // The false flag marks a frame other than the main one, so this title leaves no event.
    web()->didReceiveTitle("frame", "file:///tmp/f.html", false);
    web()->didStartProvisionalLoad(true);
    // Without a title and without an address the page becomes "Untitled", and no history entry is
    // made.
    web()->didFinishLoad("", true);
    // Of the three failures only the last gives an error line, with one more "title Untitled"
    // before it; the cancelled load and the plug-in one give no error.
    web()->didFailLoad("NSURLErrorDomain", -999, "cancelled", "");
    web()->didFailLoad("WebKitErrorDomain", 204, "plug-in", "");
    web()->didFailLoad("NSURLErrorDomain", -1100, "The file does not exist", "");
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"title file:///tmp/a.html", "history file:///tmp/a.html",
                                        "title Page B", "history file:///tmp/b.html", "title Untitled",
                                        "title Untitled", "error The file does not exist"}));
}

TEST_F(WrapperTest, ResourceCountsRestartAndStopWhenFreeing)
{
    web()->didStartProvisionalLoad(true);
    // Identifiers count from 0. Taking one raises the total silently; the reports come from the
    // calls that follow. Here the numbers are total, finished and failed: 1 0 0 after the first
    // send, then 2 1 0 and 2 1 1.
    EXPECT_EQ(web()->identifierForInitialRequest(), 0);
    web()->resourceWillSendRequest();
    web()->identifierForInitialRequest();
    web()->resourceDidFinishLoading();
    web()->resourceDidFailLoading();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"resource 1 0 0", "resource 2 1 0", "resource 2 1 1"}));
    heard.events.clear();
    // free() silences the callbacks but leaves the object usable: identifiers go on at 2 and a
    // link is still kept from loading. TearDown releases the object itself afterwards.
    web()->free();
    EXPECT_EQ(web()->identifierForInitialRequest(), 2);
    web()->resourceDidFinishLoading();
    web()->didReceiveTitle("late", "file:///x", true);
    web()->didFailLoad("x", 1, "late", "");
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(web()->decidePolicyForNavigation("kiv", "kiv:x"), KivWebPolicy::none);
}

TEST_F(WrapperTest, FindStepsFollowTheSharedCounter)
{
    // The counter is shared rather than held by one wrapper, so it is set to a known value first.
    kivweb_setfindcounter(0);
    // A new search runs once. Each later step runs one search more than the step before, 2 and
    // then 3, so the totals are 1, 3 and 6.
    SearchForward(wrapper, "word", 1);
    EXPECT_EQ(view.searches.size(), 1u);
    SearchForward(wrapper, "word", 0);
    EXPECT_EQ(view.searches.size(), 3u);
    SearchForward(wrapper, "word", 0);
    EXPECT_EQ(view.searches.size(), 6u);
    for (const auto &s : view.searches)
        EXPECT_TRUE(s.forward && s.wrap && !s.caseSensitive);
    // Back from a fresh search walks without wrapping until nothing is found.
    view.searches.clear();
    // With two matches left the walk makes three searches, the third finding nothing, and the
    // counter ends at 2, the hits alone.
    view.matchesLeft = 2;
    SearchBackward(wrapper, "word", 1);
    EXPECT_EQ(view.searches.size(), 3u);
    EXPECT_FALSE(view.searches.back().wrap);
    EXPECT_EQ(kivweb_findcounter(), 2);
}

TEST_F(WrapperTest, AddressCompletion)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "about:blank"},
        {"example", "http://example.com"},
        {"example.org", "http://example.org"},
        {"http://localhost", "http://localhost"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
    };
    for (auto [given, loaded] : cases) {
        view.loads.clear();
        ConnectURL(wrapper, given);
        // Stops the test here, since the next line reads the first element.
        ASSERT_EQ(view.loads.size(), 1u) << given;
        EXPECT_EQ(view.loads[0], loaded);
    }
    view.loads.clear();
    ConnectURL(wrapper, "kivmessage:a%20b");
    EXPECT_TRUE(view.loads.empty());
    // A link typed as an address reaches the callback with its escapes intact, whereas the
    // navigation policy decodes %20 to a blank.
    EXPECT_EQ(heard.events.back(), "link 1 a%20b");
}

TEST_F(WrapperTest, AHistoryItemLoadsItsAddressAsItStands)
{
    // Unlike a typed address: no "http://", no ".com", no link callback.
    for (const char *url : {"file:///tmp/a.html", "example", "kiv:word", "about:blank/"}) {
        view.loads.clear();
        web()->goToHistoryItem({url});
        EXPECT_EQ(view.loads, std::vector<std::string>{url});
    }
    EXPECT_TRUE(heard.events.empty()) << "a link scheme is the navigation policy's to intercept";
    // With no view there is nothing to load into; the call only has to return.
    KivWeb bare(nullptr, nullptr);
    bare.goToHistoryItem({"file:///tmp/a.html"});
}

TEST_F(WrapperTest, ScriptObjectAnswersAConstant)
{
    web()->windowScriptObjectAvailable();
    EXPECT_EQ(view.scriptNames, (std::vector<std::string>{"KivScript"}));
    // The argument is 10 << 20, or 10485760, characters long, and the answer is the same constant
    // whatever its size.
    EXPECT_EQ(web()->scriptCall("exec", std::string(10 << 20, 'x')), "A String\n");
    EXPECT_EQ(web()->scriptCall("eval", "1"), "");
    EXPECT_STREQ(KivScript::webScriptNameForSelector("exec:"), "exec");
    EXPECT_EQ(KivScript::webScriptNameForSelector("other:"), nullptr);
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(WrapperTest, ClipboardEnablersReadTheSelection)
{
    struct Case {
        KivWebSelection s;
        int copy, cut, paste;
    };
    KivWebSelection none;
    KivWebSelection text;
    text.hasRange = true;
    // 3 is the DOM's number for a text node, 1 below for an element.
    text.nodeType = 3;
    text.rangeText = "abc";
    text.hasStringType = true;
    text.parentElement = true;
    KivWebSelection editable = text;
    editable.parentEditable = true;
    KivWebSelection element;
    element.hasRange = true;
    element.nodeType = 1;
    element.editable = true;
    // Selected text can be copied, but cut and pasted over only when its parent is editable. An
    // editable element without text accepts a paste and has nothing to copy or cut.
    const Case cases[] = {{none, 0, 0, 0}, {text, 1, 0, 0}, {editable, 1, 1, 1}, {element, 0, 0, 1}};
    for (const Case &c : cases) {
        view.selected = c.s;
        EXPECT_EQ(CanCopy(wrapper), c.copy);
        EXPECT_EQ(CanCut(wrapper), c.cut);
        EXPECT_EQ(CanPaste(wrapper), c.paste);
        EXPECT_EQ(CanSelectAll(wrapper), 1);
    }
}

TEST(WrapperBare, AWrapperOnNoViewDoesNothing)
{
    void *w = NewKivWebInstance(nullptr, nullptr);
    ConnectURL(w, "example");
    SearchForward(w, "x", 1);
    EXPECT_EQ(IsInHostWindow(w), 0);
    EXPECT_EQ(CanCopy(w), 0);
    FreeKivWebInstance(w);
}

} // namespace
