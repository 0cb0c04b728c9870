// Nested patchers: the patcher class's message table, subpatcher boxes with
// inlet and outlet boxes ordered by position, abstractions with arguments
// loaded from a folder, the no-edit marks across a tree, and loadbang
// reaching subpatchers before their patcher.
#include "tests/model/model_test_support.h"

#include "kiv_jbox.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/jpatcher_names.h"
#include "model/periphery/jpatchline_probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using modeltest::printed;

// A box of a document: its id, text (an object box) and position; an
// optional nested patcher text makes it a subpatcher box.
struct Box {
    std::string id, text;
    // The top left corner. patcher_json gives each box the same size, 30 by 22.
    double x, y;
    // JSON as patcher_json returns it, without the outer "patcher" key that document adds. It is
    // put in as it stands, not quoted; when empty, the box gets no nested patcher.
    std::string sub = "";
    // The text of a box is written only when this is "newobj"; for other classes it is ignored,
    // which is why the tests leave it empty there.
    std::string kivclass = "newobj";
    // Appended after the entries patcher_json makes itself, so a key repeated here comes second in
    // the box. The extract test relies on that to give its inner box another "patching_rect".
    std::string more = ""; // further entries of the box, as JSON
};
// Boxes are named by their ids; outlets and inlets are counted from 0, from left to right.
struct Cord {
    std::string from;
    int outlet;
    std::string to;
    int inlet;
};

// Escapes quotes and backslashes and nothing else, so say "hi" comes out as "say \"hi\"". The text
// passed in must not contain line breaks or other control characters, which JSON does not allow in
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

// Makes the patcher object alone, so the result can serve both as the sub of a Box and as the
// content of document. The brace opened here is closed by whichever of the three returns is
// reached; without boxes the cords are left out as well.
std::string patcher_json(const std::vector<Box> &boxes, const std::vector<Cord> &cords)
{
    std::string j = "{ \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 400.0, 300.0 ]";
    if (boxes.empty())
        return j + " }";
    j += ", \"boxes\" : [ ";
    for (size_t i = 0; i < boxes.size(); i++) {
        const Box &b = boxes[i];
        // The separator goes in front of each entry but the first, since JSON allows no comma
        // after the last one.
        j += std::string(i ? ", " : "") + "{ \"box\" : { \"kivclass\" : " + quoted(b.kivclass) +
             ", \"id\" : " + quoted(b.id);
        if (b.kivclass == "newobj")
            j += ", \"text\" : " + quoted(b.text);
        j += ", \"patching_rect\" : [ " + std::to_string(b.x) + ", " + std::to_string(b.y) + ", 30.0, 22.0 ]";
        if (!b.sub.empty())
            j += ", \"patcher\" : " + b.sub;
        if (!b.more.empty())
            j += ", " + b.more;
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
    // The padding goes inside the outer object, just before its closing brace, where JSON ignores
    // spaces. That alone brings the text over 256 bytes, however small the patcher is.
    return "{ \"patcher\" : " + patcher_json(boxes, cords) + std::string(256, ' ') + " }";
}

// A plain cast without a check: the caller must know that x is a patcher. A null pointer stays
// null, so the result must not be followed in that case.
t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

t_jbox *jb(t_object *x)
{
    return reinterpret_cast<t_jbox *>(x);
}

class Nested : public modeltest::DocumentsTest
{
  protected:
    // This hides the static function of the same name in the base class, so it has to call that
    // one itself.
    static void SetUpTestSuite()
    {
        DocumentsTest::SetUpTestSuite();
        // The file messages of the patcher ("filename", "setclass"), which
        // mark abstractions.
        jpatcher_files_init();
    }
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // mkdtemp writes the name it chose over the X characters, so the template must be a
        // writable array and not a string literal. Each test gets a folder of its own, and files
        // of the same name in two tests do not meet.
        char tmpl[] = "/tmp/kiv-nested-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
    }
    void TearDown() override
    {
        DocumentsTest::TearDown();
        // With an error code, a folder that cannot be removed does not throw out of the clean-up.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned.
    fs::path write(const std::string &name, const std::string &text)
    {
        fs::path p = folder / name;
        std::ofstream(p) << text;
        return p;
    }

    t_object *open(const fs::path &file) { return open_path(file); }

    // Writes the document beside any abstractions the test has written into the folder. Those have
    // to be written first, because the boxes that name them are made while the document opens.
    t_object *open_text(const std::string &name, const std::string &text) { return open(write(name, text)); }

    static t_object *box_by_id(t_object *patcher, const char *id)
    {
        return jpatcher_getboxfromid(patcher, gensym(id));
    }

    // Returns whatever the box holds, which may be a plain object such as a "t" or a pvar as well
    // as a patcher. Null means that there is no box of that id or that it holds nothing.
    static t_object *sub_of(t_object *patcher, const char *id)
    {
        t_object *box = box_by_id(patcher, id);
        return box ? jb(box)->heldobject : nullptr;
    }

    // Reading the console rows also uses them up. That is why tests call console_rows() alone to
    // drop earlier output, and why a second call of errors() reports only what was said since the
    // first.
    static std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const ConsoleRow &r : console_rows())
            if (r.kind == POST_LEVEL_ERROR)
                out.push_back(r.text);
        return out;
    }

    fs::path folder;
};

// ---------------------------------------------------------------- the message table

