// Nested patchers: the patcher class's message table, subpatcher boxes with
// inlet and outlet boxes ordered by position, abstractions with arguments
// loaded from a folder, the no-edit marks across a tree, and loadbang
// reaching subpatchers before their patcher.
#include "kiv_jbox.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "patcher/model/jpatcher.h"
#include "patcher/model/jpatcher_messages.h"
#include "patcher/model/jpatcher_traverse.h"
#include "patcher/model/patcher_load.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Kept at namespace scope because the objects side is given its address, which must stay valid for
// the whole run.
const t_objects_patcher_services k_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter};

// A box of a document: its id, text (an object box) and position; an
// optional nested patcher text makes it a subpatcher box.
struct Box {
    // The defaults make an object box out of four values; an inlet or outlet box has to spell out
    // an empty sub before its class. The text is written only for "newobj".
    std::string id, text;
    double x, y;
    std::string sub = "";
    std::string kivclass = "newobj";
};
// The ends are named by box id, with outlets and inlets counted from 0.
struct Cord {
    std::string from;
    int outlet;
    std::string to;
    int inlet;
};

// Puts a backslash before quotes and backslashes only. Other characters pass unchanged, so the
// texts must not contain line breaks or other control characters, which JSON does not allow inside
// a string.
std::string quoted(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Builds the bare patcher object without its outer "patcher" key. The same text can therefore be
// nested through Box::sub or wrapped by document().
std::string patcher_json(const std::vector<Box> &boxes, const std::vector<Cord> &cords)
{
    std::string j = "{ \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 400.0, 300.0 ]";
    // Without boxes there is nothing for a cord to join, so any cords passed are ignored.
    if (boxes.empty())
        return j + " }";
    j += ", \"boxes\" : [ ";
    for (size_t i = 0; i < boxes.size(); i++) {
        const Box &b = boxes[i];
        // The separator precedes every entry but the first, which leaves no trailing comma.
        j += std::string(i ? ", " : "") + "{ \"box\" : { \"kivclass\" : " + quoted(b.kivclass) +
             ", \"id\" : " + quoted(b.id);
        if (b.kivclass == "newobj")
            j += ", \"text\" : " + quoted(b.text);
        j += ", \"patching_rect\" : [ " + std::to_string(b.x) + ", " + std::to_string(b.y) + ", 30.0, 22.0 ]";
        // The nested text is already JSON and goes in unquoted; quoting it would turn the
        // subpatcher into a string.
        if (!b.sub.empty())
            j += ", \"patcher\" : " + b.sub;
        j += " } }";
    }
    j += " ]";
    if (cords.empty())
        return j + " }";
    j += ", \"lines\" : [ ";
    for (size_t i = 0; i < cords.size(); i++) {
        const Cord &c = cords[i];
        j += std::string(i ? ", " : "") + "{ \"patchline\" : { \"source\" : [ " + quoted(c.from) + ", " +
             std::to_string(c.outlet) + " ], \"destination\" : [ " + quoted(c.to) + ", " +
             std::to_string(c.inlet) + " ] } }";
    }
    return j + " ] }";
}

// The loader recognises a document by its first 256 bytes, so a short
// document is padded.
std::string document(const std::vector<Box> &boxes, const std::vector<Cord> &cords)
{
    // The 256 spaces stand between the inner object and the last brace, where JSON allows
    // whitespace. Even an empty patcher is then longer than what the loader looks at.
    return "{ \"patcher\" : " + patcher_json(boxes, cords) + std::string(256, ' ') + " }";
}

// A plain cast without a check: the object must really be a patcher, so tests assert that it isn't
// null first.
t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

// The same unchecked view for boxes; it gives access to heldobject and patcher.
t_jbox *jb(t_object *x)
{
    return reinterpret_cast<t_jbox *>(x);
}

class Nested : public ::testing::Test
{
  protected:
    // Runs once for the suite. The classes and the loader have to be registered before the first
    // document is opened, and the walks installed before a loadbang has to travel through nested
    // patchers.
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        internals_initclass();
        patcher_load_init();
        objects_patcher_services_set(&k_walks);
    }
    void SetUp() override
    {
        console_rows();
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and not a string literal. Each test gets its own folder, so equal file names can't
        // collide.
        char tmpl[] = "/tmp/kiv-nested-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
    }
    // Patchers are freed in the reverse order of opening, and the folder is deleted only after
    // that. The error_code form of remove_all keeps a failed removal from throwing out of
    // TearDown.
    void TearDown() override
    {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            object_free(*it);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path write(const std::string &name, const std::string &text)
    {
        fs::path p = folder / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream(p) << text;
        return p;
    }

    // Splits the path into a folder id and a name and loads from there. It returns null when the
    // path can't be resolved or the load fails. A loaded patcher is recorded for TearDown, so a
    // test must not free it itself.
    t_object *open(const fs::path &file)
    {
        int16_t id = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(file.c_str(), &id, name) != 0)
            return nullptr;
        auto *x = static_cast<t_object *>(fileload(name, id));
        if (x)
            opened.push_back(x);
        return x;
    }

    t_object *open_text(const std::string &name, const std::string &text) { return open(write(name, text)); }

    static t_object *box_by_id(t_object *patcher, const char *id)
    {
        return jpatcher_getboxfromid(patcher, gensym(id));
    }

    // Gives the object held by the box, or null when the id is unknown, so that a test can assert
    // on one value.
    static t_object *sub_of(t_object *patcher, const char *id)
    {
        t_object *box = box_by_id(patcher, id);
        return box ? jb(box)->heldobject : nullptr;
    }

    // Collects ordinary posts only, in console order, so an unexpected error doesn't disturb the
    // comparison. A row from "print out" with the text 105 becomes "out: 105".
    static std::vector<std::string> printed()
    {
        std::vector<std::string> out;
        for (const ConsoleRow &r : console_rows())
            if (r.kind == POST_LEVEL_POST)
                out.push_back((r.poster.empty() ? "" : r.poster + ": ") + r.text);
        return out;
    }

    // Errors are returned as bare text, without the poster's name.
    static std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const ConsoleRow &r : console_rows())
            if (r.kind == POST_LEVEL_ERROR)
                out.push_back(r.text);
        return out;
    }

    fs::path folder;
    // In the order of opening, which TearDown walks backwards.
    std::vector<t_object *> opened;
};

