// The example documents opened as a user opens them: their object boxes
// hold the objects their texts name, the cords connect them, loadbang runs
// once at the end of the load and the objects compute and print. Damaged
// documents post why and load what they can.
#include "tests/model/model_test_support.h"

#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using modeltest::examples;
using modeltest::printed;

// Each test opens a document through this fixture, from the examples, a temporary file or a text,
// then checks the patcher's boxes and cords and the rows that the load posted to the console.
// Reading the rows also takes them away, so a test that needs them twice has to keep the vector it
// got, and a second read shows only what was posted in between. The tests that change the load's
// budget put it back straight after the load, because that budget is shared by the whole process.
class Document : public modeltest::DocumentsTest
{
  protected:
    // Opens the file as the drop loader does, through the kernel's loader.
    t_object *open(const fs::path &file) { return open_path(file); }

    // "class: text" of every box, back to front.
    static std::vector<std::string> boxes(t_object *patcher)
    {
        std::vector<std::string> out;
        // The callback captures nothing so that it can pass as a plain function pointer; the
        // vector reaches it through the data argument instead. A box that holds no object still
        // adds an entry, so positions in the result match positions in the patcher.
        jpatcher_iterate(
            patcher,
            [](void *data, t_object *box, void *, void *, void *, void *) -> long {
                t_object *held = reinterpret_cast<t_jbox *>(box)->heldobject;
                static_cast<std::vector<std::string> *>(data)->push_back(held ? object_classname(held)->name
                                                                              : "(none)");
                return 0;
            },
            &out, JPATCHER_ITERATE_BOXES, nullptr);
        return out;
    }

    // Every row, errors and warnings too.
    static std::vector<std::string> everything()
    {
        std::vector<std::string> out;
        for (const ConsoleRow &r : console_rows())
            out.push_back(modeltest::row_text(r));
        return out;
    }
};

TEST_F(Document, TheArithmeticExampleHoldsItsObjectsAndPrintsTheSum)
{
    t_object *x = open(examples() / "arithmetic.kivpat");
    // A fatal check, because the lines below cast and read the pointer and would crash on a failed
    // load.
    ASSERT_NE(x, nullptr);
    // The first entry of "boxes" is the front-most box.
    EXPECT_EQ(boxes(x), (std::vector<std::string>{"loadbang", "trigger", "+", "print"}));
    EXPECT_EQ(linklist_getsize(reinterpret_cast<t_jpatcher *>(x)->lines), 4);
    EXPECT_EQ(printed(), (std::vector<std::string>{"sum: 7"}));
}

TEST_F(Document, TheListsExamplePacksUnpacksAndSelects)
{
    t_object *x = open(examples() / "lists.kivpat");
    ASSERT_NE(x, nullptr);
    // The comparison covers order as well as content: with three print boxes in the patcher, a
    // change in the order in which outlets fire fails here even if the same three rows appear.
    EXPECT_EQ(boxes(x), (std::vector<std::string>{"loadbang", "trigger", "pack", "trigger", "print", "unpack",
                                                  "select", "print", "print"}));
    // t l l sends the list right to left: printed first, then unpacked.
    EXPECT_EQ(printed(), (std::vector<std::string>{"packed: 3 2 1", "matched: bang", "first: 3"}));
}

TEST_F(Document, LoadbangRunsOnceAtTheEndOfTheLoad)
{
    t_object *x = open(examples() / "arithmetic.kivpat");
    ASSERT_NE(x, nullptr);
    // This read also empties the console, so the check after the second loadbang sees only rows
    // which that call caused.
    EXPECT_EQ(printed().size(), 1u);
    object_method(x, gensym("loadbang")); // the same pass of the queues
    EXPECT_TRUE(printed().empty());
}

