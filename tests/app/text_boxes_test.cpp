// The comment, message and text button boxes in the started program,
// headless: a click on a text button bangs the message box its cord leads
// to, whose parts after a semicolon reach the receivers they name and whose
// first part leaves its outlet, with "$1".."$9" standing for what came in
// ("set", "append" and "prepend" change its text); the About window's button is wired to its
// hidden message so, and a comment keeps the text it was given.
#include "support/started_program.h"

#include "app/sysabout.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Drives comment, message and textbutton boxes in patchers and checks their texts, cords and
// output. Initialising this variable registers the started program with the test framework before
// any test runs, and the framework owns it from then on. The tests find their boxes by varname;
// those that send something read the result as lines of text from Heard objects, reached through
// an outlet or through the thing of a receiver's symbol. Those symbols are shared by the whole
// process, so they are cleared before the Heard objects are freed.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Records every message it gets as text.
struct Heard {
    // Has to stay first, because the same address is used both as a Heard and as a t_object.
    t_object ob;
    // A pointer, because object_alloc gives raw memory in which no vector is constructed; it must
    // be set before the first message arrives.
    std::vector<std::string> *what;
};

void heard_anything(Heard *x, t_symbol *s, long ac, t_atom *av)
{
    std::string line = s->name;
    char *text = nullptr;
    long size = 0;
    // Selector hello with atoms 2 and 3 becomes "hello 2 3"; without atoms the line is the bare
    // selector. The call allocates the text, which is freed below once copied.
    if (ac > 0 && atom_gettext(ac, av, &size, &text, 0) == 0 && text)
        line += std::string(" ") + text;
    sysmem_freeptr(text);
    x->what->push_back(line);
}

t_kivclass *heard_class()
{
    // Built on the first call and reused, so the class is made just once.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("textboxes_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(heard_anything)), "anything",
                        A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(heard_anything)), "list",
                        A_GIMME, 0);
        return k;
    }();
    return c;
}

// What a view does with a press and release at a point of the box.
void click(t_object *box, t_pt at)
{
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    for (const char *msg : {"mousedown", "mouseup"}) {
        // t_pt goes by value, which the pointer arguments of object_method cannot carry, so the
        // method is looked up and called through its real signature.
        auto m = reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(box, sym(msg))));
        ASSERT_NE(m, nullptr) << msg;
        m(box, nullptr, at, 0);
    }
}

std::string text_of(t_object *box)
{
    long size = 0;
    char *text = nullptr;
    object_method(jbox_get_textfield(box), sym("gettextptr"), &text, &size);
    // The pointer belongs to the text field, so the text is copied and not freed.
    return text ? text : "";
}

