// The dict box: sharing one dictionary by name, naming and lifetime, the
// messages that get, set, append, remove and list keys, and their errors.
#include "dict_object_test_support.h"

namespace
{

using namespace dicttest;

// Null once no dictionary is registered under the name, which is how the tests below see that one
// has gone.
t_object *registered(const char *name)
{
    return object_findregistered(gensym("dictionary"), gensym(name));
}

// A box with its outlets listened to (the receivers outlive the box).
struct Box {
    // Members are destroyed in reverse order, so d must stay the last one: its outlets then go
    // while the receivers they point to still exist.
    Receiver value, keys, names, out;
    Dict d;
    explicit Box(const char *args) : d(args)
    {
        value.listen(d->outlet_value);
        keys.listen(d->outlet_keys);
        names.listen(d->outlet_names);
        out.listen(d->outlet_dictionary);
    }
};

class DictObject : public ::testing::Test
{
  protected:
    // Rows from earlier tests would otherwise spoil the checks for an empty console.
    void SetUp() override { posts(); }
};

TEST_F(DictObject, TwoBoxesOfOneNameShareOneDictionary)
{
    Box a("shared_one");
    Box b("shared_one");
    ASSERT_NE(a.d.get(), nullptr);
    EXPECT_EQ(a.d->dictionary, b.d->dictionary);
    // Declared after a and b so that the clients go first; their destructors still reach into the
    // dict objects.
    Client boxa, boxb, holder;
    boxa.be_box_of(a.d.get());
    boxb.be_box_of(b.d.get());
    // holder attaches to the dictionary itself, while boxa and boxb hear of changes through their
    // dict objects.
    object_attach_byptr(holder.object(), reinterpret_cast<t_object *>(a.d->dictionary));

    a.d.msg("set", "a 1");
    b.d.msg("get", "a");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"a 1"});
    // One set through a reaches both boxes and the direct client once each. The get in between
    // adds nothing to the counts.
    EXPECT_EQ(boxa.count("modified"), 1);
    EXPECT_EQ(boxb.count("modified"), 1);
    EXPECT_EQ(holder.count("modified"), 1);

    b.d.msg("set", "b x y");
    a.d.msg("get", "b");
    EXPECT_EQ(a.value.take(), std::vector<std::string>{"b x y"});
    EXPECT_EQ(boxa.count("modified"), 2);
}

TEST_F(DictObject, TheDictionaryGoesWithItsLastBox)
{
    {
        Dict first("lifetime_box");
        {
            // The value is set through the box that goes first, so finding it afterwards shows
            // that the content belongs to the shared dictionary and not to the box that set it.
            Dict second("lifetime_box");
            second.msg("set", "k 1");
        }
        ASSERT_NE(registered("lifetime_box"), nullptr) << "one box still holds it";
        // No receiver listens here. A missing key would post an error, so an empty console means k
        // was found.
        first.msg("get", "k");
        EXPECT_TRUE(posts().empty());
    }
    EXPECT_EQ(registered("lifetime_box"), nullptr);
}

TEST_F(DictObject, RenamingSwitchesDictionaries)
{
    Dict d("rename_from");
    d.msg("set", "old 1");
    // Kept only to compare addresses: after the rename the old dictionary is gone and this pointer
    // must not be followed.
    t_dictionary *before = d->dictionary;
    object_attr_setsym(&d->ob, gensym("name"), gensym("rename_to"));
    EXPECT_EQ(d->name, gensym("rename_to"));
    EXPECT_NE(d->dictionary, before);
    EXPECT_EQ(registered("rename_from"), nullptr) << "its only holder let it go";
    ASSERT_NE(registered("rename_to"), nullptr);
    // The content does not move along with the box; the new name starts empty.
    EXPECT_EQ(dictionary_getentrycount(d->dictionary), 0);

    // Without a name, or renamed to the empty symbol: a fresh unique name.
    Dict anon;
    EXPECT_TRUE(symbol_is_unique(anon->name)) << anon->name->name;
    object_attr_setsym(&d->ob, gensym("name"), gensym(""));
    EXPECT_TRUE(symbol_is_unique(d->name));
}

