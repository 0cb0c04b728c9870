// The wrapper class: the dict box's access through method calls that hand
// their results back.
#include "dict_object_test_support.h"

#include "kernel/object/object_internal.h"

namespace
{

using namespace dicttest;

// A wrapper made by class name; freed with the holder.
class Wrap
{
  public:
    // The argument text is turned into atoms that live until the constructor returns, long enough
    // for the creation call to read them. If creation fails, x_ is null and no error is raised
    // here, so a test has to check get() before it uses the arrow operator.
    explicit Wrap(const char *args = "")
    {
        Atoms a(args);
        x_ = static_cast<t_dictobj *>(
            object_new_typed(gensym("nobox"), gensym("dictwrap"), a.count(), a.atoms()));
    }
    ~Wrap()
    {
        if (x_)
            object_free(x_);
    }
    // The holder is the one owner of the object; a copy would free the same pointer a second time.
    Wrap(const Wrap &) = delete;
    Wrap &operator=(const Wrap &) = delete;
    t_dictobj *operator->() { return x_; }
    t_dictobj *get() { return x_; }
    t_kiv_err call(const char *sel, const char *args, t_atom *rv)
    {
        // Clearing rv first means that A_NOTHING after a call shows the method gave no answer. It
        // also wipes an object from an earlier call, so the caller has to free that one first.
        rv->type = A_NOTHING;
        rv->value.w_long = 0;
        return send(x_, sel, args, rv);
    }

