#include "kiv.h"

#include "tests/support/kernel_fixtures.h"
#include "kernel/object/seams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

t_symbol *nobox()
{
    return gensym("nobox");
}

// Shared by the tests in this file, so it is cleared just before the free that is being watched.
std::vector<std::string> g_order;

// The fields after the header, and the long tail above all, let the tests see whether the whole
// instance is zeroed or copied and not just its start.
struct t_body {
    t_object ob;
    t_atom_long a;
    double b;
    char tail[40];
};

// The size has to match the record the class is used for. A null namespace means "nobox".
t_kivclass *make_class(const char *name, method freefn = nullptr, long size = sizeof(t_body),
                       t_symbol *ns = nullptr)
{
    t_kivclass *c = class_new(name, nullptr, freefn, size, nullptr, 0);
    class_register(ns ? ns : nobox(), c);
    return c;
}

TEST(Object, FreshObjectsAreZeroedWithEmptyLists)
{
    t_kivclass *c = make_class("object_test_fresh");
    // Dirty the allocator's memory first so that zeroing shows.
    void *junk = sysmem_newptr(sizeof(t_body));
    std::memset(junk, 0xAB, sizeof(t_body));
    sysmem_freeptr(junk);
    auto *x = static_cast<t_body *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob.magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(x->ob.messlist, c->messlist + 1);
    EXPECT_EQ(x->ob.inlets, nullptr);
    EXPECT_EQ(x->ob.outlets, nullptr);
    EXPECT_EQ(x->a, 0);
    EXPECT_EQ(x->b, 0.0);
    for (char ch : x->tail)
        EXPECT_EQ(ch, 0);
    EXPECT_EQ(object_class(x), c);
    EXPECT_EQ(object_classname(x), gensym("object_test_fresh"));
    EXPECT_EQ(object_namespace(&x->ob), nobox());
    object_free(x);
    EXPECT_EQ(object_alloc(nullptr), nullptr);
}

TEST(Object, ValidityAndNames)
{
    t_kivclass *c = make_class("object_test_valid");
    auto *x = static_cast<t_object *>(object_alloc(c));
    // Borrows the message list of a real object, so the wrong magic is the one thing that can give
    // it away.
    t_object fake{};
    fake.messlist = x->messlist;
    fake.magic = 12345;
    struct Case {
        void *p;
        long nogood;
    } cases[] = {{nullptr, 1}, {&fake, 1}, {x, 0}};
    for (const Case &k : cases)
        EXPECT_EQ(object_isnogood(k.p), k.nogood);
    EXPECT_EQ(object_classname(nullptr), gensym(""));
    EXPECT_EQ(object_classname_compare(x, gensym("object_test_valid")), 1);
    EXPECT_EQ(object_classname_compare(x, gensym("other")), 0);
    EXPECT_EQ(object_classname_compare(x, nullptr), 0);
    EXPECT_EQ(object_classname_compare(nullptr, gensym("")), 1);
    object_free(x);
}

TEST(Object, FreeingNothingOrSomethingDead)
{
    console_texts(POST_LEVEL_POST);
    // Freeing null through object_free is silent and returns -2, while freeobject posts a message
    // for the same input.
    EXPECT_EQ(object_free(nullptr), -2);
    EXPECT_TRUE(console_texts(POST_LEVEL_POST).empty());
    freeobject(nullptr);
    EXPECT_EQ(console_texts(POST_LEVEL_POST), std::vector<std::string>{"freeobject: 0: bad object"});
    t_object dead{};
    // The address cannot be a real list and the magic is zero, so the object has to be turned down
    // before its message list is followed.
    dead.messlist = reinterpret_cast<t_messlist *>(16);
    freeobject(&dead);
    char text[64];
    std::snprintf(text, sizeof text, "freeobject: %lx: bad object", reinterpret_cast<unsigned long>(&dead));
    EXPECT_EQ(console_texts(POST_LEVEL_POST), std::vector<std::string>{text});
}

