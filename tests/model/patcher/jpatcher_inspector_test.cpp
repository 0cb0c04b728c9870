// A patcher's answers to the inspector, the menu of the box that holds it,
// the box transforms and the tab bar's look-ups.
#include "tests/model/model_test_support.h"

#include "kiv_atomarray.h"
#include "kiv_jbox.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_inspector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

// A null array gives an empty list. The texts are copied, so the result outlives the array.
std::vector<std::string> texts(t_atomarray *a)
{
    std::vector<std::string> out;
    long ac = 0;
    t_atom *av = nullptr;
    if (a)
        atomarray_getatoms(a, &ac, &av);
    for (long i = 0; i < ac; i++)
        out.emplace_back(atom_getsym(av + i)->name);
    return out;
}

class PatcherAnswers : public modeltest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        const std::string sub = R"({ "fileversion" : 1, "rect" : [ 0.0, 0.0, 200.0, 100.0 ] })";
        host = open_text(
            R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0.0, 0.0, 400.0, 300.0 ], "boxes" : [ )"
            R"({ "box" : { "kivclass" : "newobj", "id" : "a", "text" : "p one two", "patching_rect" : [ 50.0, 10.0, 60.0, 22.0 ], "patcher" : )" +
            sub +
            R"( } }, )"
            R"({ "box" : { "kivclass" : "bpatcher", "id" : "b", "embed" : 1, "patching_rect" : [ 200.0, 10.0, 100.0, 60.0 ], "patcher" : )" +
            sub + R"( } } ] } })" + std::string(256, ' '));
        // A fatal failure here keeps the test body from running, so the tests use host without
        // checking it.
        ASSERT_NE(host, nullptr);
    }
    // Gives the patcher held by the box with this id, or null when there is no such box. The box
    // keeps it, so callers don't free it.
    t_object *sub(const char *id)
    {
        t_object *box = jpatcher_getboxfromid(host, gensym(id));
        return box ? reinterpret_cast<t_jbox *>(box)->heldobject : nullptr;
    }
    // Opened anew for each test, so the names and flags a test writes into the patchers don't
    // reach the next.
    t_object *host = nullptr;
};

TEST_F(PatcherAnswers, TheInspectorGetsThePatchersWindowColourTitleFontsAndToolbar)
{
    jp(host)->name = gensym("song");
    t_rect r{};
    // The answer is a rectangle for the inspector, unrelated to the patcher's own 400 by 300.
    object_method(host, gensym("inspector_rect"), &r);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 560);
    EXPECT_EQ(r.height, 500);
    t_jrgba c{};
    object_method(host, gensym("inspector_color"), &c);
    EXPECT_DOUBLE_EQ(c.red, 243 / 255.0);
    EXPECT_DOUBLE_EQ(c.alpha, 1.0);
    t_symbol *title = nullptr, *toolbar = nullptr, *name = nullptr, *size = nullptr, *face = nullptr;
    // The title is built from the patcher's name, which is why the name is set before asking.
    object_method(host, gensym("inspector_title"), &title);
    ASSERT_TRUE(title);
    EXPECT_STREQ(title->name, "song inspector");
    object_method(host, gensym("inspector_toolbarid"), &toolbar);
    EXPECT_EQ(toolbar, gensym("patcherinspector"));
    // The answers are the symbols default_fontname and its companions, not the font values
    // themselves.
    object_method(host, gensym("inspector_fontattr"), &name, &size, &face);
    EXPECT_EQ(name, gensym("default_fontname"));
    EXPECT_EQ(size, gensym("default_fontsize"));
    EXPECT_EQ(face, gensym("default_fontface"));
}

TEST_F(PatcherAnswers, TheHoldingBoxsMenuOffersWhatFitsThePatcher)
{
    t_atomarray *labels = nullptr;
    // An embedded subpatcher in an object box: nothing.
    EXPECT_EQ(jpatcher_contextmenu(sub("a"), 0, &labels), 0);
    // With nothing to offer, the output stays null and there is no array to free.
    EXPECT_EQ(labels, nullptr);
    // An unedited abstraction: open its original, named without brackets.
    jp(sub("a"))->abstraction = 1;
    jp(sub("a"))->name = gensym("[drums]");
    // The count returned matches the labels, and the caller owns the array. The brackets of
    // "[drums]" are dropped before the name is put in quotes.
    EXPECT_EQ(jpatcher_contextmenu(sub("a"), 0, &labels), 1);
    EXPECT_EQ(texts(labels), std::vector<std::string>{"Open Original \"drums\""});
    object_free(labels);
    jp(sub("a"))->editedabstraction = 1;
    // Only the count is checked: labels was freed above and isn't read again until the next call
    // fills it.
    EXPECT_EQ(jpatcher_contextmenu(sub("a"), 0, &labels), 0) << "an edited one offers nothing";
    // Shown in its box: a new patcher with its contents, a new view.
    jp(sub("b"))->name = gensym("inner");
    // Box "b" is a bpatcher, so its patcher is shown in place and gets two entries, in this order.
    EXPECT_EQ(jpatcher_contextmenu(sub("b"), 0, &labels), 2);
    EXPECT_EQ(texts(labels),
              (std::vector<std::string>{"New Patcher With Contents of inner", "New View of inner"}));
    object_free(labels);
}