TEST_F(Document, AnAbstractionUsedTenTimesIsReadAndParsedOnce)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    const fs::path dir = fs::temp_directory_path() / ("kiv_abstraction_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The number sets both the vertical position and the id: box(2, "print inner") sits at y 60
    // and is called obj-2, the name the cord's destination uses below.
    auto box = [](int n, const char *text) {
        return "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"" + std::string(text) +
               "\", \"patching_rect\" : [ 10.0, " + std::to_string(30 * n) +
               ".0, 60.0, 22.0 ], \"id\" : \"obj-" + std::to_string(n) + "\" } }";
    };
    const std::string pad = ", \"description\" : \"" + std::string(300, ' ') + "\"";
    std::string boxes;
    for (int i = 1; i <= 10; i++)
        boxes += (i > 1 ? ", " : "") + box(i, "kivtest_inner");
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream still open at the time of the load could leave the file incomplete on disk.
    std::ofstream(dir / "outer.kivpat") << "{ \"patcher\" : { \"fileversion\" : 1" << pad
                                        << ", \"boxes\" : [ " << boxes << " ], \"lines\" : [ ] } }\n";
    // The file's name without its extension is the text of the ten boxes in the outer document;
    // that is how they come to load it.
    std::ofstream(dir / "kivtest_inner.kivpat")
        << "{ \"patcher\" : { \"fileversion\" : 1" << pad << ", \"boxes\" : [ " << box(2, "print inner")
        << ", " << box(1, "loadbang")
        << " ], \"lines\" : [ { \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ "
           "\"obj-2\", 0 ] } } ] } }\n";
    // The counter runs on across loads, so only the difference belongs to this one: 2, where
    // parsing the inner file for every box would give 11.
    const long before = jpatcher_documentparses();
    t_object *x = open(dir / "outer.kivpat");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jpatcher_documentparses() - before, 2); // the patcher and its abstraction
    // Every instance hears loadbang once, inside the outer patcher's load.
    EXPECT_EQ(printed(), std::vector<std::string>(10, "inner: bang"));
    fs::remove_all(dir);
}

// Small files whose ten boxes each name the next file: 1, 10, 100, 1,000
// patchers at the levels. One load builds no more than its bound, says so
// once, and the user's program goes on.
TEST_F(Document, FilesThatMultiplyAtEachLevelStopAtTheLoadsBound)
{
    const fs::path dir = fs::temp_directory_path() / ("kiv_bomb_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto box = [](int n, const std::string &text) {
        return "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"" + text +
               "\", \"patching_rect\" : [ 10.0, " + std::to_string(30 * n) +
               ".0, 60.0, 22.0 ], \"id\" : \"obj-" + std::to_string(n) + "\" } }";
    };
    const char *levels[] = {"kivbomb_a", "kivbomb_b", "kivbomb_c", "kivbomb_d"};
    // The loop writes the first three files, each naming the next entry of the array. The fourth
    // has no successor and is written separately as the leaf that prints.
    for (int level = 0; level < 3; level++) {
        std::string boxes;
        for (int i = 1; i <= 10; i++)
            boxes += (i > 1 ? ", " : "") + box(i, levels[level + 1]);
        std::ofstream(dir / (std::string(levels[level]) + ".kivpat"))
            << "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ " << boxes
            << " ], \"lines\" : [ ] } }\n";
    }
    std::ofstream(dir / "kivbomb_d.kivpat")
        << "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ " << box(2, "print leaf") << ", "
        << box(1, "loadbang")
        << " ], \"lines\" : [ { \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ "
           "\"obj-2\", 0 ] } } ] } }\n";
    // This has to be a copy, not a reference: the function hands out the live budget, and the
    // assignments below write through it.
    const t_jpatcher_loadbudget saved = jpatcher_loadbudget();
    // Unbounded, the files would build 1 + 10 + 100 + 1,000 = 1,111 patchers, so a limit of 50 is
    // reached long before the end.
    jpatcher_loadbudget().maxpatchers = 50;
    t_object *x = open(dir / "kivbomb_a.kivpat");
    // Restored before the fatal check, which returns from the test on failure and would leave the
    // small limit in force for later tests.
    jpatcher_loadbudget() = saved;
    ASSERT_NE(x, nullptr) << "the document itself loads";
    long leaves = 0, said = 0;
    // Both counts come from one pass, since a second read would find the rows gone. All rows are
    // read here, not just the printed ones, so that the refusal is among them.
    for (const std::string &row : everything()) {
        leaves += row == "leaf: bang";
        said += row.find("nothing more is loaded") != std::string::npos;
    }
    // Some leaves must have been built, which shows that the bound stops the load partway and does
    // not reject it outright. Each leaf is a patcher itself and has others above it, so 50
    // patchers can never give 50 leaf rows.
    EXPECT_GT(leaves, 0);
    EXPECT_LT(leaves, 50) << "patchers past the bound were built";
    EXPECT_EQ(said, 1) << "the refusal is said once";

    // The next load has its own bound.
    jpatcher_loadbudget().maxpatchers = 50;
    // The leaf file needs just one patcher, yet it would be refused if the count of the previous
    // load carried over.
    t_object *leaf = open(dir / "kivbomb_d.kivpat");
    jpatcher_loadbudget() = saved;
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"leaf: bang"}));
    fs::remove_all(dir);
}

