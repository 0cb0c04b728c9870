// The markup box: the text its messages store (quoting, spacing, escapes),
// what a clicked link sends and to whom, run-time elements, escaping for
// markup, and the text laid out into the view's markup component.
#include "docs/markup/markup.h"
#include "docs/view/MarkupComponent.h"
#include "docs/view/layout.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_write.h"
#include "model/document/patcher_load.h"

#include "support/view_fixtures.h"

#include <string>
#include <vector>

namespace
{

// Going through void (*)() lets a function of any signature become a method without a cast
// warning. The real signature is lost, so the argument types given to class_addmethod have to
// match the function by hand.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Shared by every catcher, one line per message received. It outlives each test, so the fixture
// clears it first, and a test that sends several times clears it in between.
std::vector<std::string> s_log;

// Writes the selector and then each atom after a space. Integers get an "i" so that a number and a
// symbol of the same digits stay apart: hello with the long 5 becomes "hello i5", with the symbol
// 5 "hello 5". Other types, floats included, become "?".
std::string atoms_line(t_symbol *s, long argc, t_atom *argv)
{
    std::string line = s ? s->name : "";
    for (long i = 0; i < argc; i++) {
        line += " ";
        switch (atom_gettype(argv + i)) {
        case A_LONG:
            line += "i" + std::to_string(atom_getlong(argv + i));
            break;
        case A_SYM:
            line += atom_getsym(argv + i)->name;
            break;
        default:
            line += "?";
        }
    }
    return line;
}

// What arrives at a catcher's inlet, or at it as a listener.
void catch_any(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    s_log.push_back(atoms_line(s, argc, argv));
}
// An A_CANT method gets its C arguments as they are, with no selector, so the word "heard" is put
// in by hand to mark which path the message took.
void catch_listened(t_object *, long argc, t_atom *argv)
{
    s_log.push_back(atoms_line(gensym("heard"), argc, argv));
}
void catch_listened_text(t_object *, const char *text)
{
    s_log.push_back(std::string("heardtext ") + text);
}

t_object *catcher()
{
    // The static local registers the class once, on the first call; later calls only make another
    // instance. The caller owns the object and frees it.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("markupcatcher", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        // All three names lead to the same handler, so the logged selector comes from the symbol
        // passed in and not from the entry that matched.
        for (const char *m : {"list", "anything", "hello"})
            class_addmethod(k, as_method(catch_any), m, A_GIMME, 0);
        class_addmethod(k, as_method(catch_listened), "heard", A_CANT, 0);
        class_addmethod(k, as_method(catch_listened_text), "heardtext", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

// One box in its own patcher, with a catcher on its outlet. The box is made inside the patcher and
// is not freed separately; the catcher belongs to the fixture.
struct MarkupBox : ::testing::Test {
    t_object *patcher = nullptr;
    t_markup *box = nullptr;
    t_object *out = nullptr;

    void SetUp() override
    {
        s_log.clear();
        patcher = kivtest::load_document("markup.kivpat", 50, 50, 400, 300);
        ASSERT_NE(patcher, nullptr);
        // The two types are unrelated to the compiler, hence the step through void *. It relies on
        // the object header lying at the very start of t_markup, as ob() does in the other
        // direction.
        box = static_cast<t_markup *>(
            static_cast<void *>(newobject_sprintf(patcher, "@kivclass markup @patching_rect 10 10 300 120")));
        ASSERT_NE(box, nullptr);
        out = catcher();
        // Connects the catcher straight to the outlet, without a patch line, so a test can read
        // the log right after the call that sends.
        outlet_add(box->outlet, out);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so either pointer may still be
        // null. The patcher goes first, while the catcher its box is connected to still exists.
        if (patcher)
            object_free(patcher);
        if (out)
            object_free(out);
    }

    t_object *ob() { return &box->b.ob; }
    // Reads the stored text through the box's own getter. Missing text comes back as "", so
    // callers cannot tell it from empty text.
    std::string text()
    {
        // Starts at -1, which no string length can equal, so a getter that leaves the length unset
        // fails the check below.
        long len = -1;
        char *t = nullptr;
        object_method(ob(), gensym("getattrtext"), gensym("text"), nullptr, &len, &t);
        EXPECT_EQ(len, long(std::string(t ? t : "").size()));
        return t ? t : "";
    }
    void send(const char *msg, std::vector<t_atom> atoms)
    {
        object_method_typed(ob(), gensym(msg), long(atoms.size()), atoms.data(), nullptr);
    }
    // Makes one symbol whatever spaces the text holds: s("a b") is a single atom, which is what
    // the quoting cases depend on.
    static t_atom s(const char *text)
    {
        t_atom a;
        atom_setsym(&a, gensym(text));
        return a;
    }
    // Calls the box's action method directly with the link's target, so no view or mouse event is
    // needed.
    void click(const char *target) { object_method(ob(), gensym("action"), const_cast<char *>(target)); }
};

TEST_F(MarkupBox, TextMessagesQuoteSpaceAndEscapeAsMessageText)
{
    struct Case {
        const char *label;
        const char *msg;
        std::vector<const char *> words;
        const char *before; // null: no text yet
        const char *expected;
    };
    // The C++ literals hide one level of escaping. For the symbol a"b\c,d;e$f the stored text is
    // a\"b\\c\,d\;e\$f, one backslash before each of the five special characters. A symbol with a
    // space gets outer quotes as well, but only from set; append and prepend leave it bare.
    const Case cases[] = {
        {"set joins atoms", "set", {"hello", "world"}, nullptr, "hello world"},
        {"set quotes a spaced symbol", "set", {"a b"}, nullptr, "\"a b\""},
        {"set escapes specials", "set", {"a\"b\\c,d;e$f"}, nullptr, "a\\\"b\\\\c\\,d\\;e\\$f"},
        {"set escapes inside quotes", "set", {"a \"b\" \\c"}, nullptr, "\"a \\\"b\\\" \\\\c\""},
        {"set without atoms empties", "set", {}, "old", ""},
        {"append to no text starts with a space", "append", {"more"}, nullptr, " more"},
        {"append does not quote", "append", {"<a href=\"x y\">"}, "old", "old <a href=\"x y\">"},
        {"append without atoms keeps", "append", {}, "old", "old"},
        {"prepend to empty adds no space", "prepend", {"new"}, "", "new"},
        {"prepend before old text", "prepend", {"new", "words"}, "old", "new words old"},
    };
    for (const Case &c : cases) {
        // One box serves all rows, so each row first sets its own starting text and nothing
        // carries over from the row before.
        if (c.before)
            send("set", {s(c.before)});
        else
            send("set", {});
        if (!c.before) {
            // Back to no text at all, as a new box has.
            sysmem_freeptr(box->text);
            // Without this the box would go on holding a pointer to freed memory, and the next
            // message would read it.
            box->text = nullptr;
        }
        std::vector<t_atom> atoms;
        for (const char *w : c.words)
            atoms.push_back(s(w));
        send(c.msg, atoms);
        EXPECT_EQ(text(), c.expected) << c.label;
    }
}

TEST_F(MarkupBox, TheTextAttributeTakesOneSymbolUnquotedAndAStringObjectAsItIs)
{
    // The attribute differs from the set message here: set would store this symbol in quotes
    // because of its space.
    t_atom a = s("<b>a b</b>");
    object_attr_setvalueof(ob(), gensym("text"), 1, &a);
    EXPECT_EQ(text(), "<b>a b</b>");

    t_object *str = reinterpret_cast<t_object *>(string_new("<i>from a string</i>"));
    atom_setobj(&a, str);
    object_attr_setvalueof(ob(), gensym("text"), 1, &a);
    EXPECT_EQ(text(), "<i>from a string</i>");
    // The string is still the caller's after the attribute was set, so it is freed here.
    object_free(str);

    long argc = 0;
    t_atom *argv = nullptr;
    // Starting from a zero count and a null pointer, the getter supplies the atom array. The
    // caller then frees two things: the string object inside the atom and the array itself.
    object_attr_getvalueof(ob(), gensym("text"), &argc, &argv);
    ASSERT_EQ(argc, 1);
    ASSERT_EQ(atom_gettype(argv), A_OBJ);
    auto *got = static_cast<t_string *>(atom_getobj(argv));
    EXPECT_STREQ(string_getptr(got), "<i>from a string</i>");
    object_free(got);
    sysmem_freeptr(argv);
}

TEST_F(MarkupBox, ALinkClickSendsItsTargetOutOrToAReceiverOrListener)
{
    t_object *rcv = catcher();
    object_register(gensym("nobox"), gensym("markup_test_rcv"), rcv);
    // A target of the form "; name message" finds its receiver through the object bound to the
    // name's symbol.
    gensym("markup_test_rcv")->thing = rcv;

    struct Case {
        const char *label;
        char preserve;
        bool listener;
        const char *target;
        std::vector<std::string> expected;
    };
    // The target is split into typed atoms unless it is preserved. "x 2" reaches the listener as a
    // symbol and an integer, logged "x i2"; preserved, it arrives as the plain text "x 2".
    const Case cases[] = {
        {"three numbers go out as a list", 0, false, "1 2 3", {"list i1 i2 i3"}},
        {"one word goes out as a message", 0, false, "word", {"word"}},
        {"a semicolon target reaches the receiver", 0, false, "; markup_test_rcv hello 5", {"hello i5"}},
        {"an unbound receiver gets nothing", 0, false, "; markup_test_nobody hello 5", {}},
        {"an empty target does nothing", 0, false, "", {}},
        {"preserved targets go out whole", 1, false, "a b c", {"a b c"}},
        {"a listener hears the atoms", 0, true, "x 2", {"heard x i2"}},
        {"a listener hears a preserved text", 1, true, "x 2", {"heardtext x 2"}},
    };
    for (const Case &c : cases) {
        s_log.clear();
        box->preservehref = c.preserve;
        // The listener is the same catcher that sits on the outlet. A box that told the listener
        // and also sent out would log two lines, so the single expected line covers both.
        box->listener = c.listener ? out : nullptr;
        // The name has to fit the form of the call: "heardtext" takes a C string, "heard" a count
        // and atoms. Swapping them would read the arguments as the wrong types.
        box->listenermessage = gensym(c.preserve ? "heardtext" : "heard");
        click(c.target);
        EXPECT_EQ(s_log, c.expected) << c.label;
    }
    // A listener without a message hears nothing, and nothing goes out.
    s_log.clear();
    box->preservehref = 0;
    box->listener = out;
    box->listenermessage = nullptr;
    click("x 2");
    EXPECT_TRUE(s_log.empty());
    box->listener = nullptr;
    // Symbols outlive the test, so the binding is removed before its object is freed.
    gensym("markup_test_rcv")->thing = nullptr;
    object_free(rcv);
}

TEST_F(MarkupBox, EvaluatedLinksRunTheirThirdWordAsMessagesAndSendNothingOut)
{
    t_object *rcv = catcher();
    gensym("markup_eval_rcv")->thing = rcv;
    box->evaluatehref = 1;
    // The inner quotes make the third word a single symbol, "markup_eval_rcv hello 7", which is
    // then run as a message: receiver, selector, argument. The outlet's catcher writes to the same
    // log, so the exact match also shows that nothing was sent out.
    click("link name \"markup_eval_rcv hello 7\"");
    EXPECT_EQ(s_log, (std::vector<std::string>{"hello i7"}));
    s_log.clear();
    // Two words leave no third one to run.
    click("too short");
    EXPECT_TRUE(s_log.empty());
    gensym("markup_eval_rcv")->thing = nullptr;
    object_free(rcv);
}

TEST_F(MarkupBox, ElementsNeedSixArgumentsAndReplaceTheirNamesake)
{
    send("define_element", {s("o"), s("object %s"), s("1")});
    EXPECT_EQ(hashtab_getsize(box->elements), 0);

    std::vector<t_atom> six(6);
    atom_setsym(&six[0], gensym("o"));
    atom_setsym(&six[1], gensym("object %s"));
    // Fills atoms 2 to 5 with 1, 0, 0, 0, which completes the six arguments without a colour.
    for (int i = 2; i < 6; i++)
        atom_setlong(&six[size_t(i)], i == 2 ? 1 : 0);
    send("define_element", six);
    std::vector<t_atom> seven = six;
    seven.push_back(s("#ff0000"));
    // Same name with a seventh argument, a colour. The table stays at one entry, and the colour
    // found in it shows that the newer definition won.
    send("define_element", seven);
    ASSERT_EQ(hashtab_getsize(box->elements), 1);
    t_object *e = nullptr;
    hashtab_lookup(box->elements, gensym("o"), &e);
    auto *el = reinterpret_cast<t_element *>(e);
    ASSERT_NE(el, nullptr);
    EXPECT_EQ(el->hascolor, 1);
    EXPECT_DOUBLE_EQ(el->color.red, 1.0);
    send("undefine_element", {s("o")});
    // Removing a name that is not there has to leave the table as it is.
    send("undefine_element", {s("absent")});
    EXPECT_EQ(hashtab_getsize(box->elements), 0);
}

// For "&<", replacing the ampersand first gives "&#0038;<" and then "&#0038;&#0060;". The other
// order would escape the ampersand of the new "&#0060;" a second time.
TEST(MarkupEscaping, AmpersandsFirstSoReferencesAreWrittenOnce)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"plain", "plain"},
        {"&<", "&#0038;&#0060;"},
        {"a > b & c", "a &#0062; b &#0038; c"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // The result is a new buffer that the caller frees.
        char *got = markup_escapedtext_util(c.in);
        EXPECT_STREQ(got, c.out) << c.in;
        sysmem_freeptr(got);
    }
}

TEST_F(MarkupBox, AViewShowsTheTextAndKeepsChangesMadeWhileClosed)
{
    // No view is open yet, so this is only stored; the view made below has to lay it out when it
    // opens.
    send("prepend", {s("<b>before</b> the view")});
    t_atom a;
    atom_setobj(&a, patcher);
    t_atom args[2];
    args[0] = a;
    atom_setsym(args + 1, gensym(""));
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(box->component, nullptr);
    // The layout belongs to the box's component, so this pointer must not be used once the view is
    // freed.
    HypertextComponent *h = box->component->getLayout();
    EXPECT_EQ(h->getText().getText().toStdString(), "before the view");

    send("set", {s("now"), s("shown")});
    EXPECT_EQ(h->getText().getText().toStdString(), "now shown");

    // Markup that does not parse is kept as the text; the view keeps what
    // was laid out up to the error.
    object_method(ob(), gensym("prepend2"), const_cast<char *>("<b>unclosed"));
    EXPECT_EQ(text(), "<b>unclosed now shown");

    object_free(view);
    // The component lives only as long as the view. The pointer has to be cleared, because the set
    // that follows must store its text without a component to update.
    EXPECT_EQ(box->component, nullptr);
    send("set", {s("while"), s("closed")});
    EXPECT_EQ(text(), "while closed");
}

TEST_F(MarkupBox, DisplayAttributesLayTheTextOutAgain)
{
    object_method(ob(), gensym("prepend2"), const_cast<char *>("see <a href=\"x\">this</a>"));
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a));
    ASSERT_TRUE(view && box->component);
    HypertextComponent *h = box->component->getLayout();
    // The link ends the text, so the last attribute run is the link's. It is fetched anew on each
    // call because every new layout replaces the runs.
    auto last = [&] { return h->getText().getAttribute(h->getText().getNumAttributes() - 1); };
    EXPECT_EQ(last().colour, juce::Colour::fromFloatRGBA(0, 0, 1, 1)) << "the link in the link colour";
    double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(ob(), gensym("linkcolor"), 4, red);
    EXPECT_EQ(last().colour, juce::Colours::red) << "a new link colour lays out again";
    object_attr_setfloat(ob(), gensym("fontsize"), 20.0);
    EXPECT_NEAR(last().font.getHeightInPoints(), 20.0f, 0.5f) << "a new font size lays out again";
    object_free(view);
}