TEST(TextBoxes, AClickedButtonBangsItsMessageWhichReachesTheNamedReceivers)
{
    // The cord runs from outlet 0 of the button to inlet 0 of the message. The message's text has
    // three parts: "first 1" for its own outlet, where nothing is connected, and one each for
    // textboxes_a and textboxes_b.
    const std::string doc =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 300, 200 ], \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"textbutton\", \"varname\" : \"tb\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 10, 10, 80, 20 ], \"text\" : \"Go\" } }, "
        "{ \"box\" : { \"kivclass\" : \"message\", \"varname\" : \"mm\", \"id\" : \"obj-2\", "
        "\"patching_rect\" : [ 10, 50, 160, 22 ], \"text\" : \"first 1; textboxes_a hello 2 3; textboxes_b "
        "bye\" } }, "
        "{ \"box\" : { \"kivclass\" : \"comment\", \"varname\" : \"cc\", \"id\" : \"obj-3\", "
        "\"patching_rect\" : [ 10, 90, 160, 22 ], \"text\" : \"a note\" } } ], "
        "\"lines\" : [ { \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-2\", 0 ] "
        "} } ] } }";
    t_object *p = jpatcher_load_frombuffer("texts.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
    ASSERT_TRUE(p);
    t_object *tb = jpatcher_getnamedbox_ex(p, sym("tb"), nullptr);
    t_object *mm = jpatcher_getnamedbox_ex(p, sym("mm"), nullptr);
    t_object *cc = jpatcher_getnamedbox_ex(p, sym("cc"), nullptr);
    ASSERT_TRUE(tb && mm && cc);
    EXPECT_TRUE(jpatcher_get_firstline(p)) << "the button's cord to the message";
    EXPECT_EQ(text_of(cc), "a note");

    std::vector<std::string> a, b;
    auto *ha = static_cast<Heard *>(object_alloc(heard_class()));
    auto *hb = static_cast<Heard *>(object_alloc(heard_class()));
    ha->what = &a;
    hb->what = &b;
    sym("textboxes_a")->thing = &ha->ob;
    sym("textboxes_b")->thing = &hb->ob;

    // A release outside the button is no click.
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    // Points are relative to the box: 5 lies within the 80 pixel wide button, 500 far to its
    // right.
    reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(tb, sym("mousedown"))))(tb, nullptr, {5, 5}, 0);
    reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(tb, sym("mouseup"))))(tb, nullptr, {500, 5}, 0);
    EXPECT_TRUE(a.empty() && b.empty());

    click(tb, {5, 5});
    EXPECT_EQ(a, std::vector<std::string>{"hello 2 3"});
    EXPECT_EQ(b, std::vector<std::string>{"bye"});
    // A click on the message itself sends it too.
    click(mm, {5, 5});
    EXPECT_EQ(b.size(), 2u);

    sym("textboxes_a")->thing = nullptr;
    sym("textboxes_b")->thing = nullptr;
    object_free(&ha->ob);
    object_free(&hb->ob);
    object_free(p);
}

TEST(TextBoxes, TheAboutWindowsButtonLeadsToItsHiddenMessage)
{
    t_object *p = sysabout_show();
    ASSERT_TRUE(p);
    t_object *tb = jpatcher_getnamedbox_ex(p, sym("about_tb"), nullptr);
    t_object *mm = jpatcher_getnamedbox_ex(p, sym("about_mm"), nullptr);
    ASSERT_TRUE(tb && mm) << "the About window's button and message are boxes of their own classes";
    EXPECT_EQ(text_of(mm), ";kiv copysupportinfotoclipboard");
    t_object *line = jpatcher_get_firstline(p);
    ASSERT_TRUE(line) << "connected by the window's script";
    EXPECT_EQ(jpatchline_get_box1(line), tb);
    EXPECT_EQ(jpatchline_get_box2(line), mm);
}

// A message box alone in a patcher, its outlet heard.
struct LoneMessage {
    t_object *patcher = nullptr, *box = nullptr;
    // The Heard objects keep the addresses of these vectors, so a LoneMessage must not be copied
    // or moved.
    std::vector<std::string> out, named;
    Heard *outHeard = nullptr, *namedHeard = nullptr;
    explicit LoneMessage(const std::string &text)
    {
        // toString puts the text in quotes and escapes it, so a quote or backslash in it leaves
        // the document valid JSON.
        const std::string doc =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 300, 200 ], "
            "\"boxes\" : [ { \"box\" : { \"kivclass\" : \"message\", \"varname\" : \"m\", "
            "\"id\" : \"obj-1\", \"patching_rect\" : [ 10, 10, 160, 22 ], \"text\" : " +
            std::string(juce::JSON::toString(juce::String(text)).toRawUTF8()) + " } } ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("lone.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
        // A failed load leaves box null, which the tests assert on; the receivers are made all the
        // same, because the destructor reads both.
        box = patcher ? jpatcher_getnamedbox_ex(patcher, sym("m"), nullptr) : nullptr;
        outHeard = static_cast<Heard *>(object_alloc(heard_class()));
        namedHeard = static_cast<Heard *>(object_alloc(heard_class()));
        outHeard->what = &out;
        namedHeard->what = &named;
        if (box)
            outlet_add(outlet_nth(box, 0), outHeard);
        sym("textboxes_n")->thing = &namedHeard->ob;
    }
    ~LoneMessage()
    {
        sym("textboxes_n")->thing = nullptr;
        // The patcher goes before outHeard, which its outlet still leads to.
        object_free(patcher);
        object_free(&outHeard->ob);
        object_free(&namedHeard->ob);
    }
};