  private:
    t_dictobj *x_ = nullptr;
};

TEST(DictionaryWrapper, SharesTheNamedDictionaryWithBoxes)
{
    Wrap w("wrap_shared");
    ASSERT_NE(w.get(), nullptr);
    EXPECT_EQ(w->outlet_value, nullptr);
    Dict box("wrap_shared");
    // The pointers are compared, not the contents: one name has to lead both objects to one
    // dictionary.
    EXPECT_EQ(w->dictionary, box->dictionary);
    Client boxclient;
    boxclient.be_box_of(box.get());
    t_atom rv;
    EXPECT_EQ(w.call("set", "k 1 2 3", &rv), 0);
    EXPECT_EQ(boxclient.count("modified"), 1) << "the box hears the wrapper's change";
    EXPECT_EQ(rv.type, A_NOTHING);
}

TEST(DictionaryWrapper, GetHandsValuesBack)
{
    Wrap w("wrap_get");
    t_atom rv;
    w.call("parse", "one : 5 three : 1 2 3 sub : { x : 1 }", &rv);

    ASSERT_EQ(w.call("get", "one", &rv), 0);
    EXPECT_EQ(rv.type, A_LONG);
    EXPECT_EQ(rv.value.w_long, 5);

    ASSERT_EQ(w.call("get", "three", &rv), 0);
    // Several values come back as one atomarray object, which the test then owns and frees.
    ASSERT_EQ(rv.type, A_OBJ);
    auto *arr = reinterpret_cast<t_atomarray *>(rv.value.w_obj);
    EXPECT_EQ(object_classname(arr), gensym("atomarray"));
    EXPECT_EQ(atomarray_getsize(arr), 3);
    object_free(arr);

    ASSERT_EQ(w.call("get", "three[1]", &rv), 0);
    EXPECT_EQ(rv.value.w_long, 2);
    // Indexes count from 0: three[1] gave 2, so with 3 values the last index is 2 and three[3]
    // must fail.
    EXPECT_EQ(w.call("get", "three[3]", &rv), -1) << "an index equal to the count";
    EXPECT_EQ(w.call("get", "missing", &rv), -1);
    EXPECT_EQ(w.call("get", "", &rv), -1);

    // A dictionary value comes back as a new wrapper of a copy.
    ASSERT_EQ(w.call("get", "sub", &rv), 0);
    ASSERT_EQ(rv.type, A_OBJ);
    auto *inner = reinterpret_cast<t_dictobj *>(rv.value.w_obj);
    EXPECT_EQ(object_classname(inner), gensym("dictwrap"));
    // A name of its own keeps the copy from being joined to a dictionary that others reach by
    // name.
    EXPECT_TRUE(symbol_is_unique(inner->name));
    t_atom r2;
    r2.type = A_NOTHING;
    // The 99 goes into the copy; reading sub::x through the first wrapper must still give the
    // parsed 1.
    send(inner, "set", "x 99", &r2);
    ASSERT_EQ(w.call("get", "sub::x", &rv), 0);
    EXPECT_EQ(rv.value.w_long, 1) << "the copy is its own";
    object_free(inner);
}

TEST(DictionaryWrapper, QueriesAndStringify)
{
    Wrap w("wrap_query");
    t_atom rv;
    EXPECT_EQ(w.call("getkeys", "", &rv), -1) << "no keys";
    EXPECT_EQ(rv.type, A_NOTHING);

    w.call("parse", "b : 1 a : x y", &rv);
    // The text was parsed as b, then a, but with the argument 1 the keys are listed as a b.
    ASSERT_EQ(w.call("getkeys", "1", &rv), 0);
    auto *keys = reinterpret_cast<t_atomarray *>(rv.value.w_obj);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(keys, &ac, &av);
    EXPECT_EQ(atoms_text(ac, av), "a b");
    object_free(keys);

    ASSERT_EQ(w.call("contains", "a", &rv), 0);
    EXPECT_EQ(rv.value.w_long, 1);
    ASSERT_EQ(w.call("getsize", "a", &rv), 0);
    EXPECT_EQ(rv.value.w_long, 2);
    // A path that leads nowhere is no error for getsize: the call succeeds and the size is 0.
    ASSERT_EQ(w.call("getsize", "nope::x", &rv), 0);
    EXPECT_EQ(rv.value.w_long, 0);
    ASSERT_EQ(w.call("gettype", "a", &rv), 0);
    EXPECT_EQ(rv.value.w_sym, gensym("array"));
    ASSERT_EQ(w.call("gettype", "nope", &rv), 0);
    // For a missing key gettype succeeds with the long 0 instead of a symbol, so a caller must
    // look at the type before reading w_sym.
    EXPECT_EQ(rv.type, A_LONG);
    EXPECT_EQ(rv.value.w_long, 0);

    ASSERT_EQ(w.call("getnames", "", &rv), 0);
    auto *names = reinterpret_cast<t_atomarray *>(rv.value.w_obj);
    atomarray_getatoms(names, &ac, &av);
    EXPECT_NE(atoms_text(ac, av).find("wrap_query"), std::string::npos);
    object_free(names);

    // The caller frees what it is answered, as the remote server does for
    // its peers: the wrapper's own string lives on for the next call.
    ASSERT_EQ(w.call("stringify", "", &rv), 0);
    // The pointer is kept past the free below, to show that the next answer is the same object
    // with new text.
    t_object *first = rv.value.w_obj;
    EXPECT_EQ(std::string(string_getptr(reinterpret_cast<t_string *>(first))), json_of(w->dictionary));
    object_free(first);
    ASSERT_TRUE(obj_islive(first)) << "the caller's free took the wrapper's string";
    w.call("set", "c 3", &rv);
    ASSERT_EQ(w.call("stringify", "", &rv), 0);
    EXPECT_EQ(rv.value.w_obj, first) << "the wrapper keeps one string";
    EXPECT_NE(std::string(string_getptr(reinterpret_cast<t_string *>(first))).find("\"c\" : 3"),
              std::string::npos);
    object_free(rv.value.w_obj);

    w.call("remove", "c", &rv);
    w.call("clear", "", &rv);
    EXPECT_EQ(dictionary_getentrycount(w->dictionary), 0);
}

TEST(DictionaryWrapper, DeclaresWhatItTakes)
{
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("dictwrap"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->flags & 0x2);
    for (const char *m : {"set", "replace", "append", "parse", "setparse"}) {
        // The attribute is read from the method object that the class holds, so no wrapper has to
        // be made for this test.
        t_object *mo = class_getmethod_object(c, gensym(m));
        ASSERT_NE(mo, nullptr) << m;
        EXPECT_EQ(object_attr_getlong(mo, gensym("atomex")), 1) << m;
    }
}

} // namespace