TEST_F(MarkupBox, TheTextAndElementsStyleAreSavedWithThePatcherAndReadBack)
{
    // The text holds quotes, a semicolon and a dollar sign, which set would escape. It goes in raw
    // through prepend2 and must come back from the saved patcher character for character.
    object_method(ob(), gensym("prepend2"), const_cast<char *>("<b>kept</b> \"quoted\" text; with $1"));
    box->linkbold = 1;
    t_dictionary *doc = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, doc), 0);
    t_object *again = jpatcher_load_fromdictionary("again.kivpat", 0, doc, 0, nullptr);
    ASSERT_TRUE(again);
    t_markup *read = nullptr;
    // The loaded patcher has its own boxes, so the copy is found by class name and not through the
    // fixture's pointer.
    for (t_object *b = jpatcher_get_firstobject(again); b; b = jbox_get_nextobject(b))
        if (object_classname(b) == gensym("markup"))
            read = reinterpret_cast<t_markup *>(b);
    ASSERT_TRUE(read) << "the box is read back";
    EXPECT_STREQ(read->text, "<b>kept</b> \"quoted\" text; with $1");
    EXPECT_EQ(read->linkbold, 1);
    object_free(again);
    object_free(reinterpret_cast<t_object *>(doc));
}

} // namespace

int main(int argc, char **argv)
{
    // The box's class has to be registered before SetUp can make one by its kivclass name.
    return kivtest::view_headless_main(argc, argv, [] { markup_initclass(); });
}