struct Replacing {
    const char *text;
    std::vector<t_atom> in; // empty: a bang; a symbol first: that message
    std::vector<std::string> out, named;
};

t_atom l(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom s(const char *v)
{
    t_atom a;
    atom_setsym(&a, sym(v));
    return a;
}

TEST(TextBoxes, AMessageSendsItsTextWithTheIncomingAtomsInPlaceOfItsArguments)
{
    // An argument with no incoming atom becomes 0: "x $3" with one atom gives "x 0". A part that
    // starts with a number goes out as a list: "$2 $1" with 5 and 6 gives "list 6 5". A comma
    // starts a new message to the same target, so "again" also reaches textboxes_n, and $1 is
    // replaced inside a longer word too.
    const std::vector<Replacing> cases = {
        {"hello $1 $2", {l(3), l(4)}, {"hello 3 4"}, {}},
        {"$2 $1", {l(5), l(6)}, {"list 6 5"}, {}},
        {"add $1", {l(7)}, {"add 7"}, {}},
        {"$1 there", {s("hi")}, {"hi there"}, {}},
        {"x $3", {l(1)}, {"x 0"}, {}},
        {"x $1", {}, {"x 0"}, {}},
        {"a, b $1", {l(2)}, {"a", "b 2"}, {}},
        {"out $1; textboxes_n got $1, again", {l(9)}, {"out 9"}, {"got 9", "again"}},
        {"; textboxes_n $1 1", {s("what")}, {}, {"what 1"}},
        {"open $1.txt", {l(3)}, {"open 3.txt"}, {}},
    };
    for (const Replacing &c : cases) {
        LoneMessage m(c.text);
        ASSERT_TRUE(m.box) << c.text;
        // A leading symbol is the selector, so only the atoms after it are passed; yet a lone "hi"
        // fills $1 with hi, so such a selector counts as the first argument. One number goes as
        // int and several as list, where $1 is the first number.
        if (c.in.empty())
            object_method(m.box, sym("bang"));
        else if (atom_gettype(&c.in[0]) == A_SYM)
            object_method_typed(m.box, atom_getsym(&c.in[0]), long(c.in.size() - 1),
                                const_cast<t_atom *>(c.in.data()) + 1, nullptr);
        else if (c.in.size() == 1)
            object_method_typed(m.box, sym("int"), 1, const_cast<t_atom *>(c.in.data()), nullptr);
        else
            object_method_typed(m.box, sym("list"), long(c.in.size()), const_cast<t_atom *>(c.in.data()),
                                nullptr);
        EXPECT_EQ(m.out, c.out) << c.text;
        EXPECT_EQ(m.named, c.named) << c.text;
        EXPECT_EQ(text_of(m.box), c.text) << "the text stays as typed";
    }
}

TEST(TextBoxes, SetAppendAndPrependChangeAMessagesTextAndSendNothing)
{
    LoneMessage m("b c");
    ASSERT_TRUE(m.box);
    // Each step starts from the text the one before left, so their order matters: the bare set
    // empties the text, and append then gives "x" with no leading space.
    const std::vector<std::pair<std::vector<t_atom>, std::string>> steps = {
        {{s("append"), s("d"), l(4)}, "b c d 4"},
        {{s("prepend"), s("a")}, "a b c d 4"},
        {{s("set"), s("go"), l(1)}, "go 1"},
        {{s("set")}, ""},
        {{s("append"), s("x")}, "x"},
    };
    for (const auto &[msg, want] : steps) {
        object_method_typed(m.box, atom_getsym(&msg[0]), long(msg.size() - 1),
                            const_cast<t_atom *>(msg.data()) + 1, nullptr);
        EXPECT_EQ(text_of(m.box), want) << atom_getsym(&msg[0])->name;
    }
    EXPECT_TRUE(m.out.empty());
    EXPECT_FALSE(object_attr_getlong(m.patcher, sym("dirty"))) << "a running patch's change is no edit";
    // The single line heard shows that a bang sends the text as the last step left it.
    object_method(m.box, sym("bang"));
    EXPECT_EQ(m.out, std::vector<std::string>{"x"});
}

} // namespace
