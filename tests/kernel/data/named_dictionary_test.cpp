// Named dictionaries: shared lifetime by reference counts, unique names, key
// paths, the copying of atoms into dictionaries, validation, and the atoms
// that leave through outlets.
#include "dict_object_test_support.h"

#include <cctype>
#include <cstring>

namespace
{

using namespace dicttest;

// Gives null when nothing is registered under the name. It takes no reference, so tests can call
// it between releases without upsetting the count they follow.
t_dictionary *registered(const char *name)
{
    t_object *o = object_findregistered(gensym("dictionary"), gensym(name));
    return reinterpret_cast<t_dictionary *>(o);
}

// The generated form is the letter u followed by nine digits, ten characters in all. Null is
// refused first, so the result of a failed name lookup can be passed straight in.
bool is_unique_name(t_symbol *s)
{
    if (!s || std::strlen(s->name) != 10 || s->name[0] != 'u')
        return false;
    for (int i = 1; i < 10; i++)
        if (!std::isdigit(static_cast<unsigned char>(s->name[i])))
            return false;
    return true;
}

TEST(NamedDictionary, SurvivesTheLastButOneReleaseAndGoesWithTheLast)
{
    t_symbol *name = gensym("nd_lifetime");
    t_dictionary *d = dictobj_register(dictionary_new(), &name);
    ASSERT_NE(d, nullptr);
    Client watcher;
    // The watcher is attached to the dictionary itself, so its "free" count tells when the object
    // really goes, apart from when the name disappears.
    object_attach_byptr(watcher.object(), reinterpret_cast<t_object *>(d));

    // Two more holders: one by registering the name again, one by lookup.
    t_symbol *again = gensym("nd_lifetime");
    // Not to be touched after the next line: registering under a taken name frees the newcomer and
    // returns the dictionary already there, with one more reference.
    t_dictionary *other = dictionary_new();
    EXPECT_EQ(dictobj_register(other, &again), d); // the newcomer is freed, the holder comes back
    EXPECT_EQ(dictobj_findregistered_retain(name), d);

    // Three references exist by now: the first registration, the second one and the lookup. Two
    // releases leave one, so both the name and the object must still be there.
    dictobj_release(d);
    dictobj_release(d);
    EXPECT_EQ(registered("nd_lifetime"), d) << "one holder is left";
    EXPECT_EQ(watcher.count("free"), 0);

    // The last release drops the name and frees the object together, after which a retaining
    // lookup finds nothing.
    dictobj_release(d);
    EXPECT_EQ(registered("nd_lifetime"), nullptr);
    EXPECT_EQ(watcher.count("free"), 1);
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
}

TEST(NamedDictionary, UnnamedRegistrationGetsAUniqueName)
{
    // A null symbol asks for a generated name, and the registration writes that name back through
    // the pointer.
    t_symbol *name = nullptr;
    t_dictionary *d = dictobj_register(dictionary_new(), &name);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(is_unique_name(name)) << name->name;
    EXPECT_EQ(dictobj_namefromptr(d), name);
    dictionary_appendlong(d, gensym("k"), 3);

    // The clone is an independent dictionary without a name or a place in the registry. That is
    // why it ends with object_free, while the registered original is given up with
    // dictobj_release.
    t_dictionary *copy = dictobj_findregistered_clone(name);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, d);
    EXPECT_EQ(dictobj_namefromptr(copy), nullptr);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(copy, gensym("k"), &v), 0);
    EXPECT_EQ(v, 3);
    object_free(copy);
    dictobj_release(d);
    EXPECT_EQ(object_findregistered(gensym("dictionary"), name), nullptr);
}

// ---------------------------------------------------------------- key paths