// A text of tiny objects holds a hundred times its size in memory: past
// the load's bound of objects it is refused, and said so once.
TEST_F(Document, ADocumentOfMoreObjectsThanTheLoadsBoundIsRefused)
{
    // Two thousand one-entry dictionaries, twice the limit set below. They sit under a key beside
    // empty boxes and lines, so it is the parsed data and not any patcher content that passes the
    // bound.
    std::string data;
    for (int i = 0; i < 2000; i++)
        data += (i ? ", " : "") + std::string("{ \"k\" : ") + std::to_string(i) + " }";
    const std::string text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ ], \"lines\" : [ ], \"data\" : [ " + data +
        " ] } }";
    const t_jpatcher_loadbudget saved = jpatcher_loadbudget();
    jpatcher_loadbudget().maxobjects = 1000;
    t_object *x = open_text(text);
    jpatcher_loadbudget() = saved;
    // Unlike the bound on patchers, which leaves the outer document open, this one yields no
    // patcher at all.
    EXPECT_EQ(x, nullptr);
    long said = 0;
    // Both phrases must be in the same row, so the message has to name the limit that was in
    // force.
    for (const std::string &row : everything())
        said += row.find("1000 objects") != std::string::npos &&
                row.find("nothing more is loaded") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_NE(open_text(text), nullptr) << "under the usual bound it loads";
}