// ---------------------------------------------------------------- the message table

TEST_F(Nested, TheMessageTableIsRegisteredInItsOrder)
{
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    ASSERT_NE(c, nullptr);
    // 234 messages of the set-up (noedit and allowedit among the attributes)
    // and the 15 old creation messages.
    EXPECT_EQ(jpatcher_messages_count() + 2, 249);
    std::vector<std::string> listed;
    // The list may end before count at an entry without a name, so both conditions are needed.
    for (long i = 0; i < c->count && c->messlist[i].sym; i++)
        listed.push_back(c->messlist[i].sym->name);
    // Gives the index of the first entry with that name, or -1 when it is absent.
    auto at = [&](const std::string &name) -> long {
        for (size_t i = 0; i < listed.size(); i++)
            if (listed[i] == name)
                return long(i);
        return -1;
    };
    // The search for the table's messages starts behind the two attributes, which come first in
    // the class.
    long last = at("allowedit");
    ASSERT_GE(at("noedit"), 0);
    EXPECT_LT(at("noedit"), last);
    // Each index must be greater than the one before. A missing name gives -1 and a repeated one
    // gives its first index again, so both fail here as well as a wrong order.
    for (long i = 0; i < jpatcher_messages_count(); i++) {
        const long here = at(jpatcher_messages_name(i));
        ASSERT_GT(here, last) << jpatcher_messages_name(i);
        last = here;
    }
    // The old creation messages come right after scalefonts.
    EXPECT_EQ(at("button"), at("scalefonts") + 1);
    // The 15 old messages take the places 1 to 15 after scalefonts, so the last one must be
    // exactly 15 further on.
    EXPECT_EQ(at("preset"), at("scalefonts") + 15);
}