// ---------------------------------------------------------------- freeing order

void *fake_global()
{
    // A marker that is compared and never followed. It shows whether a hook was handed the global
    // scheduler or some other pointer.
    return reinterpret_cast<void *>(0x5ced);
}
t_critical fake_region(void *s)
{
    g_order.push_back(s == fake_global() ? "timer region of the global scheduler" : "timer region");
    return nullptr;
}
void fake_purge_clocks(void *s, t_object *)
{
    g_order.push_back(s == fake_global() ? "clocks purged from the global scheduler" : "clocks purged");
}
void fake_queue_purge(t_object *)
{
    g_order.push_back("queue elements purged");
}
// The object whose end is being recorded. Purges for other objects stay out of the list.
t_object *g_watched = nullptr;
void fake_context_purge(t_object *x)
{
    if (x != g_watched)
        return;
    // Writes a different text if outlets or inlets are still there, so the final comparison fails
    // unless both lists were emptied before the contexts were purged.
    g_order.push_back(x->outlets || x->inlets ? "event contexts (lists not empty!)" : "event contexts");
}

// Filled by position: the global scheduler, the timer region and the clock purge are supplied, and
// the other entries stay null.
const t_objseam_scheduler k_sched = {fake_global, nullptr, fake_region, fake_purge_clocks, nullptr, nullptr};
const t_objseam_queue k_queue = {fake_queue_purge};
const t_objseam_eventcontext k_contexts = {fake_context_purge};

// Records with the inlet and outlet layouts that unlink themselves from
// their owner when freed, as the real ones do.
struct t_rec_outlet {
    // Has to come first, so that a pointer to the record can also serve as a pointer to an outlet
    // and to an object.
    t_outlet o;
    int n;
};
struct t_rec_inlet {
    t_inlet i;
    int n;
};

void rec_outlet_free(t_rec_outlet *x)
{
    g_order.push_back("outlet " + std::to_string(x->n));
    // Moves the owner's head on when this record is the head. With outlets 1 and 2, freeing 1
    // leaves 2 in front and freeing 2 leaves null.
    if (x->o.o_owner->outlets == x)
        x->o.o_owner->outlets = x->o.o_next;
}
void rec_inlet_free(t_rec_inlet *x)
{
    g_order.push_back("inlet " + std::to_string(x->n));
    if (x->i.i_owner->inlets == x)
        x->i.i_owner->inlets = x->i.i_next;
}
void base_free(t_object *)
{
    g_order.push_back("superclass free");
}
void derived_free(t_object *)
{
    g_order.push_back("class free");
}
void value_free(t_object *)
{
    g_order.push_back("extension table value freed");
}
t_kiv_err client_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    // Other messages may reach the client as well; this one alone belongs in the recorded order.
    if (msg == gensym("willfree"))
        g_order.push_back("willfree heard by client");
    return 0;
}