TEST_F(DictObject, DictionaryMessageCopiesAndTheLeftInletSends)
{
    Dict source("copy_source");
    source.msg("set", "v 3");
    Box target("copy_target");
    // Through the right inlet the content is copied, but nothing leaves the dictionary outlet.
    target.d.right("dictionary", "copy_source");
    EXPECT_TRUE(target.out.take().empty());
    target.d.msg("get", "v");
    EXPECT_EQ(target.value.take(), std::vector<std::string>{"v 3"});

    source.msg("set", "v 4");
    target.d.msg("dictionary", "copy_source");
    // The box sends its own name, not copy_source: what it passes on is its copy.
    EXPECT_EQ(target.out.take(), std::vector<std::string>{"dictionary copy_target"});
    target.d.msg("bang");
    EXPECT_EQ(target.out.take(), std::vector<std::string>{"dictionary copy_target"});
    target.d.msg("get", "v");
    EXPECT_EQ(target.value.take(), std::vector<std::string>{"v 4"});

    target.d.msg("clone", "copy_target");
    EXPECT_TRUE(posted(posts(), "cannot clone dictionary 'copy_target' to itself."));
}

TEST_F(DictObject, SettingOneValueOfAList)
{
    Box b("index_set");
    b.d.msg("set", "list 10 20 30");
    // Indices count from 0, so this replaces 20. Index 5 below lies past the end and is refused
    // rather than making the list longer, and one element takes exactly one value.
    b.d.msg("set", "list[1] 5");
    b.d.msg("get", "list");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"list 10 5 30"});

    b.d.msg("set", "list[5] 5");
    EXPECT_TRUE(posted(posts(), "index out of range for key list[5]"));
    b.d.msg("set", "list[1] 5 6");
    EXPECT_TRUE(posted(posts(), "wrong number of values for setting array member list[1]"));
    // quiet only silences the row; the message is still refused, as the unchanged list shows.
    object_attr_setchar(&b.d->ob, gensym("quiet"), 1);
    b.d.msg("set", "list[5] 5");
    EXPECT_TRUE(posts().empty());
    b.d.msg("get", "list");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"list 10 5 30"});
}

TEST_F(DictObject, TheTwoIndexReadingsOfALeadingZero)
{
    Box b("index_octal");
    // Each value equals its index, so what a get returns tells which element was read.
    b.d.msg("set", "list 0 1 2 3 4 5 6 7 8 9 10 11");
    // set reads 010 as octal, so element 8 becomes 99. get reads the same text as decimal and
    // returns element 10. Sharing one index parser between the two would change what one of them
    // does.
    b.d.msg("set", "list[010] 99");
    b.d.msg("get", "list[8]");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"list[8] 99"});
    b.d.msg("get", "list[010]");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"list[010] 10"});
}

TEST_F(DictObject, SetStoresACopyOfANamedDictionary)
{
    Dict other("set_other");
    other.msg("set", "n 1");
    Box b("set_holder");
    b.d.msg("set", "x dictionary set_other");
    // The change comes after the copy was stored, so x::n must still give 1.
    other.msg("set", "n 2");
    b.d.msg("get", "x::n");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"x::n 1"});

    // A dictionary value leaves as "dictionary" and a name.
    b.d.msg("get", "x");
    std::vector<std::string> got = b.value.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("x dictionary u", 0), 0u) << got[0];
}

TEST_F(DictObject, KeyPathsAndTheirErrors)
{
    Box b("paths");
    // set does not make the missing parent a, and leaves no empty one behind. replace makes it,
    // after which set can add to it. getkeys then lists only the top level: a, without b or c.
    b.d.msg("set", "a::b 1");
    EXPECT_TRUE(posted(posts(), "no dictionary named a, cannot access values"));
    EXPECT_EQ(dictionary_getentrycount(b.d->dictionary), 0);

    b.d.msg("replace", "a::b 1");
    b.d.msg("get", "a::b");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"a::b 1"});
    b.d.msg("set", "a::c");
    b.d.msg("getkeys");
    EXPECT_EQ(b.keys.take(), std::vector<std::string>{"a"});

    // A path through a value that is no dictionary leaves everything as it was.
    b.d.msg("set", "plain 5");
    const std::string before = json_of(b.d->dictionary);
    b.d.msg("set", "plain::x 1");
    EXPECT_TRUE(posted(posts(), "no dictionary named plain"));
    EXPECT_EQ(json_of(b.d->dictionary), before);

    b.d.msg("get", "missing");
    // A key that is not there gets the same wording as a list index past the end.
    EXPECT_TRUE(posted(posts(), "index out of range for key missing"));
    object_attr_setchar(&b.d->ob, gensym("quiet"), 1);
    b.d.msg("get", "missing");
    b.d.msg("set", "zz::y 1");
    EXPECT_TRUE(posts().empty());
}