TEST_F(Nested, MessagesOfMissingPartsSayTheyAreNotAvailable)
{
    // An empty patcher is enough, since the messages go to the patcher and not to a box.
    t_object *x = open_text("empty.kivpat", document({}, {}));
    ASSERT_NE(x, nullptr);
    console_rows();
    t_atom a;
    atom_setsym(&a, gensym("hide"));
    object_method_typed(x, gensym("script"), 1, &a, nullptr);
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("\"script\" is not available"), std::string::npos);
    // Do-nothing handlers answer 0 and change nothing.
    EXPECT_EQ(object_method(x, gensym("inletinfo"), nullptr, 0, nullptr), nullptr);
}

// ---------------------------------------------------------------- subpatchers, inlets and outlets

std::string sub_with_io()
{
    // The right inlet box, at x 100, is listed before the left one at x 20. Document order and
    // position disagree on purpose, so numbering by the wrong one shows. The left one feeds the
    // first inlet of "+ 100" and the right one its second.
    return patcher_json({{"in-b", "", 100, 20, "", "inlet"},
                         {"in-a", "", 20, 20, "", "inlet"},
                         {"plus", "+ 100", 20, 80},
                         {"out", "", 20, 140, "", "outlet"}},
                        {{"in-a", 0, "plus", 0}, {"in-b", 0, "plus", 1}, {"plus", 0, "out", 0}});
}