TEST(Object, FreeRunsInTheStatedOrder)
{
    t_kivclass *outc = make_class("object_test_outlet", as_method(rec_outlet_free), sizeof(t_rec_outlet));
    outc->tiny = 1;
    t_kivclass *inc = make_class("object_test_inlet", as_method(rec_inlet_free), sizeof(t_rec_inlet));
    inc->tiny = 1;
    t_kivclass *valc = make_class("object_test_value", as_method(value_free));
    t_kivclass *clientc = class_new("object_test_client", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(clientc, as_method(client_notify), "notify", A_CANT, 0);
    class_register(nobox(), clientc);

    t_kivclass *base = make_class("object_test_base", as_method(base_free));
    t_kivclass *derived =
        class_new("object_test_derived", nullptr, as_method(derived_free), sizeof(t_body), nullptr, 0);
    // Set before registration. It makes base_free run after derived_free when an instance goes.
    derived->superclass = base;
    class_register(gensym("box"), derived);

    objseam_set_scheduler(&k_sched);
    objseam_set_queue(&k_queue);
    objseam_set_eventcontext(&k_contexts);

    auto *x = static_cast<t_object *>(object_alloc(derived));
    ASSERT_NE(x, nullptr);
    g_watched = x;
    // Two outlets and two inlets, first to last.
    t_rec_outlet *outs[2];
    t_rec_inlet *ins[2];
    // Runs from last to first because each record is put in front of the list. Number 2 goes in
    // first and number 1 before it, so both lists read 1, 2.
    for (int i = 1; i >= 0; --i) {
        outs[i] = static_cast<t_rec_outlet *>(object_alloc(outc));
        outs[i]->n = i + 1;
        outs[i]->o.o_owner = x;
        outs[i]->o.o_next = static_cast<t_outlet *>(x->outlets);
        x->outlets = outs[i];
        ins[i] = static_cast<t_rec_inlet *>(object_alloc(inc));
        ins[i]->n = i + 1;
        ins[i]->i.i_owner = x;
        ins[i]->i.i_next = static_cast<t_inlet *>(x->inlets);
        x->inlets = ins[i];
    }
    // The extension table is made on first store, in the first inlet.
    ASSERT_EQ(object_obex_store(x, gensym("something"), static_cast<t_object *>(object_alloc(valc))), 0);
    // The object already has inlets, so the table hangs on the first of them and no separate
    // container is added.
    EXPECT_EQ(object_obex_get(x), ins[0]->i.i_obex);
    // This flag and the next mark the object as having clocks and queue elements to purge, which
    // the expected list counts on.
    ASSERT_EQ(object_obex_needsschedpurge_set(x, 1), 0);
    ASSERT_EQ(object_obex_needsqueuepurge_set(x, 1), 0);

    auto *client = static_cast<t_object *>(object_alloc(clientc));
    // Registers x and attaches the client in one call, so that the client can hear "willfree".
    ASSERT_EQ(object_attach_byptr_register(client, x, nobox()), 0);

    // Held twice: the first free only drops a reference.
    ASSERT_EQ(object_retain(x), 0);
    g_order.clear();
    object_free(x);
    EXPECT_TRUE(g_order.empty());
    EXPECT_FALSE(object_isnogood(x));

    object_free(x);
    // Clocks are purged through the scheduler's seam: the scheduler and its
    // clocks are not part of the object model.
    const std::vector<std::string> expected = {
        "willfree heard by client",
        "timer region of the global scheduler",
        "class free",
        "superclass free",
        "clocks purged from the global scheduler",
        "queue elements purged",
        "extension table value freed",
        "outlet 1",
        "outlet 2",
        "inlet 1",
        "inlet 2",
        "event contexts",
    };
    // The client hears first, while the object is whole, and the class's free function runs before
    // its superclass's. The stored value goes before the inlets because the table hangs on inlet
    // 1, and the event contexts come last.
    EXPECT_EQ(g_order, expected);
    // The mark of being inside a free has to be back at 0 once the call returns.
    EXPECT_EQ(within_freeobject(), 0);

    // The hooks would go on adding lines during later tests if they stayed in place.
    objseam_set_scheduler(nullptr);
    objseam_set_queue(nullptr);
    objseam_set_eventcontext(nullptr);
    object_free(client);
}

TEST(Object, InheritedFreeFunctionRunsOnce)
{
    t_kivclass *base = make_class("object_test_base_once", as_method(base_free));
    // Names the same free function as its superclass, as a class that inherits it would. It has to
    // run once for the object and not once per class.
    t_kivclass *sub = class_new("object_test_sub_once", nullptr, as_method(base_free), sizeof(t_body), nullptr, 0);
    sub->superclass = base;
    class_register(nobox(), sub);
    auto *x = object_alloc(sub);
    g_order.clear();
    object_free(x);
    EXPECT_EQ(g_order, std::vector<std::string>{"superclass free"});
}

// ---------------------------------------------------------------- creation

struct t_made {
    t_object ob;
    t_atom_long n;
    t_symbol *s;
};
// The constructor is given its arguments but not its class, so it finds the class here. It has to
// be set before any object is created.
t_kivclass *s_made_class;

void *made_new(t_atom_long n, t_symbol *s)
{
    auto *x = static_cast<t_made *>(object_alloc(s_made_class));
    x->n = n;
    x->s = s;
    return x;
}

TEST(Object, TypedCreationConvertsArguments)
{
    // Takes one long that must be given and a symbol that may be left out. The 0 ends the list of
    // types.
    s_made_class =
        class_new("object_test_made", as_method(made_new), nullptr, sizeof(t_made), nullptr, A_LONG, A_DEFSYM, 0);
    class_register(nobox(), s_made_class);
    t_atom a;
    a.type = A_LONG;
    a.value.w_long = 12;
    auto *x = static_cast<t_made *>(object_new_typed(nobox(), gensym("object_test_made"), 1, &a));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->n, 12);
    EXPECT_EQ(x->s, gensym(""));
    object_free(x);

    // Untyped creation passes its words as they are.
    x = static_cast<t_made *>(object_new(nobox(), gensym("object_test_made"), 5L, gensym("five")));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->n, 5);
    EXPECT_EQ(x->s, gensym("five"));
    object_free(x);

    console_texts(POST_LEVEL_ERROR);
    a.type = A_SYM;
    a.value.w_sym = gensym("nope");
    // A symbol stands where the long is required. The constructor does not run, and the message
    // names the class.
    EXPECT_EQ(object_new_typed(nobox(), gensym("object_test_made"), 1, &a), nullptr);
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR),
              std::vector<std::string>{"bad arguments for message \"object_test_made\""});
    EXPECT_EQ(object_new_typed(nobox(), gensym("object_test_unknown"), 0, nullptr), nullptr);
    EXPECT_EQ(object_new(nobox(), gensym("object_test_unknown")), nullptr);
}