TEST_F(PatcherAnswers, TransformsGiveTheReplacingBoxesDictionary)
{
    t_object *p = sub("a");
    // Starts at neither answer, so the 0 below must have been written by the call.
    long enabled = -1;
    jpatcher_transfprm_subpatcher_enable(p, &enabled);
    EXPECT_EQ(enabled, 0) << "an embedded subpatcher is no abstraction";

    // Embedded: the bpatcher embeds the patcher's document.
    t_dictionary *d = nullptr;
    // The new dictionary belongs to the caller, who frees it after each transform.
    jpatcher_transform_tobpatcher(p, gensym("transform_tobpatcher"), &d);
    ASSERT_TRUE(d);
    t_symbol *cls = nullptr;
    dictionary_getsym(d, gensym("kivclass"), &cls);
    EXPECT_EQ(cls, gensym("bpatcher"));
    t_atom_long embed = 0;
    dictionary_getlong(d, gensym("embed"), &embed);
    EXPECT_EQ(embed, 1);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patcher")));
    long ac = 0;
    t_atom *av = nullptr;
    // The box text "p one two" leaves "one" and "two" as arguments. The atoms are read before the
    // dictionary is freed, as they may lie inside it.
    ASSERT_EQ(dictionary_getatoms(d, gensym("args"), &ac, &av), 0);
    ASSERT_EQ(ac, 2) << "the atoms after the first";
    EXPECT_EQ(atom_getsym(av), gensym("one"));
    object_free(d);

    // An abstraction: the bpatcher names it, with the same arguments.
    jp(p)->path = 1;
    jp(p)->name = gensym("drums");
    // With a path and a name the same patcher now counts as an abstraction, which turns the answer
    // from 0 to 1.
    jpatcher_transfprm_subpatcher_enable(p, &enabled);
    EXPECT_EQ(enabled, 1);
    jpatcher_transform_tobpatcher(p, gensym("transform_tobpatcher"), &d);
    ASSERT_TRUE(d);
    t_symbol *name = nullptr;
    dictionary_getsym(d, gensym("name"), &name);
    EXPECT_EQ(name, gensym("drums"));
    // The name replaces the embedded document, so the dictionary carries one or the other.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("patcher")));
    ASSERT_EQ(dictionary_getatoms(d, gensym("args"), &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    object_free(d);

    jpatcher_transform_tosubpatcher(p, gensym("transform_tosubpatcher"), &d);
    ASSERT_TRUE(d);
    t_symbol *text = nullptr;
    dictionary_getsym(d, gensym("text"), &text);
    ASSERT_TRUE(text);
    // The whole old text is kept behind the word "patcher", including its first atom "p", unlike
    // the args above.
    EXPECT_STREQ(text->name, "patcher p one two");
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patcher")));
    object_free(d);
}

TEST_F(PatcherAnswers, TabsAreFoundByTitleOrNameAndByPlace)
{
    // Only box "a" is put on a tab, so the host's tabs are itself at 0 and this patcher at 1.
    object_attr_setlong(sub("a"), gensym("showontab"), 1);
    jp(sub("a"))->name = gensym("first");
    // No title is set here, so the match comes from the name.
    EXPECT_EQ(jpatcher_gettabpatcherbyname(host, gensym("first")), sub("a"));
    EXPECT_EQ(jpatcher_gettabpatcherbyname(host, gensym("nothing")), nullptr);
    // The message takes its argument untyped, so the index travels as a pointer value and the
    // result is cast back.
    t_object *byindex = static_cast<t_object *>(
        object_method(host, gensym("gettabpatcherbyindex"), reinterpret_cast<void *>(1)));
    EXPECT_EQ(byindex, sub("a")) << "after the host's own tab";
    // Past the last tab and below zero both give null.
    EXPECT_EQ(jpatcher_gettabpatcherbyindex(host, 5), nullptr);
    EXPECT_EQ(jpatcher_gettabpatcherbyindex(host, -1), nullptr);
}

TEST_F(PatcherAnswers, TheSmallMessagesSetTheNamespaceAndSayNothingOfTheOrigin)
{
    t_atom a;
    atom_setsym(&a, gensym("box"));
    object_method_typed(host, gensym("setclassnamespace"), 1, &a, nullptr);
    EXPECT_EQ(jp(host)->classnamespace, gensym("box"));
    t_atom xy[2];
    atom_setlong(xy, 3);
    atom_setlong(xy + 1, 4);
    // Empties the console rows, so that the check below sees only what the next two messages post.
    console_rows();
    object_method_typed(host, gensym("origin"), 2, xy, nullptr);
    // Fewer than two atoms: no error with a link.
    object_method_typed(host, gensym("errorwithlink"), 1, &a, nullptr);
    EXPECT_TRUE(console_rows().empty()) << "neither says anything";
    // Without a window to show it in, an error goes to the console.
    atom_setsym(&a, gensym("broken"));
    object_method_typed(host, gensym("error"), 1, &a, nullptr);
    const auto rows = console_rows();
    // Stops the test before rows[0] is read if nothing was posted.
    ASSERT_EQ(rows.size(), 1u);
    // Looks for the word within the row, so other text around it doesn't matter.
    EXPECT_NE(rows[0].text.find("broken"), std::string::npos);
}

} // namespace