TEST_F(Nested, InletBoxesNumberTheBoxInletsLeftToRight)
{
    t_object *x = open_text("io.kivpat", document({{"sub", "p adder", 20, 20, sub_with_io()}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "sub");
    t_object *sub = sub_of(x, "sub");
    ASSERT_NE(sub, nullptr);
    // The link must hold in both directions: the subpatcher knows its box, and the box knows the
    // patcher it sits in.
    EXPECT_EQ(jp(sub)->box, box);
    EXPECT_EQ(jb(box)->patcher, x);
    EXPECT_EQ(jbox_numinlets(box), 2);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    t_object *a = box_by_id(sub, "in-a");
    t_object *b = box_by_id(sub, "in-b");
    // These indexes count from 1, while the cords count inlets from 0.
    EXPECT_EQ(jinlet_getindex(a), 1);
    EXPECT_EQ(jinlet_getindex(b), 2);
    EXPECT_EQ(joutlet_getindex(box_by_id(sub, "out")), 1);
    // Moving the left one to the right of the other renumbers both.
    t_rect r = {200, 20, 30, 30};
    // The box goes from x 20 to x 200, past the other one at 100. No reload follows, so the move
    // itself has to renumber them.
    jbox_set_patching_rect(a, &r);
    EXPECT_EQ(jinlet_getindex(a), 2);
    EXPECT_EQ(jinlet_getindex(b), 1);
}

TEST_F(Nested, MessagesPassThroughTheSubpatcher)
{
    // The load alone starts the chain: loadbang makes "t 5" send 5, the subpatcher adds 100, and
    // 105 is printed. No message is sent by the test.
    t_object *x =
        open_text("pass.kivpat", document({{"lb", "loadbang", 20, 20},
                                           {"t", "t 5", 20, 50},
                                           {"sub", "p adder", 20, 80, sub_with_io()},
                                           {"pr", "print out", 20, 120}},
                                          {{"lb", 0, "t", 0}, {"t", 0, "sub", 0}, {"sub", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"out: 105"}));
}

TEST_F(Nested, DeletingAnInletBoxRemovesTheInletAndItsCords)
{
    // The cord from "t" goes to inlet 1, the second one, which belongs to the box "in-b" deleted
    // below. The other cord leaves from the outlet and must survive.
    t_object *x = open_text("del.kivpat", document({{"t", "t 5", 20, 50},
                                                    {"sub", "p adder", 20, 80, sub_with_io()},
                                                    {"pr", "print out", 20, 120}},
                                                   {{"t", 0, "sub", 1}, {"sub", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "sub");
    t_object *sub = sub_of(x, "sub");
    ASSERT_EQ(linklist_getsize(jp(x)->lines), 2);
    // Freeing the inlet box inside has to reach outwards: the holding box goes from 2 inlets to 1
    // and its patcher from 2 cords to 1.
    object_free(box_by_id(sub, "in-b"));
    EXPECT_EQ(jbox_numinlets(box), 1);
    EXPECT_EQ(linklist_getsize(jp(x)->lines), 1);
    // The remaining inlet box was already the leftmost, so its number stays 1.
    EXPECT_EQ(jinlet_getindex(box_by_id(sub, "in-a")), 1);
}

TEST_F(Nested, InletBoxesOfATopLevelPatcherHaveNoIndex)
{
    t_object *x = open_text("top.kivpat", document({{"in", "", 20, 20, "", "inlet"}}, {}));
    ASSERT_NE(x, nullptr);
    // A top-level patcher has no box whose inlets could be numbered, and 0 stands for no index.
    EXPECT_EQ(jinlet_getindex(box_by_id(x, "in")), 0);
}

TEST_F(Nested, AssistanceIsTheCommentOrTheDefaultSentence)
{
    t_object *x = open_text("assist.kivpat", document({{"in", "", 20, 20, "", "inlet"}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *in = box_by_id(x, "in");
    char text[512] = "";
    object_method(in, gensym("assist"), nullptr, 2, 0, text);
    EXPECT_STREQ(text, "Outputs Incoming Messages to Patcher");
    object_attr_setsym(in, gensym("comment"), gensym("left operand"));
    // The same call now answers with the comment, put in quotation marks.
    object_method(in, gensym("assist"), nullptr, 2, 0, text);
    EXPECT_STREQ(text, "\"left operand\"");
}

// ---------------------------------------------------------------- no-edit marks

TEST_F(Nested, NoEditReachesEverySubpatcherAndAllowEditGentlyClearsIt)
{
    // Three levels, so that a mark stopping at the direct children would be noticed in the
    // innermost patcher.
    const std::string inner = patcher_json({}, {});
    const std::string middle = patcher_json({{"inner", "p inner", 20, 20, inner}}, {});
    t_object *x = open_text("edit.kivpat", document({{"middle", "p middle", 20, 20, middle}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *m = sub_of(x, "middle");
    ASSERT_NE(m, nullptr);
    t_object *i = sub_of(m, "inner");
    ASSERT_NE(i, nullptr);
    object_method(x, gensym("noedit"));
    EXPECT_EQ(object_attr_getlong(m, gensym("noedit")), 1);
    EXPECT_EQ(object_attr_getlong(i, gensym("noedit")), 1);
    // Another argument than "gently" must leave the marks alone, so the innermost patcher is still
    // checked as 1.
    object_method(x, gensym("allowedit"), gensym("yes"));
    EXPECT_EQ(object_attr_getlong(i, gensym("noedit")), 1);
    object_method(x, gensym("allowedit"), gensym("gently"));
    EXPECT_EQ(object_attr_getlong(x, gensym("noedit")), 0);
    EXPECT_EQ(object_attr_getlong(i, gensym("noedit")), 0);
    // The attribute marks the tree too.
    object_attr_setlong(m, gensym("noedit"), 1);
    // Setting the attribute in the middle marks downwards only: the inner patcher gets it, the
    // outer one stays at 0.
    EXPECT_EQ(object_attr_getlong(i, gensym("noedit")), 1);
    EXPECT_EQ(object_attr_getlong(x, gensym("noedit")), 0);
}

TEST_F(Nested, ASecondBoxIsRefusedAndTheFirstIsKept)
{
    t_object *x = open_text("twice.kivpat", document({{"a", "p one", 20, 20, patcher_json({}, {})},
                                                      {"b", "p two", 20, 80, patcher_json({}, {})}},
                                                     {}));
    ASSERT_NE(x, nullptr);
    t_object *sub = sub_of(x, "a");
    console_rows();
    // The subpatcher already sits in box "a", so offering it box "b" must give exactly one error
    // and leave the first link in place.
    object_method(sub, gensym("imbed"), box_by_id(x, "b"));
    EXPECT_EQ(jp(sub)->box, box_by_id(x, "a"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"patcher: already in a box"}));
}

TEST_F(Nested, ImbedTakesOverTheEnclosingNoEditMark)
{
    t_object *x = open_text("lock.kivpat", document({}, {}));
    ASSERT_NE(x, nullptr);
    jp(x)->noedit = 1;
    // These two are made directly and not by open(), so TearDown doesn't know them and the test
    // has to free them at its end.
    auto *own = (t_object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    auto *plain = (t_object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(plain, nullptr);
    jp(own)->abstraction = 1;
    // A box of x stands in for the holder; the patchers only record it.
    t_object *boxed = open_text("holder.kivpat", document({{"h", "t b", 20, 20}}, {}));
    ASSERT_NE(boxed, nullptr);
    jp(boxed)->noedit = 1;
    t_object *holder = box_by_id(boxed, "h");
    // The mark is set on the patcher that contains the holder box, and the imbedded patcher must
    // take it from there.
    object_method(plain, gensym("imbed"), holder);
    EXPECT_EQ(jp(plain)->noedit, 1);
    jp(own)->noedit = 0;
    jp(boxed)->abstraction = 0;
    object_method(own, gensym("imbed"), holder);
    EXPECT_EQ(jp(own)->abstraction, 1);
    // The holder box never held these two patchers, so the links are cut before they are freed.
    // The holder itself belongs to its own patcher, which TearDown frees.
    jp(plain)->box = jp(own)->box = nullptr;
    object_free(plain);
    object_free(own);
}

// ---------------------------------------------------------------- abstractions

std::string abstraction_adder()
{
    // "#1" is replaced by the first argument of the box, so "nestadd 10" contains "+ 10".
    return document(
        {{"in", "", 20, 20, "", "inlet"}, {"plus", "+ #1", 20, 80}, {"out", "", 20, 140, "", "outlet"}},
        {{"in", 0, "plus", 0}, {"plus", 0, "out", 0}});
}

TEST_F(Nested, AnAbstractionTakesItsArgumentsInletsAndOutlets)
{
    // The abstraction has to be on disk first, because its name is looked up while the main
    // patcher loads.
    write("nestadd.kivpat", abstraction_adder());
    t_object *x = open_text("main.kivpat", document({{"lb", "loadbang", 20, 20},
                                                     {"t", "t 3", 20, 50},
                                                     {"abs", "nestadd 10", 20, 80},
                                                     {"abs2", "nestadd 1000", 120, 80},
                                                     {"pr", "print sum", 20, 120}},
                                                    {{"lb", 0, "t", 0},
                                                     {"t", 0, "abs", 0},
                                                     {"t", 0, "abs2", 0},
                                                     {"abs", 0, "pr", 0},
                                                     {"abs2", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "abs");
    ASSERT_NE(jb(box)->heldobject, nullptr);
    EXPECT_EQ(object_classname(jb(box)->heldobject), gensym("jpatcher"));
    EXPECT_EQ(jbox_numinlets(box), 1);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    // One outlet serves its cords from right to left. The box at x 120 therefore gets the 3 first
    // and gives 1003, and the one at x 20 follows with 13.
    EXPECT_EQ(printed(), (std::vector<std::string>{"sum: 1003", "sum: 13"}));
}

TEST_F(Nested, AllowModMarksTheAbstractionAndItsFilelessSubpatchers)
{
    // The inner patcher is stored inside the abstraction's document and has no file of its own.
    write("nestmod.kivpat", document({{"inner", "p inner", 20, 20, patcher_json({}, {})}}, {}));
    t_object *x = open_text("modmain.kivpat", document({{"abs", "nestmod", 20, 80}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *abs = sub_of(x, "abs");
    ASSERT_NE(abs, nullptr);
    t_object *inner = sub_of(abs, "inner");
    ASSERT_NE(inner, nullptr);
    // Nobody set this mark: contents of an abstraction are closed to editing from the load on.
    EXPECT_EQ(object_attr_getlong(inner, gensym("noedit")), 1);
    // Sent to the innermost patcher, the message has to climb to the abstraction that owns the
    // file and mark both. The main patcher above it must stay unmarked.
    object_method(inner, gensym("allowmod"));
    EXPECT_EQ(jp(abs)->editedabstraction, 1);
    EXPECT_EQ(jp(inner)->editedabstraction, 1);
    EXPECT_EQ(jp(x)->editedabstraction, 0);
    EXPECT_EQ(object_attr_getlong(inner, gensym("noedit")), 0);
    EXPECT_EQ(object_attr_getlong(abs, gensym("noedit")), 0);
}

TEST_F(Nested, AnAbstractionContainingItselfIsStopped)
{
    // The first file contains itself directly, the next two contain each other, so a check against
    // the immediate parent alone would miss the second loop.
    write("selfref.kivpat", document({{"me", "selfref", 20, 20}}, {}));
    write("ping.kivpat", document({{"other", "pong", 20, 20}}, {}));
    write("pong.kivpat", document({{"other", "ping", 20, 20}}, {}));
    t_object *x = open_text("loops.kivpat", document({{"a", "selfref", 20, 20}, {"b", "ping", 20, 60}}, {}));
    // The outer patcher still loads; the loops are reported as errors and don't fail the whole
    // document.
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(errors().empty());
}

// ---------------------------------------------------------------- loadbang order

TEST_F(Nested, LoadbangReachesSubpatchersBeforeTheirPatcher)
{
    // In each level the loadbang box is listed before the nested patcher. Going by the order of
    // the boxes would print "top" first, so the expected result proves that the deepest level is
    // served first.
    const std::string inner =
        patcher_json({{"lb", "loadbang", 20, 20}, {"pr", "print inner", 20, 60}}, {{"lb", 0, "pr", 0}});
    const std::string middle = patcher_json(
        {{"lb", "loadbang", 20, 20}, {"pr", "print middle", 20, 60}, {"in", "p inner", 100, 20, inner}},
        {{"lb", 0, "pr", 0}});
    t_object *x = open_text("order.kivpat", document({{"lb", "loadbang", 20, 20},
                                                      {"pr", "print top", 20, 60},
                                                      {"mid", "p middle", 100, 20, middle}},
                                                     {{"lb", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"inner: bang", "middle: bang", "top: bang"}));
}

TEST_F(Nested, ThousandsOfNestedLevelsLoadOrAreRefusedWithoutACrash)
{
    std::string p = patcher_json({}, {});
    // Each pass wraps the text so far in one more patcher, giving 3000 levels around an empty one.
    // The result is far longer than 256 bytes, so it needs no padding from document().
    for (int i = 0; i < 3000; i++)
        p = patcher_json({{"s", "p deep", 20, 20, p}}, {});
    t_object *x = open_text("deep.kivpat", "{ \"patcher\" : " + p + " }");
    // Either way the walks must come back.
    if (x) {
        // A callback that returns 0 never stops the walk, so it has to visit all levels and come
        // back without a found object. A refused load skips this and passes too.
        t_object *out = nullptr;
        jpatcher_traverse(
            x, [](t_object *, void *) -> long { return 0; }, nullptr, &out);
        EXPECT_EQ(out, nullptr);
    }
}

} // namespace