TEST_F(Nested, TheMessageTableIsRegisteredInItsOrder)
{
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    ASSERT_NE(c, nullptr);
    // 235 messages of the set-up (noedit and allowedit among the attributes)
    // and the 15 old creation messages.
    EXPECT_EQ(jpatcher_messages_count() + 2, 250);
    std::vector<std::string> listed;
    // The table is taken to end at the first entry without a symbol, even if count is larger.
    for (long i = 0; i < c->count && c->messlist[i].sym; i++)
        listed.push_back(c->messlist[i].sym->name);
    // Answers the first place of a name, or -1 if it is not there.
    auto at = [&](const std::string &name) -> long {
        for (size_t i = 0; i < listed.size(); i++)
            if (listed[i] == name)
                return long(i);
        return -1;
    };
    // noedit and allowedit are not part of jpatcher_messages_count, hence the 2 added above. They
    // have to come before the rest, in that order; the loop then wants each name further on than
    // the one before it. A missing name gives -1 and fails the same comparison.
    long last = at("allowedit");
    ASSERT_GE(at("noedit"), 0);
    EXPECT_LT(at("noedit"), last);
    for (long i = 0; i < jpatcher_messages_count(); i++) {
        const long here = at(jpatcher_messages_name(i));
        ASSERT_GT(here, last) << jpatcher_messages_name(i);
        last = here;
    }
    // The old creation messages come right after scalefonts.
    EXPECT_EQ(at("button"), at("scalefonts") + 1);
    // button at one place after scalefonts and preset at fifteen places after it leave exactly the
    // room for the 15 old messages.
    EXPECT_EQ(at("preset"), at("scalefonts") + 15);
}

TEST_F(Nested, MessagesOfMissingPartsSayTheyAreNotAvailable)
{
    t_object *x = open_text("empty.kivpat", document({}, {}));
    ASSERT_NE(x, nullptr);
    // Drops what loading may have printed, so that the list compared below holds only the answer
    // to the message.
    console_rows();
    // The dependency-conflict editor is a window of the view layer.
    object_method_typed(x, gensym("resolveconflicts"), 0, nullptr, nullptr);
    EXPECT_EQ(errors(),
              (std::vector<std::string>{"patcher: the message \"resolveconflicts\" is not available"}));
    // Internal messages of missing parts answer nothing and say nothing.
    EXPECT_EQ(object_method(x, gensym("gettabpatcherbyname"), nullptr), nullptr);
    // The earlier errors() call took its message out, so an empty list here means that the
    // internal message added nothing.
    EXPECT_TRUE(errors().empty());
    // Do-nothing handlers answer 0 and change nothing.
    EXPECT_EQ(object_method(x, gensym("inletinfo"), nullptr, 0, nullptr), nullptr);
}

// ---------------------------------------------------------------- subpatchers, inlets and outlets

std::string sub_with_io()
{
    // "in-b" comes first in the document but lies further right, at x 100 against 20, so a
    // numbering by document order would give the wrong result. The left inlet feeds the left side
    // of "+ 100" and the right inlet its right side.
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
    // The links run both ways: the patcher knows the box it sits in, and the box knows the patcher
    // it lies in.
    EXPECT_EQ(jp(sub)->box, box);
    EXPECT_EQ(jb(box)->patcher, x);
    EXPECT_EQ(jbox_numinlets(box), 2);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    t_object *a = box_by_id(sub, "in-a");
    t_object *b = box_by_id(sub, "in-b");
    // Indices count from 1; 0 is the answer for an inlet box that belongs to no outer box.
    EXPECT_EQ(jinlet_getindex(a), 1);
    EXPECT_EQ(jinlet_getindex(b), 2);
    EXPECT_EQ(joutlet_getindex(box_by_id(sub, "out")), 1);
    // Moving the left one to the right of the other renumbers both.
    t_rect r = {200, 20, 30, 30};
    jbox_set_patching_rect(a, &r);
    // a now lies at x 200 and b still at 100. Setting the rectangle alone was enough to change the
    // numbers.
    EXPECT_EQ(jinlet_getindex(a), 2);
    EXPECT_EQ(jinlet_getindex(b), 1);
}