TEST_F(Document, DamagedDocumentsSayWhyAndLoadWhatTheyCan)
{
    const fs::path dir = fs::temp_directory_path() / ("kiv_document_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ifstream in(examples() / "arithmetic.kivpat");
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes a copy of the good document with the first match replaced. The check in here cannot be
    // a fatal one, as those need a function returning void, so the if is what keeps replace from
    // throwing when the text is not found.
    auto variant = [&](const std::string &from, const std::string &to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
        return s;
    };
    struct Case {
        const char *label;
        std::string text;
        bool loads;
        std::string posted; // a row that must be among those posted
    };
    // The first three cases damage one box or one cord and the document must still open; only the
    // text cut in half must give no patcher. An empty posted string means that no particular row
    // is demanded.
    const std::vector<Case> cases = {
        {"missing class", variant("\"text\" : \"+\"", "\"text\" : \"nosuchclass\""), true,
         "nosuchclass: No such object"},
        {"a path as box text", variant("\"text\" : \"+\"", "\"text\" : \"/etc/passwd\""), true, ""},
        {"cord to a box that does not exist",
         variant("\"destination\" : [ \"obj-4\", 0 ]", "\"destination\" : [ \"obj-99\", 0 ]"), true, ""},
        {"truncated", good.substr(0, good.size() / 2), false, "error parsing patcher file broken.kivpat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(dir / "broken.kivpat") << c.text;
        // Discards what is left on the console, so that a row from an earlier case cannot satisfy
        // this one.
        console_rows();
        t_object *x = open(dir / "broken.kivpat");
        EXPECT_EQ(x != nullptr, c.loads);
        const std::vector<std::string> rows = everything();
        if (!c.posted.empty()) {
            bool found = false;
            // A match anywhere in a row is enough, so the expected text need not repeat the rest
            // of the row.
            for (const std::string &r : rows)
                found = found || r.find(c.posted) != std::string::npos;
            EXPECT_TRUE(found) << testing::PrintToString(rows);
        }
    }
    fs::remove_all(dir);
}

// The program's own windows build their content in a patcher made from a
// description: it has no scroll bars, is locked unless the window keeps the
// lock the description gives, and tells the window of its changes.
struct t_windowclient {
    // Must stay the first member: the kernel handles the client as a t_object, and the same
    // address is cast back to this struct.
    t_object ob;
    long notified;
};

// Counts the test's own message and ignores all others, so notifications sent while the patcher is
// set up or changed do not disturb the expected count of 1.
void windowclient_notify(t_windowclient *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("windowpatchertest"))
        x->notified++;
}

TEST_F(Document, AWindowsOwnPatcherHasNoScrollBarsIsLockedWhenAskedAndTellsItsWindow)
{
    // Static, so the class is made and registered once per process even if the test is repeated.
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("windowpatcherclient", nullptr, nullptr, long(sizeof(t_windowclient)), nullptr, 0);
        // A_CANT marks the method as one with untyped arguments that C code calls, so the kernel
        // does not check them against a type list.
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(windowclient_notify)), "notify",
                        A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    // A lock of 1 overrides the description, so "@locked 0" ends up locked. With a lock of 0 the
    // description decides: "@locked 0" stays unlocked and "@locked 1" is locked.
    const struct Case {
        const char *text;
        long lock;
        long locked;
    } cases[] = {
        {"@defrect 0 0 200 100 @title tool @locked 0", 1, 1},
        {"@defrect 0 0 200 100 @title tool @locked 0", 0, 0},
        {"@defrect 0 0 200 100 @title tool @locked 1", 0, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text) + " lock " + std::to_string(k.lock));
        auto *client = static_cast<t_windowclient *>(object_alloc(c));
        client->notified = 0;
        t_object *p = jpatcher_newwindowpatcher(dictionary_fromtext(k.text), k.lock, &client->ob);
        ASSERT_TRUE(p);
        EXPECT_EQ(object_attr_getlong(p, gensym("locked")), k.locked);
        EXPECT_EQ(object_attr_getlong(p, gensym("enablehscroll")), 0);
        EXPECT_EQ(object_attr_getlong(p, gensym("enablevscroll")), 0);
        object_notify(p, gensym("windowpatchertest"), nullptr);
        EXPECT_EQ(client->notified, 1);
        // The client stops listening before the patcher is freed and is itself freed last, so no
        // notification can reach a client that is gone.
        object_detach_byptr(&client->ob, p);
        object_free(p);
        object_free(&client->ob);
    }
    // Without a description there is nothing to build from, and the result is null.
    EXPECT_EQ(jpatcher_newwindowpatcher(nullptr, 1, nullptr), nullptr);
}