TEST_F(DictObject, AppendRemoveAndContains)
{
    Box b("append_remove");
    // The first append makes the key; later ones add their atoms to one flat list. A missing
    // parent, as in n::deep, is made too, unlike with set.
    b.d.msg("append", "k 1");
    b.d.msg("append", "k 2 3");
    b.d.msg("append", "k 4");
    b.d.msg("get", "k");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"k 1 2 3 4"});
    b.d.msg("append", "n::deep x");
    b.d.msg("get", "n::deep");
    EXPECT_EQ(b.value.take(), std::vector<std::string>{"n::deep x"});

    b.d.msg("contains", "k");
    b.d.msg("contains", "nope");
    b.d.msg("contains", "nope::x");
    // The answers leave through the keys outlet as bare ints without the key, so they can be told
    // apart only by their order.
    EXPECT_EQ(b.keys.take(), (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_TRUE(posts().empty()) << "contains resolves silently";

    b.d.msg("remove", "k");
    b.d.msg("contains", "k");
    EXPECT_EQ(b.keys.take(), std::vector<std::string>{"0"});
    // k is already gone, so a second remove is an error, not a silent success.
    b.d.msg("remove", "k");
    EXPECT_TRUE(posted(posts(), "failed to remove key named 'k'"));

    // A key alone stores the empty symbol.
    b.d.msg("set", "bare");
    EXPECT_EQ(dictionary_hasentry(b.d->dictionary, gensym("bare")), 1);
}

TEST_F(DictObject, ParseReplacesTheContent)
{
    Box b("parse_box");
    b.d.msg("set", "gone 1");
    b.d.msg("parse", "a : 1 b : { c : x }");
    EXPECT_EQ(syntax_of(b.d->dictionary), "a : 1 b : { c : x }");

    b.d.msg("parse", "not a dictionary");
    EXPECT_TRUE(posted(posts(), "does not make a dictionary"));
    EXPECT_EQ(syntax_of(b.d->dictionary), "a : 1 b : { c : x }") << "a failed parse changes nothing";

    // The first atom is the key path, the rest the content to store there. The value x of b::c
    // gives way to a dictionary, while a stays, unlike with parse.
    b.d.msg("setparse", "b::c d : 2");
    EXPECT_EQ(syntax_of(b.d->dictionary), "a : 1 b : { c : { d : 2 } }");
}

TEST_F(DictObject, SizesTypesAndKeys)
{
    Box b("queries");
    b.d.msg("parse", "i : 1 f : 1.5 s : x l : 1 2 3 sub : { a : 1 b : 2 }");
    // queries is this box's own name. Added last but first in the alphabet, ds lets the two
    // getkeys calls below show insertion order and sorted order apart.
    b.d.msg("set", "ds dictionary queries");
    // An index of 0 on a value that is no list means the value itself, so sub[0] has the 2 entries
    // of sub. l[0] is a single int inside a list and has size 0, though the int under i counts as
    // 1.
    struct Case {
        const char *msg, *key, *expected;
    } cases[] = {
        {"getsize", "l", "l 3"},
        {"getsize", "i", "i 1"},
        {"getsize", "sub[0]", "sub[0] 2"},
        {"getsize", "l[0]", "l[0] 0"},
        {"getsize", "nope", "nope 0"},
        {"gettype", "i", "i int"},
        {"gettype", "f", "f float"},
        {"gettype", "s", "s string"},
        {"gettype", "l", "l array"},
        {"gettype", "l[1]", "l[1] int"},
        {"gettype", "sub", "sub dictionary"},
    };
    for (const Case &c : cases) {
        b.d.msg(c.msg, c.key);
        EXPECT_EQ(b.value.take(), std::vector<std::string>{c.expected}) << c.msg << " " << c.key;
    }
    // Nothing to say: nothing is sent.
    for (const char *key : {"nope", "l[3]", "nope::x"})
        b.d.msg("gettype", key);
    // A missing key has size 0, but a path whose parent is missing gets no answer at all.
    b.d.msg("getsize", "nope::x");
    EXPECT_TRUE(b.value.take().empty());

    b.d.msg("getkeys");
    EXPECT_EQ(b.keys.take(), std::vector<std::string>{"i f s l sub ds"});
    b.d.msg("getkeys", "1");
    EXPECT_EQ(b.keys.take(), std::vector<std::string>{"ds f i l s sub"});
    b.d.msg("clear");
    b.d.msg("getkeys");
    EXPECT_TRUE(b.keys.take().empty()) << "an empty dictionary sends nothing";
}

TEST_F(DictObject, NamesOfRegisteredDictionaries)
{
    Box b("names_zz");
    // A box without a name registers its dictionary under a generated one, which getnames lists
    // only when given 1.
    Dict anon;
    b.d.msg("getnames");
    std::vector<std::string> plain = b.names.take();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0].find("names_zz"), std::string::npos);
    EXPECT_EQ(plain[0].find(anon->name->name), std::string::npos) << "unique names only when asked";
    b.d.msg("getnames", "1");
    std::vector<std::string> all = b.names.take();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find(anon->name->name), std::string::npos);
}