struct KeyParse {
    // The fixture owns the root alone. The dictionary in found is the root or one nested in it, so
    // it must not be freed separately.
    t_dictionary *root = dictionary_new();
    t_dictionary *found = nullptr;
    t_symbol *key = nullptr;
    int32_t index = -1;
    ~KeyParse() { object_free(root); }
    // Only the index is reset before each call. found and key keep what an earlier call left there
    // unless dictobj_key_parse writes them, so a test that wants them null needs a fresh KeyParse
    // or a call that clears them.
    t_kiv_err parse(const char *text, bool create, bool withindex = false)
    {
        t_atom a;
        atom_setsym(&a, gensym(text));
        index = -1;
        return dictobj_key_parse(nullptr, root, &a, char(create), &found, &key, withindex ? &index : nullptr);
    }
};

TEST(NamedDictionary, KeyPathCreatesNestedDictionariesOnlyWhenAsked)
{
    KeyParse k;
    // Drops the lines posted so far, so that the next check sees only those of the failing walk.
    posts();
    EXPECT_EQ(k.parse("a::b::c", false), -1);
    EXPECT_TRUE(posted(posts(), "no dictionary named a, cannot access values"));
    EXPECT_EQ(dictionary_getentrycount(k.root), 0) << "a failed walk changes nothing";
    EXPECT_EQ(k.found, nullptr);

    // Every part of the path but the last names a dictionary to step into. For a::b::c the walk
    // makes a and b, and returns b as the dictionary and c as the key.
    ASSERT_EQ(k.parse("a::b::c", true), 0);
    t_object *a = nullptr, *b = nullptr;
    ASSERT_EQ(dictionary_getdictionary(k.root, gensym("a"), &a), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<t_dictionary *>(a), gensym("b"), &b), 0);
    EXPECT_EQ(k.found, reinterpret_cast<t_dictionary *>(b));
    EXPECT_EQ(k.key, gensym("c"));

    // Silenced, the same failure posts nothing.
    char old = dictobj_silent_exchange(1);
    EXPECT_EQ(k.parse("zz::y", false), -1);
    // Puts the earlier setting back, as the silence would otherwise last into later tests and hide
    // the posts they look for.
    dictobj_silent_exchange(old);
    EXPECT_TRUE(posts().empty());
}

TEST(NamedDictionary, KeyPathThroughAValueThatIsNoDictionaryFails)
{
    KeyParse k;
    dictionary_appendlong(k.root, gensym("n"), 5);
    t_atom three[3];
    atom_setlong(&three[0], 1);
    atom_setlong(&three[1], 2);
    atom_setlong(&three[2], 3);
    dictionary_appendatoms(k.root, gensym("list"), 3, three);
    // A snapshot as JSON, compared after the failed walks to show that none of them, not even the
    // one with create, altered the content.
    const std::string before = json_of(k.root);
    posts();
    for (const char *path : {"n::x", "list[1]::x", "missing[0]::x"}) {
        EXPECT_EQ(k.parse(path, false), -1) << path;
        EXPECT_EQ(k.key, nullptr) << path;
    }
    // With create, an element of a list cannot be made into a dictionary
    // without destroying the list.
    EXPECT_EQ(k.parse("list[1]::x", true), -1);
    EXPECT_EQ(json_of(k.root), before);
    // One post for each failure: three from the paths in the loop and one from the attempt with
    // create.
    EXPECT_EQ(posts().size(), 4u);
}

TEST(NamedDictionary, KeyIndexAndKeyAtoms)
{
    KeyParse k;
    // The root is empty here, so parsing a final key does not need that key to exist. It only
    // splits list[2] into the key list and the index 2.
    ASSERT_EQ(k.parse("list[2]", false, true), 0);
    EXPECT_EQ(k.key, gensym("list"));
    EXPECT_EQ(k.index, 2);
    ASSERT_EQ(k.parse("list[010]", false, true), 0);
    EXPECT_EQ(k.index, 8) << "the index is read as C reads %i";
    ASSERT_EQ(k.parse("list[2]", false, false), 0);
    EXPECT_EQ(k.key, gensym("list[2]")) << "without an index pointer the brackets stay";

    t_atom five;
    atom_setlong(&five, 5);
    // A long is accepted as a key and becomes the symbol of its digits; a float is refused.
    ASSERT_EQ(dictobj_key_parse(nullptr, k.root, &five, 0, &k.found, &k.key, nullptr), 0);
    EXPECT_EQ(k.key, gensym("5"));
    t_atom f;
    atom_setfloat(&f, 1.5);
    EXPECT_EQ(dictobj_key_parse(nullptr, k.root, &f, 0, &k.found, &k.key, nullptr), -1);
}