// A load reads each patcher's cord colour once for all its cords: each
// patcher's own, in a subpatcher built between a patcher's boxes too, and a
// cord made after the load sees the patcher's colour as it is then.
TEST_F(Document, CordsTakeTheirOwnPatchersColourDuringAndAfterTheLoad)
{
    // The middle text goes between the two boxes, so it must be empty or end with a comma of its
    // own. Outer and inner patchers both use the ids obj-1 and obj-3, so cords must find their
    // boxes within their own patcher.
    auto patcher = [](const char *colour, const std::string &middle) {
        return std::string("{ \"patchlinecolor\" : ") + colour +
               ", \"boxes\" : [ "
               "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ 1\", \"id\" : \"obj-1\", "
               "\"patching_rect\" : [ 10.0, 10.0, 30.0, 22.0 ] } }, " +
               middle +
               "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ 2\", \"id\" : \"obj-3\", "
               "\"patching_rect\" : [ 10.0, 90.0, 30.0, 22.0 ] } } ], "
               "\"lines\" : [ { \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], "
               "\"destination\" : [ \"obj-3\", 0 ] } } ] }";
    };
    // The outer patcher is red and the inner one blue. The inner one is built after obj-1 and
    // before the outer cord, so a colour kept from the wrong patcher would show up in one of the
    // two checks.
    const std::string text =
        "{ \"patcher\" : " +
        patcher("[ 1.0, 0.0, 0.0, 1.0 ]",
                "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"p sub\", \"id\" : \"obj-2\", "
                "\"patching_rect\" : [ 10.0, 50.0, 40.0, 22.0 ], \"patcher\" : " +
                    patcher("[ 0.0, 0.0, 1.0, 1.0 ]", "") + " } }, ") +
        " }";
    t_object *x = open_text(text);
    ASSERT_NE(x, nullptr);
    auto box = [](t_object *patcher, const char *id) -> t_object * {
        // Ids can be compared as pointers because gensym returns the same symbol for the same
        // text.
        for (t_object *b : modeltest::members(reinterpret_cast<t_jpatcher *>(patcher)->boxes))
            if (reinterpret_cast<t_jbox *>(b)->id == gensym(id))
                return b;
        return nullptr;
    };
    ASSERT_NE(box(x, "obj-2"), nullptr);
    t_object *inner = jbox_get_object(box(x, "obj-2"));
    ASSERT_TRUE(inner && jpatcher_is_patcher(inner));

    auto colours = [](t_object *patcher) {
        std::vector<std::vector<double>> out;
        for (t_object *c : modeltest::members(reinterpret_cast<t_jpatcher *>(patcher)->lines)) {
            const t_jrgba &k = reinterpret_cast<t_jpatchline *>(c)->color;
            // Alpha is left out, so the expected values below have three numbers per cord.
            out.push_back({k.red, k.green, k.blue});
        }
        return out;
    };
    using Colours = std::vector<std::vector<double>>;
    EXPECT_EQ(colours(x), (Colours{{1, 0, 0}}));
    EXPECT_EQ(colours(inner), (Colours{{0, 0, 1}}));

    t_atom green[4];
    // Sets the second and fourth numbers to 1, giving 0 1 0 1: opaque green, which neither patcher
    // had during the load.
    for (int i = 0; i < 4; i++)
        atom_setfloat(green + i, i == 1 || i == 3 ? 1 : 0);
    ASSERT_EQ(object_attr_setvalueof(x, gensym("patchlinecolor"), 4, green), 0);
    // The arguments are source box, outlet, destination box and inlet: obj-3's outlet 0 to obj-1's
    // inlet 1.
    t_atom args[4];
    atom_setobj(args, box(x, "obj-3"));
    atom_setlong(args + 1, 0);
    atom_setobj(args + 2, box(x, "obj-1"));
    atom_setlong(args + 3, 1);
    object_method_typed(x, gensym("connect"), 4, args, nullptr);
    t_jpatchline *made = nullptr;
    // The loaded cord enters inlet 0, so the inlet number alone tells the new cord from it,
    // wherever it stands in the list.
    for (t_object *c : modeltest::members(reinterpret_cast<t_jpatcher *>(x)->lines))
        if (reinterpret_cast<t_jpatchline *>(c)->inletnum == 1)
            made = reinterpret_cast<t_jpatchline *>(c);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((std::vector<double>{made->color.red, made->color.green, made->color.blue}),
              (std::vector<double>{0, 1, 0}));
}

} // namespace