// A dictionary-built class: the prototype comes from the patcher model's seam.
t_kivclass *s_proto_class;
t_kivclass *s_dictcls;
// Counts the prototypes freed, so the test can tell whether creation cleans up after itself.
int s_proto_frees = 0;
void proto_free(t_object *)
{
    ++s_proto_frees;
}
// Any object will do as the dictionary here, since the constructor looks at nothing but its class
// name.
struct _dictionary *fake_cloneprototype(t_kivclass *)
{
    return static_cast<struct _dictionary *>(object_alloc(s_proto_class));
}
void *dictcls_new(t_symbol *, long argc, t_atom *argv)
{
    // Accepts a single object atom, so it can succeed only when creation has put a dictionary in
    // place of the caller's arguments.
    if (argc != 1 || argv[0].type != A_OBJ)
        return nullptr;
    auto *x = static_cast<t_made *>(object_alloc(s_dictcls));
    x->s = object_classname(argv[0].value.w_obj); // the dictionary goes once construction ends
    return x;
}

TEST(Object, DictionaryCreationFreesWhatItMade)
{
    s_proto_class = make_class("object_test_proto", as_method(proto_free));
    s_dictcls =
        class_new("object_test_dictcls", as_method(dictcls_new), nullptr, sizeof(t_made), nullptr, A_GIMME, 0);
    // Asks for a dictionary to be passed. The calls below give no arguments, yet the constructor
    // is to receive one.
    s_dictcls->flags |= CLASS_FLAG_NEWDICTIONARY;
    class_register(nobox(), s_dictcls);

    // Without the patcher model there is no prototype to build from.
    EXPECT_EQ(object_new_typed(nobox(), gensym("object_test_dictcls"), 0, nullptr), nullptr);

    static const t_objseam_patcher patcher = {nullptr, fake_cloneprototype, nullptr, nullptr};
    objseam_set_patcher(&patcher);
    s_proto_frees = 0;
    auto *x = static_cast<t_made *>(object_new_typed(nobox(), gensym("object_test_dictcls"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->s, gensym("object_test_proto"));
    // The prototype was made for this one creation and is freed before object_new_typed returns.
    // The new object outlives it.
    EXPECT_EQ(s_proto_frees, 1);
    objseam_set_patcher(nullptr);
    object_free(x);
}

// ---------------------------------------------------------------- values and clones

TEST(Object, DefaultValueNamesTheClass)
{
    // Registered in a namespace of its own, so this common name cannot collide with a class in
    // "nobox".
    t_kivclass *c = make_class("metro", nullptr, sizeof(t_body), gensym("object_test_ns"));
    auto *x = object_alloc(c);
    long ac = 0;
    t_atom *av = nullptr;
    // Starts from a zero count and a null array, so the call allocates the atom. The caller then
    // frees it with sysmem_freeptr.
    EXPECT_EQ(object_getvalueof(x, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].type, A_SYM);
    EXPECT_STREQ(av[0].value.w_sym->name, "object (metro)");
    sysmem_freeptr(av);
    EXPECT_EQ(object_getvalueof(x, nullptr, &av), -2);
    EXPECT_EQ(object_setvalueof(x, 0, nullptr), -2);
    object_free(x);
}

TEST(Object, GenericCloneCopiesTheBodyOnly)
{
    t_kivclass *c = make_class("object_test_clone");
    // A class counts as clonable once it has this method. The class made at the end of the test
    // lacks it and is refused.
    class_addmethod(c, as_method(object_clone_generic), "object_clone", A_CANT, 0);
    auto *x = static_cast<t_body *>(object_alloc(c));
    x->a = 77;
    x->b = 1.5;
    // Gives the source a table and a container in its inlet list, so the null checks on the copy
    // prove that neither was carried over.
    object_obex_storelong(x, gensym("k"), 3);
    ASSERT_TRUE(object_clonable(&x->ob));
    auto *y = reinterpret_cast<t_body *>(object_clone(&x->ob));
    ASSERT_NE(y, nullptr);
    EXPECT_NE(y, x);
    EXPECT_EQ(y->a, 77);
    EXPECT_EQ(y->b, 1.5);
    EXPECT_EQ(y->ob.inlets, nullptr);
    EXPECT_EQ(object_obex_get(y), nullptr); // never shares the source's table
    object_free(y);
    object_free(x);
    EXPECT_FALSE(class_clonable(make_class("object_test_noclone")));
}

TEST(Object, CloneGetsItsOwnAttributeTable)
{
    t_kivclass *c = make_class("object_test_clone_attrs");
    class_addmethod(c, as_method(object_clone_generic), "object_clone", A_CANT, 0);
    auto *x = static_cast<t_object *>(object_alloc(c));
    // The attribute belongs to this object and not to its class, so a clone can have it only by
    // copying the table.
    ASSERT_EQ(object_addattr(x, attribute_new("colour", gensym("long"), 0, nullptr, nullptr)), 0);
    object_attr_setlong(x, gensym("colour"), 3);
    t_object *y = object_clone(x);
    ASSERT_NE(y, nullptr);
    t_obex_side *xs = object_obex_side(x);
    t_obex_side *ys = object_obex_side(y);
    ASSERT_NE(ys, nullptr);
    ASSERT_NE(ys->attributes, nullptr);
    EXPECT_NE(ys->attributes, xs->attributes);
    // Two tables could still share their entries, so the attribute objects have to differ as well.
    EXPECT_NE(object_attr_get(y, gensym("colour")), object_attr_get(x, gensym("colour")));
    EXPECT_EQ(object_attr_getlong(y, gensym("colour")), 3);
    // The copy begins at 3 and goes to 4. The source has to stay at 3, which shows that the stored
    // values are separate too.
    object_attr_setlong(y, gensym("colour"), 4);
    EXPECT_EQ(object_attr_getlong(x, gensym("colour")), 3);
    object_free(y);
    object_free(x);
}

} // namespace