// ---------------------------------------------------------------- values

TEST(NamedDictionary, ConvertedAtomsNeverShareADictionary)
{
    // Three sources lead to an object: a symbol that spells the registered name after
    // obj:dictionary:, the dictionary itself and a string. Each must arrive as a new object, while
    // the plain long is copied as it is.
    t_symbol *name = gensym("nd_convert");
    t_dictionary *named = dictobj_register(dictionary_new(), &name);
    dictionary_appendlong(named, gensym("v"), 1);
    t_string *s = string_new("text");
    t_atom src[4], dst[4];
    atom_setsym(&src[0], gensym("obj:dictionary:nd_convert"));
    atom_setobj(&src[1], named);
    atom_setobj(&src[2], s);
    atom_setlong(&src[3], 9);
    dictobj_convertatoms(4, src, nullptr, dst);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(dst[i].type, A_OBJ) << i;
        EXPECT_NE(dst[i].value.w_obj, reinterpret_cast<t_object *>(named)) << i;
        EXPECT_NE(dst[i].value.w_obj, reinterpret_cast<t_object *>(s)) << i;
    }
    EXPECT_EQ(json_of(reinterpret_cast<t_dictionary *>(dst[0].value.w_obj)), json_of(named));
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(dst[2].value.w_obj)), "text");
    EXPECT_EQ(dst[3].value.w_long, 9);
    // The copies belong to the caller. The loop stops before the fourth atom, which holds a long
    // and has nothing to free.
    for (int i = 0; i < 3; i++)
        object_free(dst[i].value.w_obj);
    object_free(s);
    dictobj_release(named);
}

TEST(NamedDictionary, ValidateAgainstATemplate)
{
    // Each key of the template must be in the candidate with an equal value, and * accepts any
    // value, even a list such as x y z. Keys that only the candidate has do not matter, so @extra
    // 0 still passes.
    t_dictionary *templ = dictionary_sprintf("@mode fast @size 2 @any *");
    struct Case {
        const char *candidate;
        long expected;
    } cases[] = {
        {"@mode fast @size 2 @any 1", 1}, {"@mode fast @size 2 @any x y z @extra 0", 1},
        {"@mode slow @size 2 @any 1", 0}, {"@mode fast @size 2.0 @any 1", 0}, // a float is not the long 2
        {"@mode fast @size 2", 0},                                            // "*" still needs the key
    };
    for (const Case &c : cases) {
        t_dictionary *cand = dictionary_sprintf("%s", c.candidate);
        EXPECT_EQ(dictobj_validate(templ, cand), c.expected) << c.candidate;
        object_free(cand);
    }
    t_dictionary *empty = dictionary_new();
    // An empty template asks for nothing, so any dictionary meets it. A null template counts as a
    // failure, not as an empty one.
    EXPECT_EQ(dictobj_validate(empty, templ), 1);
    EXPECT_EQ(dictobj_validate(nullptr, templ), 0);
    object_free(empty);
    object_free(templ);
}

TEST(NamedDictionary, TypeNames)
{
    t_atom a;
    EXPECT_EQ(dictobj_atomtotype(nullptr), gensym(""));
    // Only the type is set, so the answer has to come from the type alone and not from the value.
    a.type = A_NOTHING;
    EXPECT_EQ(dictobj_atomtotype(&a), gensym("null"));
    atom_setlong(&a, 1);
    EXPECT_EQ(dictobj_atomtotype(&a), gensym("int"));
    atom_setfloat(&a, 1);
    EXPECT_EQ(dictobj_atomtotype(&a), gensym("float"));
    atom_setsym(&a, gensym("x"));
    EXPECT_EQ(dictobj_atomtotype(&a), gensym("symbol"));
    t_atomarray *arr = atomarray_new(0, nullptr);
    atom_setobj(&a, arr);
    EXPECT_EQ(dictobj_atomtotype(&a), gensym("array"));
    object_free(arr);
    t_dictionary *d = dictionary_new();
    atom_setobj(&a, d);
    EXPECT_EQ(dictobj_atomtotype(&a), gensym("dictionary"));
    object_free(d);
    a.type = A_SEMI;
    // A type without a name of its own gives the empty symbol, the same answer as a null pointer.
    EXPECT_EQ(dictobj_atomtotype(&a), gensym(""));
}

