/*
 * Checks classes defined in the old style, where a definer calls c_new and then adds methods one
 * by one, by reading the message list that results. obj_new runs a definer on first use of a
 * storage pointer; an external instead goes through c_setup, then setup or class_new, then alias,
 * and c_install ends the sequence. Class names and storage pointers outlive a test, so the tests
 * use class names of their own. Console lines are read through drain, which empties the queue as
 * it reads.
 */
#include "kiv.h"

#include "kernel/console/postqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The same function gives the same pointer on each call, so the tests can compare a stored fun
// field with M of the function that was registered.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct Line {
    std::string text;
    int kind;
};

// Text and kind are copied before the row is freed, so the returned lines stay valid after the
// queue's rows are gone.
std::vector<Line> drain()
{
    std::vector<Line> out;
    for (Postrow *r : postqueue_console().drain()) {
        out.push_back({r->text, r->kind});
        postrow_free(r);
    }
    return out;
}

bool posted(const std::vector<Line> &lines, const std::string &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const Line &l) { return l.text == text; });
}

// Entry 0 of a message list keeps the class pointer in its sym field, hence the cast. The list
// must already be defined, because it is read without a null check.
t_kivclass *class_of(t_messlist *list)
{
    return reinterpret_cast<t_kivclass *>(list[0].sym);
}

// The search starts at 1 because the sym of entry 0 is no symbol, and it ends at the first entry
// whose sym is null.
t_messlist *entry(t_messlist *list, const char *sel)
{
    for (t_messlist *m = list + 1; m->sym; ++m)
        if (std::strcmp(m->sym->name, sel) == 0)
            return m;
    return nullptr;
}

void nothing(void *) {}
void *plain_new()
{
    return nullptr;
}

// ---------------------------------------------------------------- definitions

int s_defines = 0;
t_messlist *s_inlets = nullptr;
void define_inlets()
{
    ++s_defines;
    c_new(gensym("oc_inlets"), nullptr, sizeof(t_object), 0, 0);
    addinx(M(nothing), 3);
    // Index 12 is out of range: it posts the console line the test looks for, and the method is
    // stored as in1.
    addinx(M(nothing), 12);
    addftx(M(nothing), 9);
    addbang(M(nothing));
}

t_messlist *s_grow = nullptr;
void define_grow()
{
    c_new(gensym("oc_grow"), nullptr, sizeof(t_object), 0, 0);
    // The buffer is overwritten in each round, so the selectors must not depend on it after
    // addmess returns; looking up m7 and m24 later checks that.
    char name[16];
    for (int i = 0; i < 25; ++i) { // past two growth steps of the method block
        std::snprintf(name, sizeof name, "m%d", i);
        addmess(M(nothing), name, A_LONG, A_FLOAT, 0);
    }
}

} // namespace

TEST(OldClass, InletMethodsAndTheirRange)
{
    drain();
    void *x = obj_new(&s_inlets, M(define_inlets));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(s_inlets, nullptr);
    EXPECT_TRUE(posted(drain(), "inlet method out of range"));

    t_messlist *in3 = entry(s_inlets, "in3");
    ASSERT_NE(in3, nullptr);
    EXPECT_EQ(in3->type[0], A_LONG);
    EXPECT_EQ(in3->type[1], 0);
    ASSERT_NE(entry(s_inlets, "in1"), nullptr) << "an index out of range uses 1";
    ASSERT_NE(entry(s_inlets, "ft9"), nullptr);
    EXPECT_EQ(entry(s_inlets, "ft9")->type[0], A_FLOAT);

    // Entry 0 holds the class record and no obex magic; no sendbox for a
    // built-in class that has no creator.
    t_kivclass *c = class_of(s_inlets);
    EXPECT_EQ(s_inlets[0].fun, nullptr);
    for (char b : s_inlets[0].type)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(entry(s_inlets, "sendbox"), nullptr);
    // The four methods are in3, in1 (from index 12), ft9 and bang. The other 2 fit the class entry
    // at the front and the null entry that stops the search in entry.
    EXPECT_EQ(c->count, 4 + 2);
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("oc_inlets")), c);

    // A second obj_new only allocates.
    void *y = obj_new(&s_inlets, M(define_inlets));
    EXPECT_EQ(s_defines, 1);
    EXPECT_EQ(object_class(y), c);
    object_free(x);
    object_free(y);
}

TEST(OldClass, MethodBlockGrowsAndKeepsTypes)
{
    void *x = obj_new(&s_grow, M(define_grow));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(class_of(s_grow)->count, 25 + 2);
    t_messlist *m24 = entry(s_grow, "m24");
    ASSERT_NE(m24, nullptr);
    EXPECT_EQ(m24->type[0], A_LONG);
    EXPECT_EQ(m24->type[1], A_FLOAT);
    EXPECT_EQ(m24->type[2], 0);
    EXPECT_EQ(object_mess(static_cast<t_object *>(x), gensym("m7"))->fun, M(nothing));
    object_free(x);
}