TEST_F(DictObject, EmbeddingAndLoading)
{
    Dict d("embed_box @embed 1");
    d.msg("set", "kept 1");
    // Stands in for the dictionary a box is saved into. The content goes under its key data, and
    // that entry is not freed separately: it goes with boxd.
    t_dictionary *boxd = dictionary_new();
    object_method(d.get(), gensym("appendtodictionary"), boxd);
    t_object *data = nullptr;
    ASSERT_EQ(dictionary_getdictionary(boxd, gensym("data"), &data), 0);
    EXPECT_EQ(syntax_of(reinterpret_cast<t_dictionary *>(data)), "kept : 1");

    // A box made while its box dictionary is loaded takes the content back.
    t_symbol *D = gensym("#D");
    // The box looks at #D while it is being made, so the symbol is set just around the
    // constructor. Left in place, it would feed later boxes too and point at freed memory after
    // boxd goes.
    t_object *saved = D->thing;
    D->thing = reinterpret_cast<t_object *>(boxd);
    Dict loaded("embed_loaded");
    D->thing = saved;
    EXPECT_EQ(syntax_of(loaded->dictionary), "kept : 1");
    object_free(boxd);

    // Without embed nothing is stored.
    Dict plain("embed_off");
    t_dictionary *empty = dictionary_new();
    object_method(plain.get(), gensym("appendtodictionary"), empty);
    EXPECT_EQ(dictionary_getentrycount(empty), 0);
    object_free(empty);
}

TEST_F(DictObject, ValueOfForStoredStates)
{
    Box b("valueof");
    b.d.msg("set", "v 1");
    long ac = 0;
    t_atom *av = nullptr;
    // With a null array the call allocates the atoms, which the caller must free. The dictionary
    // inside is the box's own, not a copy, and must not be freed here.
    ASSERT_EQ(object_getvalueof(b.d.get(), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].value.w_obj, reinterpret_cast<t_object *>(b.d->dictionary));
    sysmem_freeptr(av);

    t_dictionary *state = dictionary_sprintf("@w 2");
    t_atom a;
    atom_setobj(&a, state);
    object_setvalueof(b.d.get(), 1, &a);
    // The state replaces the content, so v is gone, and the box also sends its name. The state
    // dictionary stays with the test, which frees it.
    EXPECT_EQ(syntax_of(b.d->dictionary), "w : 2");
    EXPECT_EQ(b.out.take(), std::vector<std::string>{"dictionary valueof"});
    object_free(state);
}

} // namespace

namespace
{

TEST(DictClass, DeclaresItsAttributesAndMessages)
{
    t_kivclass *c = class_findbyname(gensym("box"), gensym("dict"));
    ASSERT_NE(c, nullptr);
    struct Case {
        const char *attr, *attrattr, *value;
    } cases[] = {
        {"name", "category", "Dictionary"}, {"name", "label", "Name"},   {"embed", "category", "Storage"},
        {"embed", "style", "onoff"},        {"quiet", "label", "Quiet"}, {"quiet", "introduced", "7.0.0"},
    };
    for (const Case &k : cases) {
        long ac = 0;
        t_atom *av = nullptr;
        // Reads an attribute of an attribute, such as the label of name. Each call allocates a new
        // atom array, freed at the end of the turn.
        ASSERT_EQ(class_attr_attr_getvalueof(c, gensym(k.attr), gensym(k.attrattr), &ac, &av), 0) << k.attr;
        ASSERT_EQ(ac, 1) << k.attr << " " << k.attrattr;
        EXPECT_EQ(av[0].value.w_sym, gensym(k.value)) << k.attr << " " << k.attrattr;
        sysmem_freeptr(av);
    }
    for (const char *m : {"gettype", "parse", "readany", "setparse"}) {
        t_object *mo = class_getmethod_object(c, gensym(m));
        ASSERT_NE(mo, nullptr) << m;
        EXPECT_EQ(object_attr_getsym(mo, gensym("introduced")), gensym("7.0.0")) << m;
    }
    char text[512];
    dicttest::Dict d;
    // These arguments ask for the text of the right inlet, the one that copies a dictionary
    // without sending.
    object_method(d.get(), gensym("assist"), nullptr, reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1), text);
    EXPECT_STREQ(text, "dictionary input clones but does not send");
}

} // namespace