// ---------------------------------------------------------------- outlets

TEST(NamedDictionary, AtomSafetyTurnsObjectsIntoSymbols)
{
    t_symbol *name = gensym("nd_safety");
    t_dictionary *named = dictobj_register(dictionary_new(), &name);
    t_dictionary *loose = dictionary_new();
    t_atomarray *arr = atomarray_new(0, nullptr);
    t_atom a;

    atom_setobj(&a, named);
    // The return value is 1 when the atom was rewritten as a symbol and 0 when it was left alone.
    // The object itself is not freed by this: the dictionaries and the array are used again or
    // freed further down.
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.value.w_sym, gensym("obj:dictionary:nd_safety"));
    atom_setobj(&a, loose);
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.value.w_sym, gensym("<dictionary-object>"));
    atom_setobj(&a, arr);
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.value.w_sym, gensym("<atomarray-object>"));
    atom_setlong(&a, 4);
    EXPECT_EQ(dictobj_atom_safety(&a), 0);
    EXPECT_EQ(a.value.w_long, 4);

    // Flag 1 makes a loose dictionary reachable by name.
    atom_setobj(&a, loose);
    // Without the flag, the loose dictionary became only the placeholder symbol. With it, the
    // dictionary is given a generated name, and the symbol carries that name, so a receiver can
    // find the object.
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
    t_symbol *loosename = dictobj_namefromptr(loose);
    ASSERT_TRUE(is_unique_name(loosename));
    EXPECT_EQ(a.value.w_sym, gensym((std::string("obj:dictionary:") + loosename->name).c_str()));

    object_free(arr);
    object_free(loose);
    dictobj_release(named);
}

TEST(NamedDictionary, OneUnregisteredDictionaryLeavesUnderAUniqueName)
{
    Receiver r;
    // An outlet needs an owner object: the receiver class serves.
    t_object *owner = static_cast<t_object *>(object_alloc(receiver_class()));
    reinterpret_cast<t_receiver *>(owner)->log = new std::vector<std::string>;
    void *outlet = outlet_new(owner, nullptr);
    r.listen(outlet);

    t_dictionary *d = dictionary_new();
    t_atom a;
    atom_setobj(&a, d);
    // A single dictionary atom leaves as the message dictionary followed by its name. This one had
    // no name, so the call gives it one, which is still there afterwards for the lookup on the
    // next line.
    EXPECT_EQ(dictobj_outlet_atoms(outlet, 1, &a), 0);
    t_symbol *name = dictobj_namefromptr(d);
    ASSERT_TRUE(is_unique_name(name));
    EXPECT_EQ(r.take(), std::vector<std::string>{std::string("dictionary ") + name->name});

    // With a prefix, and a list whose first atom is an object.
    t_atom two[2];
    // Inside a list the object becomes an obj:dictionary: symbol and the other atoms stay as they
    // are. The prefix goes first, as the selector of the message.
    atom_setobj(&two[0], d);
    atom_setlong(&two[1], 7);
    dictobj_outlet_atoms_prefix(outlet, gensym("key"), 2, two);
    EXPECT_EQ(r.take(), std::vector<std::string>{std::string("key obj:dictionary:") + name->name + " 7"});
    EXPECT_EQ(dictobj_namefromptr(d), name) << "the list's reference is dropped, the name stays";

    object_free(d);
    object_free(owner);
}

} // namespace