TEST(OldClass, LoadedExternalWithSetupGetsBoxFlagSendboxPathAndAlias)
{
    t_messlist newmess = {gensym("oc_ext"), nullptr, {0}};
    t_messlist *storage = nullptr;
    c_setup(&newmess, gensym("oc_ext"), 7, gensym("oc_ext.kvo"));
    EXPECT_EQ(install_loadingpath(), 7);
    // The fifth argument is the menu function, null here, which lets the class survive c_install.
    // The argument types end with 0 and are copied into newmess along with the constructor.
    setup(&storage, M(plain_new), nullptr, sizeof(t_object), nullptr, A_LONG, A_DEFSYM, 0);
    alias("oc_ext_alias");
    c_install(nullptr); // the storage remembered by setup is used
    EXPECT_EQ(install_loadingpath(), 0) << "the context is popped";

    ASSERT_NE(storage, nullptr);
    t_kivclass *c = class_of(storage);
    EXPECT_TRUE(c->flags & CLASS_FLAG_BOX);
    EXPECT_TRUE(c->flags & CLASS_FLAG_NOATTRIBUTES);
    EXPECT_EQ(class_getpath(c), 7);
    ASSERT_NE(entry(storage, "sendbox"), nullptr);
    EXPECT_EQ(entry(storage, "sendbox")->type[0], A_GIMME);
    EXPECT_EQ(newmess.fun, M(plain_new));
    EXPECT_EQ(newmess.type[0], A_LONG);
    EXPECT_EQ(newmess.type[1], A_DEFSYM);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("oc_ext")), c);
    t_kivclass *a = class_getifloaded(gensym("box"), gensym("oc_ext_alias"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->flags & CLASS_FLAG_ALIAS);
    // An alias shares the message list of the class it stands for, so both names answer the same
    // selectors.
    EXPECT_EQ(a->messlist, c->messlist);
}

TEST(OldClass, NewerExternalGetsItsContextAliasesOnlyWhenItsClassIsFound)
{
    // The external's main function made its class with class_new, registered
    // in box under the file's name.
    t_messlist newmess = {gensym("oc_newer"), nullptr, {0}};
    c_setup(&newmess, gensym("oc_newer"), 3, gensym("oc_newer.kvo"));
    // The class is made between c_setup and c_install, which is why c_install can give it the path
    // 3 taken from the context.
    t_kivclass *c = class_new("oc_newer", M(plain_new), nullptr, sizeof(t_object), nullptr, 0, 0);
    ASSERT_EQ(class_register(gensym("box"), c), 0);
    alias("oc_newer_alias");
    c_install(nullptr);
    EXPECT_EQ(class_getpath(c), 3);
    t_kivclass *a = class_getifloaded(gensym("box"), gensym("oc_newer_alias"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->flags & CLASS_FLAG_ALIAS);

    // A class registered under another name than the file's: no alias.
    c_setup(&newmess, gensym("oc_other"), 3, gensym("oc_otherfile.kvo"));
    // The class name matches neither oc_other nor oc_otherfile, so c_install finds no class for
    // the pending alias.
    t_kivclass *d = class_new("oc_othername", M(plain_new), nullptr, sizeof(t_object), nullptr, 0, 0);
    ASSERT_EQ(class_register(gensym("box"), d), 0);
    alias("oc_other_alias");
    c_install(nullptr);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("oc_other_alias")), nullptr);
}

TEST(OldClass, MenuFunctionLeavesNoClassAndNoContext)
{
    drain();
    t_messlist newmess = {gensym("oc_ui"), nullptr, {0}};
    t_messlist *storage = nullptr;
    c_setup(&newmess, gensym("oc_ui"), 5, gensym("oc_ui"));
    // A menu function in the fifth argument turns the definition down: c_install leaves storage
    // null and posts a line.
    setup(&storage, M(plain_new), nullptr, sizeof(t_object), M(nothing), 0);
    c_install(&storage);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(install_loadingpath(), 0);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("oc_ui")), nullptr);
    EXPECT_TRUE(posted(drain(), "oc_ui: old user interface objects not supported"));

    // Without a constructor entry setup defines nothing.
    c_setup(nullptr, gensym("oc_nonew"), 0, gensym("oc_nonew"));
    setup(&storage, M(plain_new), nullptr, sizeof(t_object), nullptr, 0);
    EXPECT_TRUE(posted(drain(), "extern class install: no newmess defined"));
    // Still called after the failed setup, so that the context opened by c_setup is closed.
    c_install(&storage);
}

namespace
{
void *make_thing(long n)
{
    (void)n;
    return nullptr;
}
void define_creators()
{
    c_new(gensym("oc_creator"), nullptr, sizeof(t_object), 0, 0);
    addmess(M(make_thing), "anything", A_GIMME, 0);
    addmess(M(make_thing), "first", A_GIMME, 0);
    addmess(M(make_thing), "second", A_GIMME, 0);
    // This selector equals the class name used in define_builtin, and that match is how the class
    // finds its creator.
    addmess(M(make_thing), "oc_builtin", A_DEFLONG, 0);
}
t_messlist *s_builtin = nullptr;
void define_builtin()
{
    c_new(gensym("oc_builtin"), nullptr, sizeof(t_object), 0, 0);
    addbang(M(nothing));
}
} // namespace

TEST(OldClass, BuiltInClassTakesItsCreatorFromTheCreationReceiver)
{
    // Must come before obj_new, since the class looks for its creator while it is being defined.
    // With one found it is registered in box; oc_inlets, which has none, is found in nobox.
    ASSERT_EQ(qnewobj_init(M(define_creators)), 0);
    EXPECT_EQ(gensym("new")->thing, &g_kiv_qnewobj);
    ASSERT_NE(g_kiv_qnewobj.messlist, nullptr);

    void *x = obj_new(&s_builtin, M(define_builtin));
    ASSERT_NE(x, nullptr);
    t_kivclass *c = class_of(s_builtin);
    EXPECT_TRUE(c->flags & CLASS_FLAG_BOX);
    ASSERT_NE(c->newmess, nullptr);
    EXPECT_EQ(c->newmess->fun, M(make_thing));
    EXPECT_EQ(c->newmess->type[0], A_DEFLONG);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("oc_builtin")), c);
    object_free(x);
}