TEST_F(Nested, MessagesPassThroughTheSubpatcher)
{
    // The loadbang makes "t 5" send 5 into the left inlet of the subpatcher. "in-a" passes it to
    // "+ 100", and the sum leaves through "out" to the print box: 5 + 100 = 105. Nothing is
    // connected to the right inlet.
    t_object *x =
        open_text("pass.kivpat", document({{"lb", "loadbang", 20, 20},
                                           {"t", "t 5", 20, 50},
                                           {"sub", "p adder", 20, 80, sub_with_io()},
                                           {"pr", "print out", 20, 120}},
                                          {{"lb", 0, "t", 0}, {"t", 0, "sub", 0}, {"sub", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"out: 105"}));
}

// An inlet box's outlet carries what the outer outlet feeding its inlet
// carries; an outlet box's inlet feeds the subpatcher box's outlet.
TEST_F(Nested, AnInletBoxIsTypedByTheOutletThatFeedsIt)
{
    t_object *x =
        open_text("typed.kivpat", document({{"n", "i 5", 20, 20}, {"sub", "p adder", 20, 80, sub_with_io()}},
                                           {{"n", 0, "sub", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *sub = sub_of(x, "sub");
    ASSERT_NE(sub, nullptr);
    t_object *inletbox = box_by_id(sub, "in-a");
    // outlet_gets2 answers the type and also writes where the message comes from. Both variables
    // start with values that cannot be the right answer.
    t_object *owner = nullptr;
    t_atom_long ordinal = -1;
    EXPECT_EQ(outlet_gets2(outlet_nth(inletbox, 0), &owner, &ordinal), gensym("int"));
    // The owner found is the "i" object out in x, not the subpatcher and not its box: the search
    // goes through the border between the two patchers.
    EXPECT_EQ(owner, jbox_get_object(box_by_id(x, "n")));
    EXPECT_EQ(ordinal, 0);
    // Nothing feeds the other inlet: no type.
    EXPECT_EQ(outlet_gets2(outlet_nth(box_by_id(sub, "in-b"), 0), &owner, &ordinal), nullptr);
    t_object *outletbox = box_by_id(sub, "out");
    // The box of a subpatcher holds the patcher itself, so this is the patcher's own first outlet,
    // the one that "out" stands for.
    auto *fed = static_cast<t_outlet *>(outlet_nth(jbox_get_object(box_by_id(x, "sub")), 0));
    ASSERT_NE(fed, nullptr);
    EXPECT_EQ(fed->o_feedinlet, inlet_nth(outletbox, 1));
}

TEST_F(Nested, DeletingAnInletBoxRemovesTheInletAndItsCords)
{
    // Two cords at the start: one from "t" into the right inlet, which "in-b" makes, and one from
    // the subpatcher to the print box. Only the first hangs on the inlet that goes away.
    t_object *x = open_text("del.kivpat", document({{"t", "t 5", 20, 50},
                                                    {"sub", "p adder", 20, 80, sub_with_io()},
                                                    {"pr", "print out", 20, 120}},
                                                   {{"t", 0, "sub", 1}, {"sub", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "sub");
    t_object *sub = sub_of(x, "sub");
    ASSERT_EQ(linklist_getsize(jp(x)->lines), 2);
    // Freeing a box inside the subpatcher reaches out of it: the outer box loses an inlet, and the
    // outer patcher loses the cord that ended there, so 2 cords become 1.
    object_free(box_by_id(sub, "in-b"));
    EXPECT_EQ(jbox_numinlets(box), 1);
    EXPECT_EQ(linklist_getsize(jp(x)->lines), 1);
    // "in-a" was the left one already and keeps its 1.
    EXPECT_EQ(jinlet_getindex(box_by_id(sub, "in-a")), 1);
}

TEST_F(Nested, InletBoxesOfATopLevelPatcherHaveNoIndex)
{
    // The patcher is in no box, so there is no inlet that the box could stand for and the index is
    // 0.
    t_object *x = open_text("top.kivpat", document({{"in", "", 20, 20, "", "inlet"}}, {}));
    ASSERT_NE(x, nullptr);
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
    // A comment replaces the default sentence and is shown in quotes, which are not part of the
    // comment itself.
    object_attr_setsym(in, gensym("comment"), gensym("left operand"));
    object_method(in, gensym("assist"), nullptr, 2, 0, text);
    EXPECT_STREQ(text, "\"left operand\"");
}

// ---------------------------------------------------------------- no-edit marks

TEST_F(Nested, NoEditReachesEverySubpatcherAndAllowEditGentlyClearsIt)
{
    // Built from the inside out, because each text contains the whole of the next level down.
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
    // The word matters: "yes" leaves the marks in place, and "gently" is the one that takes them
    // off the whole tree.
    object_method(x, gensym("allowedit"), gensym("yes"));
    EXPECT_EQ(object_attr_getlong(i, gensym("noedit")), 1);
    object_method(x, gensym("allowedit"), gensym("gently"));
    EXPECT_EQ(object_attr_getlong(x, gensym("noedit")), 0);
    EXPECT_EQ(object_attr_getlong(i, gensym("noedit")), 0);
    // The attribute marks the tree too.
    object_attr_setlong(m, gensym("noedit"), 1);
    // The mark spreads downwards only. Setting it on the middle patcher reaches the inner one and
    // leaves x as it was.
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
    // Drops the output of loading, so that the refusal is the only error found below.
    console_rows();
    // sub already sits in box "a". Being offered "b" must leave its pointer alone, or two boxes
    // would claim one patcher.
    object_method(sub, gensym("imbed"), box_by_id(x, "b"));
    EXPECT_EQ(jp(sub)->box, box_by_id(x, "a"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"patcher: already in a box"}));
}

TEST_F(Nested, ImbedTakesOverTheEnclosingNoEditMark)
{
    t_object *x = open_text("lock.kivpat", document({}, {}));
    ASSERT_NE(x, nullptr);
    jp(x)->noedit = 1;
    // Both patchers are made directly and are in no box, so nothing else owns them and the test
    // frees them itself.
    auto *own = (t_object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    auto *plain = (t_object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(plain, nullptr);
    jp(own)->abstraction = 1;
    // A box of x stands in for the holder; the patchers only record it.
    t_object *boxed = open_text("holder.kivpat", document({{"h", "t b", 20, 20}}, {}));
    ASSERT_NE(boxed, nullptr);
    // This is the mark that plain takes over: it belongs to the patcher in which the holder box
    // lies.
    jp(boxed)->noedit = 1;
    t_object *holder = box_by_id(boxed, "h");
    object_method(plain, gensym("imbed"), holder);
    EXPECT_EQ(jp(plain)->noedit, 1);
    jp(own)->noedit = 0;
    jp(boxed)->abstraction = 0;
    object_method(own, gensym("imbed"), holder);
    EXPECT_EQ(jp(own)->abstraction, 1);
    // The holder never really held these two, so their pointers to it are taken away by hand
    // before they are freed.
    jp(plain)->box = jp(own)->box = nullptr;
    object_free(plain);
    object_free(own);
}

// ---------------------------------------------------------------- abstractions

std::string abstraction_adder()
{
    // "#1" stands for the first argument of the box that loads the file: "nestadd 10" makes the
    // inner object "+ 10", and "nestadd 1000" makes it "+ 1000".
    return document(
        {{"in", "", 20, 20, "", "inlet"}, {"plus", "+ #1", 20, 80}, {"out", "", 20, 140, "", "outlet"}},
        {{"in", 0, "plus", 0}, {"plus", 0, "out", 0}});
}

TEST_F(Nested, AnAbstractionTakesItsArgumentsInletsAndOutlets)
{
    // The file must be in the folder before the main document opens. The boxes name it without its
    // extension.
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
    // The box holds a patcher, not an object of a class called nestadd.
    EXPECT_EQ(object_classname(jb(box)->heldobject), gensym("jpatcher"));
    EXPECT_EQ(jbox_numinlets(box), 1);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    // Both boxes get the 3 from one outlet, and the one further right, at x 120, is served first.
    // So 3 + 1000 = 1003 is printed before 3 + 10 = 13.
    EXPECT_EQ(printed(), (std::vector<std::string>{"sum: 1003", "sum: 13"}));
}

TEST_F(Nested, AllowModMarksTheAbstractionAndItsFilelessSubpatchers)
{
    // The inner patcher has no file of its own; its content is saved within "nestmod.kivpat".
    write("nestmod.kivpat", document({{"inner", "p inner", 20, 20, patcher_json({}, {})}}, {}));
    t_object *x = open_text("modmain.kivpat", document({{"abs", "nestmod", 20, 80}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *abs = sub_of(x, "abs");
    ASSERT_NE(abs, nullptr);
    t_object *inner = sub_of(abs, "inner");
    ASSERT_NE(inner, nullptr);
    // A subpatcher inside an abstraction starts out marked against editing, without a message from
    // the test.
    EXPECT_EQ(object_attr_getlong(inner, gensym("noedit")), 1);
    // Sent to the inner patcher, the message works upwards to the abstraction whose file it
    // belongs to. Both count as edited from then on and lose their no-edit marks, while the
    // document around them is not touched.
    object_method(inner, gensym("allowmod"));
    EXPECT_EQ(jp(abs)->editedabstraction, 1);
    EXPECT_EQ(jp(inner)->editedabstraction, 1);
    EXPECT_EQ(jp(x)->editedabstraction, 0);
    EXPECT_EQ(object_attr_getlong(inner, gensym("noedit")), 0);
    EXPECT_EQ(object_attr_getlong(abs, gensym("noedit")), 0);
}

TEST_F(Nested, AnAbstractionContainingItselfIsStopped)
{
    write("selfref.kivpat", document({{"me", "selfref", 20, 20}}, {}));
    // A loop of two files: "ping" loads "pong", whose box asks for "ping" again while that is
    // still loading. So the name reported is "ping.kivpat", and comparing a file only with its
    // direct parent would not find the loop.
    write("ping.kivpat", document({{"other", "pong", 20, 20}}, {}));
    write("pong.kivpat", document({{"other", "ping", 20, 20}}, {}));
    t_object *x = open_text("loops.kivpat", document({{"a", "selfref", 20, 20}, {"b", "ping", 20, 60}}, {}));
    ASSERT_NE(x, nullptr);
    // Kept in a variable because the rows can be read only once and two messages are looked for.
    const std::vector<std::string> said = errors();
    ASSERT_FALSE(said.empty());
    // Looks through the whole list, since other errors may stand before or after the one wanted.
    auto said_it = [&](const std::string &text) {
        for (const std::string &e : said)
            if (e == text)
                return true;
        return false;
    };
    EXPECT_TRUE(said_it("patcher attempting to load itself: selfref.kivpat"));
    EXPECT_TRUE(said_it("patcher attempting to load itself: ping.kivpat"));
    // The boxes that would recurse hold nothing; the document itself loads.
    EXPECT_EQ(linklist_getsize(jp(x)->boxes), 2);
}

// ---------------------------------------------------------------- loadbang order

TEST_F(Nested, LoadbangReachesSubpatchersBeforeTheirPatcher)
{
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
    // Each patcher bangs the patchers inside it before its own loadbang objects, so the order is
    // from the deepest level outwards, although the "lb" box comes first in each document.
    EXPECT_EQ(printed(), (std::vector<std::string>{"inner: bang", "middle: bang", "top: bang"}));
}

TEST_F(Nested, ThousandsOfNestedLevelsLoadOrAreRefusedWithoutACrash)
{
    // The nested text is inserted without quoting, so it grows by a fixed amount for each of the
    // 3000 levels. With quoting, the backslashes would multiply at each level.
    std::string p = patcher_json({}, {});
    for (int i = 0; i < 3000; i++)
        p = patcher_json({{"s", "p deep", 20, 20, p}}, {});
    // Written without document(), as this text is far longer than the 256 bytes the loader looks
    // at.
    t_object *x = open_text("deep.kivpat", "{ \"patcher\" : " + p + " }");
    // Either way the walks must come back.
    if (x) {
        // The callback answers 0 for each patcher, so the walk is not stopped early and goes
        // through the whole tree; out stays null because no patcher was picked.
        t_object *out = nullptr;
        jpatcher_traverse(
            x, [](t_object *, void *) -> long { return 0; }, nullptr, &out);
        EXPECT_EQ(out, nullptr);
    }
}

// ---------------------------------------------------------------- thispatcher, pcontrol, pvar

// A patcher message that replies through the asking thispatcher's right outlet.
void reply_path(t_object *)
{
    // Outside a message from a thispatcher there is no outlet to ask for. The check makes the
    // message do nothing then.
    if (void *out = thispatcher_getoutlet2())
        outlet_anything(out, gensym("replied"), 0, nullptr);
}

TEST_F(Nested, ThisPatcherRepliesThroughTheAskingObjectOnly)
{
    // Adds a message to the living patcher class. It stays there for the rest of the process, so
    // its name must not be one that the patcher itself uses.
    class_addmethod(class_findbyname(gensym("nobox"), gensym("jpatcher")),
                    reinterpret_cast<method>(reinterpret_cast<void (*)()>(reply_path)), "nestedtest_reply",
                    0);
    t_object *x = open_text("tp.kivpat", document({{"tp1", "thispatcher", 20, 20},
                                                   {"tp2", "thispatcher", 120, 20},
                                                   {"pr1", "print one", 20, 60},
                                                   {"pr2", "print two", 120, 60}},
                                                  {{"tp1", 1, "pr1", 0}, {"tp2", 1, "pr2", 0}}));
    ASSERT_NE(x, nullptr);
    console_rows();
    // Both thispatchers belong to the same patcher and the message ends in the same function. Only
    // the print box behind "tp1" may show the reply, since that is the object that asked.
    object_method_typed(sub_of(x, "tp1"), gensym("nestedtest_reply"), 0, nullptr, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"one: replied"}));
    // The outlet is forgotten as soon as the message is done, so a later message to the patcher
    // cannot answer through an object that did not ask.
    EXPECT_EQ(thispatcher_getoutlet2(), nullptr);
    // bgcolor sets the locked background colour.
    t_atom c[4];
    // 0.25 for red, green and blue and 1 for alpha.
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 3 ? 1.0 : 0.25);
    object_method_typed(sub_of(x, "tp2"), gensym("bgcolor"), 4, c, nullptr);
    EXPECT_DOUBLE_EQ(jp(x)->locked_bgcolor.red, 0.25);
    // setactivetab with a float does nothing.
    t_atom f;
    atom_setfloat(&f, 1.5);
    object_method_typed(sub_of(x, "tp2"), gensym("setactivetab"), 1, &f, nullptr);
}

TEST_F(Nested, PcontrolReachesSubpatchersOnlyAndWaitsForTheQueue)
{
    // The outlet of the pcontrol goes to a subpatcher and also to a "+ 1" object, which is no
    // patcher and has to be passed over without an error.
    const std::string inner = patcher_json({{"in", "", 20, 20, "", "inlet"}}, {});
    t_object *x = open_text(
        "pc.kivpat",
        document({{"pc", "pcontrol", 20, 20}, {"sub", "p inner", 20, 60, inner}, {"plus", "+ 1", 120, 60}},
                 {{"pc", 0, "sub", 0}, {"pc", 0, "plus", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *pc = sub_of(x, "pc");
    console_rows();
    // A number first is no file name: nothing is loaded.
    t_atom n;
    atom_setlong(&n, 3);
    object_method_typed(pc, gensym("load"), 1, &n, nullptr);
    object_method_typed(pc, gensym("close"), 0, nullptr, nullptr);
    object_method_typed(pc, gensym("enable"), 1, &n, nullptr);
    // close and enable are carried out from the queue, not at the call. The queue has to be run
    // before the errors are read, or the check would come too early to mean anything.
    sched_dequeue();
    EXPECT_TRUE(errors().empty());
}

// "pvar four 2" follows the box whose varname is "four" and has two outlets of its own, fewer than
// the four of "t 1 2 3 4".
TEST_F(Nested, PvarFollowsItsNameAndPassesOnItsOutlets)
{
    t_object *x =
        open_text("pv.kivpat", document({{"pv", "pvar four 2", 20, 20},
                                         {"t", "t 1 2 3 4", 20, 60, "", "newobj", "\"varname\" : \"four\""},
                                         {"t2", "t 5 6", 120, 60},
                                         {"a", "print a", 20, 100},
                                         {"b", "print b", 120, 100}},
                                        {{"pv", 0, "a", 0}, {"pv", 1, "b", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *pv = sub_of(x, "pv");
    console_rows();
    object_method_typed(pv, gensym("bang"), 0, nullptr, nullptr);
    // Only the first two of the four outlets come out, right to left.
    EXPECT_EQ(printed(), (std::vector<std::string>{"b: 2", "a: 1"}));
    // The name taken away detaches the pvar; another box taking it attaches it there.
    // The patcher tells its pvars when a box loses or takes a name.
    object_attr_setsym(box_by_id(x, "t"), gensym("varname"), gensym("gone"));
    // The test reports the change itself. The old name is reported as lost after the box has given
    // it up, and the new one as taken when "t2" already carries it, so the pvar finds the right
    // box.
    jpatcher_varname_unset(x, gensym("four"));
    object_attr_setsym(box_by_id(x, "t2"), gensym("varname"), gensym("four"));
    jpatcher_varname_set(x, gensym("four"));
    console_rows();
    // "t" no longer has the name, so its output must not reach the pvar any more.
    object_method_typed(sub_of(x, "t"), gensym("bang"), 0, nullptr, nullptr);
    EXPECT_TRUE(printed().empty());
    object_method_typed(pv, gensym("bang"), 0, nullptr, nullptr);
    // The pvar now stands for "t 5 6", and its two outlets carry 6 and then 5, again from right to
    // left.
    EXPECT_EQ(printed(), (std::vector<std::string>{"b: 6", "a: 5"}));
    char text[512] = "";
    object_method(pv, gensym("assist"), nullptr, 1, 0, text);
    EXPECT_STREQ(text, "Messages for Object four (Connected)");
    // The named box freed: the pvar lets go of it and keeps working.
    object_free(box_by_id(x, "t2"));
    console_rows();
    // With nothing attached, a bang is taken and leads to no output. The pointer to the freed box
    // must not be used here.
    object_method_typed(pv, gensym("bang"), 0, nullptr, nullptr);
    EXPECT_TRUE(printed().empty());
    // "gone" is the name that "t" was given above, so the pvar attaches to that box at once and
    // its numbers come out again.
    object_method(pv, gensym("setname"), gensym("gone"));
    object_method_typed(pv, gensym("bang"), 0, nullptr, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"b: 2", "a: 1"}));
}

TEST_F(Nested, APvarMadeBeforeItsBoxConnectsAtLoadbang)
{
    // The pvar stands before its box in the document, so no box named "late" exists yet when it is
    // made. The bang sent to "t" below shows that the connection was made up for by the end of
    // loading.
    t_object *x =
        open_text("pvlate.kivpat", document({{"pv", "pvar late", 20, 20},
                                             {"t", "t 9", 20, 60, "", "newobj", "\"varname\" : \"late\""},
                                             {"a", "print late", 20, 100}},
                                            {{"pv", 0, "a", 0}}));
    ASSERT_NE(x, nullptr);
    console_rows();
    object_method_typed(sub_of(x, "t"), gensym("bang"), 0, nullptr, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"late: 9"}));
}

TEST_F(Nested, ABadPvarOutletCountIsRefused)
{
    t_object *x = open_text("pvbad.kivpat", document({{"pv", "pvar thing -2", 20, 20}}, {}));
    ASSERT_NE(x, nullptr);
    // A negative count must not become a number of outlets; the box is still in the document but
    // has none.
    EXPECT_EQ(jbox_numoutlets(box_by_id(x, "pv")), 0);
}

// ---------------------------------------------------------------- bpatchers

t_object *bp_patcher(t_object *box)
{
    t_object *held = jb(box)->heldobject;
    // A bpatcher box that shows nothing may hold itself. That case counts as no patcher, the same
    // as holding null.
    return (held && held != box) ? held : nullptr;
}

TEST_F(Nested, ABpatcherShowsItsFileWithArgumentsInletsAndOutlets)
{
    write("bpadd.kivpat", abstraction_adder());
    // The bpatcher gets its file and its arguments as entries of the box and not as text. Its args
    // take the place of "#1", so the 4 sent by the loadbang comes out as 4 + 20 = 24.
    t_object *x = open_text(
        "bpmain.kivpat",
        document({{"lb", "loadbang", 20, 20},
                  {"t", "t 4", 20, 50},
                  {"bp", "", 20, 80, "", "bpatcher", "\"name\" : \"bpadd.kivpat\", \"args\" : [ 20 ]"},
                  {"pr", "print bp", 20, 220}},
                 {{"lb", 0, "t", 0}, {"t", 0, "bp", 0}, {"bp", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "bp");
    ASSERT_NE(box, nullptr);
    t_object *p = bp_patcher(box);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jp(p)->box, box);
    EXPECT_EQ(jbox_numinlets(box), 1);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    EXPECT_EQ(printed(), (std::vector<std::string>{"bp: 24"}));
}

TEST_F(Nested, AnEmbeddedBpatcherIsSavedUnderPatcherAndReplacedKeepsItsCords)
{
    write("bpadd.kivpat", abstraction_adder());
    // The embedded content adds 1 and the file adds its first argument, so the printed number
    // tells which of the two the box is showing.
    const std::string embedded = patcher_json(
        {{"in", "", 20, 20, "", "inlet"}, {"plus", "+ 1", 20, 80}, {"out", "", 20, 140, "", "outlet"}},
        {{"in", 0, "plus", 0}, {"plus", 0, "out", 0}});
    t_object *x =
        open_text("bpemb.kivpat", document({{"t", "t 4", 20, 50},
                                            {"bp", "", 20, 80, embedded, "bpatcher", "\"embed\" : 1"},
                                            {"pr", "print e", 20, 220}},
                                           {{"t", 0, "bp", 0}, {"bp", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "bp");
    t_object *p = bp_patcher(box);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jbox_numinlets(box), 1);
    console_rows();
    object_method_typed(sub_of(x, "t"), gensym("bang"), 0, nullptr, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"e: 5"}));
    // Saving writes the content under "patcher".
    t_dictionary *d = dictionary_new();
    // The box writes itself into d, which the test made and frees again.
    object_method(box, gensym("jsave"), d);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patcher")));
    object_free(d);
    // Replaced by a file: the cords attached to the box are made again.
    ASSERT_EQ(linklist_getsize(jp(x)->lines), 2);
    object_attr_setlong(box, gensym("embed"), 0);
    // The embed mark is taken off first, so that the box is one that shows a file when it is told
    // which. The old content goes with its inlet and its outlet, on which both cords hang.
    object_method(box, gensym("replace"), gensym("bpadd.kivpat"));
    // An ASSERT, because the next line looks inside the patcher.
    ASSERT_NE(bp_patcher(box), nullptr);
    EXPECT_NE(box_by_id(bp_patcher(box), "plus"), nullptr);
    EXPECT_EQ(linklist_getsize(jp(x)->lines), 2);
    console_rows();
    object_method_typed(sub_of(x, "t"), gensym("bang"), 0, nullptr, nullptr);
    // The box has no arguments, so "+ #1" adds nothing and the 4 comes out as it went in. This
    // also shows that the two cords carry messages again and are not just counted.
    EXPECT_EQ(printed(), (std::vector<std::string>{"e: 4"}));
}

TEST_F(Nested, NewArgumentsReloadAFileBackedBpatcherButNotAnEmbeddedOne)
{
    write("bpadd.kivpat", abstraction_adder());
    t_object *x = open_text(
        "bpargs.kivpat",
        document({{"t", "t 4", 20, 50},
                  {"bp", "", 20, 80, "", "bpatcher", "\"name\" : \"bpadd.kivpat\", \"args\" : [ 20 ]"},
                  {"emb", "", 200, 80, patcher_json({}, {}), "bpatcher", "\"embed\" : 1"},
                  {"pr", "print bp", 20, 220}},
                 {{"t", 0, "bp", 0}, {"bp", 0, "pr", 0}}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "bp");
    t_atom a;
    atom_setlong(&a, 300);
    // Setting the attribute loads the file again with the new argument, and the cords survive
    // that: 4 + 300 = 304.
    object_attr_setvalueof(box, gensym("args"), 1, &a);
    console_rows();
    object_method_typed(sub_of(x, "t"), gensym("bang"), 0, nullptr, nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"bp: 304"}));
    t_object *emb = box_by_id(x, "emb");
    t_object *before = bp_patcher(emb);
    object_attr_setvalueof(emb, gensym("args"), 1, &a);
    EXPECT_EQ(errors(), (std::vector<std::string>{"args will be updated when patcher is reloaded"}));
    // An embedded patcher has no file to be read again, and reloading would lose its content. It
    // stays the same object, and the console says when the arguments will count.
    EXPECT_EQ(bp_patcher(emb), before);
}

// The box's own menu names what it shows: the original file of a
// file-backed box, the content of an embedded one; a box showing nothing
// offers nothing.
TEST_F(Nested, ABpatchersMenuNamesItsFileOrItsEmbeddedContent)
{
    write("bpadd.kivpat", abstraction_adder());
    t_object *x = open_text(
        "bpmenu.kivpat", document({{"file", "", 20, 80, "", "bpatcher", "\"name\" : \"bpadd.kivpat\""},
                                   {"emb", "", 200, 80, patcher_json({}, {}), "bpatcher", "\"embed\" : 1"},
                                   {"gone", "", 20, 200, "", "bpatcher", "\"name\" : \"nosuchfile.kivpat\""}},
                                  {}));
    ASSERT_NE(x, nullptr);
    // The labels are expected in menu order. An empty list means that the box offers nothing, as
    // when its file was not found.
    struct Case {
        const char *id;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"file", {"Open Original bpadd.kivpat", "New View of bpadd.kivpat"}},
        {"emb", {"New Patcher With Contents of Embedded Patcher", "New View of Embedded Patcher"}},
        {"gone", {}},
    };
    for (const Case &c : cases) {
        t_atomarray *labels = nullptr;
        // The number of entries comes back as the return value, in the place of a pointer, and the
        // labels come through the last argument. The array may stay null; if there is one, the
        // caller frees it.
        const auto n = reinterpret_cast<t_atom_long>(
            object_method(box_by_id(x, c.id), gensym("contextmenu"), nullptr, &labels));
        std::vector<std::string> got;
        long ac = 0;
        t_atom *av = nullptr;
        if (labels)
            atomarray_getatoms(labels, &ac, &av);
        for (long i = 0; i < ac; i++)
            got.push_back(atom_getsym(av + i)->name);
        if (labels)
            object_free(labels);
        // The number returned and the labels are compared apart, so the two cannot disagree
        // without a failure.
        EXPECT_EQ(n, t_atom_long(c.labels.size())) << c.id;
        EXPECT_EQ(got, c.labels) << c.id;
    }
}

TEST_F(Nested, ABoxMarkedNotToTakeInletsGetsNone)
{
    t_object *x = open_text("noimbed.kivpat", document({{"t", "t b", 20, 20}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *holder = box_by_id(x, "t");
    t_object *sub = open_text("noimbedsub.kivpat", document({{"in", "", 20, 20, "", "inlet"}}, {}));
    ASSERT_NE(sub, nullptr);
    // The mark is found by its key; the holder is stored there by reference, so no further object
    // has to be made or freed for it.
    object_obex_storeflags(holder, gensym("##noimbedinoutlets##"), holder, CONTAINER_FLAG_REF);
    const long before = jbox_numinlets(holder);
    // An inlet box that is told of a box normally adds an inlet to it. With the mark in place the
    // number has to stay what it was.
    object_method(box_by_id(sub, "in"), gensym("imbed"), holder);
    EXPECT_EQ(jbox_numinlets(holder), before);
}

TEST_F(Nested, AnOldFormatCommentGoesToTheNextInletBoxOnly)
{
    t_kivclass *c = class_findbyname(gensym("box"), gensym("inlet"));
    ASSERT_NE(c, nullptr);
    using t_stdargs = t_kiv_err (*)(t_object *, t_dictionary *, t_symbol *, long, t_atom *);
    // The method is fetched from the class and called without an object, since it only turns old
    // arguments into entries of a dictionary.
    auto fn = reinterpret_cast<t_stdargs>(reinterpret_cast<void (*)()>(class_method(c, gensym("stdargs"))));
    t_atom words[2];
    atom_setsym(words, gensym("left"));
    atom_setsym(words + 1, gensym("operand"));
    // Leaves the comment waiting for the next inlet box that is made from old arguments. The two
    // words are joined by one space.
    jinlet_comlet(gensym("comlet"), 2, words);
    t_atom xy[3];
    atom_setlong(xy, 10);
    atom_setlong(xy + 1, 20);
    atom_setlong(xy + 2, 15);
    t_dictionary *first = dictionary_new();
    t_dictionary *second = dictionary_new();
    // The order of these two calls is what the test is about: the first takes the waiting comment,
    // and the second finds none left.
    EXPECT_EQ(fn(nullptr, first, gensym("inlet"), 3, xy), 0);
    EXPECT_EQ(fn(nullptr, second, gensym("inlet"), 3, xy), 0);
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(first, gensym("comment"), &text), 0);
    EXPECT_STREQ(text, "left operand");
    EXPECT_FALSE(dictionary_hasentry(second, gensym("comment")));
    long n = 0;
    t_atom *r = nullptr;
    dictionary_getatoms(first, gensym("patching_rect"), &n, &r);
    // Three arguments, x, y and one size, become a rectangle of four values. The size of 15 is
    // used for the height too.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(r + 3), 15.0);
    object_free(first);
    object_free(second);
}

TEST_F(Nested, AMissingBpatcherFileShowsNothingAndKeepsItsName)
{
    t_object *x =
        open_text("bpmiss.kivpat",
                  document({{"bp", "", 20, 80, "", "bpatcher", "\"name\" : \"nosuchfile.kivpat\""}}, {}));
    ASSERT_NE(x, nullptr);
    // Read right after loading, before other calls can add errors of their own. The last row is
    // the one compared, as the loader may have said something before it.
    const std::vector<std::string> said = errors();
    t_object *box = box_by_id(x, "bp");
    EXPECT_EQ(bp_patcher(box), nullptr);
    // The name stays although nothing was found, so saving the document does not lose it.
    EXPECT_EQ(object_attr_getsym(box, gensym("name")), gensym("nosuchfile.kivpat"));
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "bpatcher: error loading patcher nosuchfile.kivpat");
}

TEST_F(Nested, ExtractShowsTheInnerEmbeddedBpatcherAtItsSize)
{
    const std::string inner = patcher_json({{"plus", "+ 1", 20, 80}}, {});
    // Two rectangles are written for this box: the usual 30 by 22 and then 77 by 55 from the
    // further entries. The second one counts.
    write("bpouter.kivpat", document({{"ib", "", 20, 20, inner, "bpatcher",
                                       "\"embed\" : 1, \"patching_rect\" : [ 20.0, 20.0, 77.0, 55.0 ]"}},
                                     {}));
    t_object *x = open_text(
        "bpext.kivpat",
        document({{"bp", "", 30, 40, "", "bpatcher", "\"name\" : \"bpouter.kivpat\", \"extract\" : 1"}}, {}));
    ASSERT_NE(x, nullptr);
    t_object *box = box_by_id(x, "bp");
    t_object *p = bp_patcher(box);
    ASSERT_NE(p, nullptr);
    // "plus" lies in the embedded patcher, so the outer box shows that one directly and not the
    // file's patcher around it.
    EXPECT_NE(jpatcher_getboxfromid(p, gensym("plus")), nullptr);
    EXPECT_DOUBLE_EQ(jb(box)->patching_rect.width, 77.0);
    EXPECT_DOUBLE_EQ(jb(box)->patching_rect.height, 55.0);
    // Only the size comes from the inner box. The position remains that of the outer box, 30 and
    // not 20.
    EXPECT_DOUBLE_EQ(jb(box)->patching_rect.x, 30.0);
}

TEST_F(Nested, OldFormatBpatcherArguments)
{
    t_object *x = open_text("bpold.kivpat", document({}, {}));
    ASSERT_NE(x, nullptr);
    t_kivclass *c = class_findbyname(gensym("box"), gensym("bpatcher"));
    ASSERT_NE(c, nullptr);
    // Six numbers, the file name at index 6, a number and then two more atoms. Of the three atoms
    // behind the name, two come out as args.
    t_atom av[10];
    for (int i = 0; i < 6; i++)
        atom_setlong(av + i, 10 * (i + 1));
    atom_setsym(av + 6, gensym("thing.kivpat"));
    atom_setlong(av + 7, 3);
    atom_setlong(av + 8, 7);
    atom_setsym(av + 9, gensym("more"));
    t_dictionary *d = dictionary_new();
    using t_stdargs = t_kiv_err (*)(t_object *, t_dictionary *, t_symbol *, long, t_atom *);
    auto fn = reinterpret_cast<t_stdargs>(reinterpret_cast<void (*)()>(class_method(c, gensym("stdargs"))));
    EXPECT_EQ(fn(nullptr, d, gensym("bpatcher"), 10, av), 0);
    t_symbol *name = nullptr;
    t_atom_long embed = 0, border = 0;
    dictionary_getsym(d, gensym("name"), &name);
    dictionary_getlong(d, gensym("embed"), &embed);
    dictionary_getlong(d, gensym("border"), &border);
    EXPECT_EQ(name, gensym("thing.kivpat"));
    EXPECT_EQ(embed, 1);
    EXPECT_EQ(border, 1);
    long n = 0;
    t_atom *args = nullptr;
    dictionary_getatoms(d, gensym("args"), &n, &args);
    EXPECT_EQ(n, 2);
    // Five values end before the place of the file name, which is too few, and the call is
    // refused.
    EXPECT_EQ(fn(nullptr, d, gensym("bpatcher"), 5, av), -1);
    object_free(d);
}

// ---------------------------------------------------------------- the example document

TEST_F(Nested, TheNestedExampleAddsInItsSubpatcherAndScalesInItsAbstraction)
{
    t_object *x = open(modeltest::examples() / "nested.kivpat");
    ASSERT_NE(x, nullptr);
    // (3 + 10) * 2
    EXPECT_EQ(printed(), (std::vector<std::string>{"result: 26"}));
    t_object *abs = sub_of(x, "obj-4");
    ASSERT_NE(abs, nullptr);
    char text[512] = "";
    object_method(box_by_id(abs, "obj-1"), gensym("assist"), nullptr, 2, 0, text);
    EXPECT_STREQ(text, "\"a number\"");
    // What the find results call each nested patcher.
    const struct {
        t_object *patcher;
        const char *description;
    } cases[] = {
        {sub_of(x, "obj-3"), "subpatcher add-ten"}, {abs, "abstraction nested_scale.kivpat"}, {x, ""}};
    for (const auto &c : cases) {
        // Filled beforehand, so that the empty description expected for the document itself must
        // really have been written and was not just left over.
        char d[64] = "unchanged";
        jpatcher_getdescription(c.patcher, d, sizeof d);
        EXPECT_STREQ(d, c.description);
    }
}

} // namespace

namespace
{

// ---------------------------------------------------------------- the file list

TEST_F(Nested, TheFileListNamesEachAbstractionAndLoadedClassOnceAbstractionsFirst)
{
    // "zeta" is written first and also stands first in the document, yet "alpha" is expected first
    // in the list: the abstractions are sorted by name.
    write("zeta.kivpat", abstraction_adder());
    write("alpha.kivpat", abstraction_adder());
    // "zeta" and "+" are each used twice with different arguments but may be listed only once.
    // That leaves four lines: the heading, two abstractions and one class.
    t_object *x = open_text("listing.kivpat", document({{"z1", "zeta 1", 20, 20},
                                                        {"a1", "alpha 2", 20, 60},
                                                        {"z2", "zeta 3", 20, 100},
                                                        {"plus", "+ 1", 20, 140},
                                                        {"plus2", "+ 2", 20, 180}},
                                                       {}));
    ASSERT_NE(x, nullptr);
    // "+" stands for a class loaded from a file of a folder.
    t_kivclass *plus = object_class(jbox_get_object(box_by_id(x, "plus")));
    const short before = class_getpath(plus);
    // The class is shared by all patchers of the process, so its path is changed only around this
    // one call and put back before the first check that could end the test.
    class_setpath(plus, path_getdefault());
    char *text = jpatcher_filelist_text(x);
    class_setpath(plus, before);
    ASSERT_NE(text, nullptr);
    std::vector<std::string> lines;
    // Cuts the text at its line ends. A last line without an end is taken too, and a line end at
    // the very end of the text adds no empty line.
    for (const char *p = text; *p;) {
        const char *end = std::strchr(p, '\n');
        lines.emplace_back(p, end ? size_t(end - p) : std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    // The text belongs to the caller. The lines are copies, so it can be freed before they are
    // checked.
    sysmem_freeptr(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Externals and subpatcher files for listing:");
    EXPECT_EQ(lines[1].rfind("Abstraction    alpha.kivpat", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Abstraction    zeta.kivpat", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Kiv Object     +.kvo", 0), 0u) << lines[3];
    // The paths start in one column: the longest name plus 19.
    const size_t column = std::string("alpha.kivpat").size() + 19;
    // "alpha.kivpat" has 12 characters, which puts the first slash at 12 + 19 = 31. The shorter
    // "+.kvo" must be padded to reach the same place.
    EXPECT_EQ(lines[1].find('/'), column);
    EXPECT_EQ(lines[3].find('/'), column);
    // The last 12 characters are the length of the file name: the path shown goes down to the file
    // and does not stop at its folder.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 12), "alpha.kivpat");
}

} // namespace
