// The patcher-domain toolkit: one graph per patcher and domain, cords that
// would close a loop refused, the graph freed with its last node, and the
// inlet and outlet arrays of domain objects.
#include "kiv.h"
#include "model/periphery/patcherdomain.h"

#include <gtest/gtest.h>

namespace
{

// The toolkit is passed &x->ob, so ob has to stay first for the methods to get the same address
// back as a DomainObject. The node and graph are filled in by make(); objects allocated without it
// must not be asked for them.
struct DomainObject {
    t_object ob;
    t_object *obex;
    t_multinode *node;
    t_multigraph *graph;
};

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *domain_class()
{
    // Built on first use and shared by the tests, so the class is registered once.
    static t_kivclass *c = [] {
        // There is no constructor: the tests allocate instances with object_alloc and fill in the
        // fields themselves.
        t_kivclass *k = class_new("kvdomainobject", nullptr, nullptr, sizeof(DomainObject), nullptr, 0);
        // Tells the class where the obex pointer sits, which is where object_obex_store puts the
        // patcher in make().
        class_obexoffset_set(k, offsetof(DomainObject, obex));
        auto getdomain = [](DomainObject *, void *, void *) -> void * { return sym("testdomain"); };
        auto getnode = [](DomainObject *x, t_symbol *, void *, void *) -> void * { return x->node; };
        auto getgraph = [](DomainObject *x, t_symbol *) -> void * { return x->graph; };
        class_addmethod(k, reinterpret_cast<method>(+getdomain), "patcherdomain_getdomain", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(+getnode), "patcherdomain_getmultinode", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(+getgraph), "patcherdomain_getmultigraph", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

class PatcherDomain : public ::testing::Test
{
  protected:
    DomainObject *make()
    {
        auto *x = static_cast<DomainObject *>(object_alloc(domain_class()));
        // The patcher has to be stored before the node is made, because the graph is chosen by
        // patcher and domain. Nodes made by one fixture therefore share a graph.
        object_obex_store(x, sym("#P"), &patcher);
        x->node = patcherdomain_node_new(&x->ob, sym("testdomain"), 1, 1, &x->graph);
        return x;
    }
    // The node goes first, while the object it belongs to still exists. If it was the last one,
    // its graph goes with it.
    void drop(DomainObject *x)
    {
        patcherdomain_node_free(&x->ob, sym("testdomain"), x->node);
        object_free(x);
    }
    t_object patcher{}; // only its address keys the graphs
};

TEST_F(PatcherDomain, ACordThatWouldCloseALoopIsRefused)
{
    DomainObject *a = make(), *b = make();
    ASSERT_NE(a->graph, nullptr);
    EXPECT_EQ(a->graph, b->graph);
    EXPECT_EQ(patcherdomain_graph(&a->ob, sym("testdomain")), a->graph);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&a->ob, &b->ob, 0, 0), 1);
    // The 1 connects and a 0 disconnects. Accepting a cord does not record it, so this call is
    // what puts a to b into the graph and makes b to a a loop.
    patcherdomain_simple_patchlineupdate(&a->ob, nullptr, 1, &a->ob, 0, &b->ob, 0);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&b->ob, &a->ob, 0, 0), 0);
    // Called on the destination the handler does nothing; disconnecting opens the way back.
    patcherdomain_simple_patchlineupdate(&b->ob, nullptr, 0, &a->ob, 0, &b->ob, 0);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&b->ob, &a->ob, 0, 0), 0);
    patcherdomain_simple_patchlineupdate(&a->ob, nullptr, 0, &a->ob, 0, &b->ob, 0);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&b->ob, &a->ob, 0, 0), 1);
    drop(a);
    EXPECT_NE(patcherdomain_graph(&b->ob, sym("testdomain")), nullptr);
    drop(b);
    // The last node took the graph with it; a new node makes a fresh one.
    DomainObject *c = make();
    EXPECT_EQ(patcherdomain_graph(&c->ob, sym("testdomain")), c->graph);
    drop(c);
}

TEST_F(PatcherDomain, InletAndOutletArrays)
{
    auto *x = static_cast<DomainObject *>(object_alloc(domain_class()));
    // Starts from a made-up non-null value, so finding null afterwards proves the call wrote it.
    // One inlet needs no proxy, as the object has the first itself.
    t_proxy **ins = reinterpret_cast<t_proxy **>(1);
    EXPECT_EQ(patcherdomain_makeinlets(&x->ob, 1, &ins, nullptr), 0);
    EXPECT_EQ(ins, nullptr);
    t_atom_long store = 0;
    patcherdomain_makeinlets(&x->ob, 3, &ins, &store);
    ASSERT_NE(ins, nullptr);
    // Three inlets need two proxies, held from the highest inlet number down and closed by a null.
    EXPECT_EQ(ins[0]->p_inletnum, 2);
    EXPECT_EQ(ins[1]->p_inletnum, 1);
    EXPECT_EQ(ins[2], nullptr);
    patcherdomain_freeinlets(&x->ob, &ins);
    EXPECT_EQ(ins, nullptr);

    t_outlet **outs = nullptr;
    patcherdomain_makeoutlets(&x->ob, 3, &outs, sym("signal"));
    ASSERT_NE(outs, nullptr);
    for (long i = 0; i < 3; i++)
        EXPECT_EQ(outs[i], outlet_nth(&x->ob, i)) << i;
    t_outlet *first = outs[0];
    // The argument after the array is the count before the change, 3 here and 1 below. Shrinking
    // keeps the first outlet itself and closes the array with null behind it.
    patcherdomain_outlets_resize(&x->ob, 1, &outs, 3, sym("signal"));
    EXPECT_EQ(outlet_count(&x->ob), 1);
    EXPECT_EQ(outs[0], first);
    EXPECT_EQ(outs[1], nullptr);
    patcherdomain_outlets_resize(&x->ob, 2, &outs, 1, nullptr);
    EXPECT_EQ(outlet_count(&x->ob), 2);
    EXPECT_EQ(outs[1], outlet_nth(&x->ob, 1));
    patcherdomain_freeoutlets(&x->ob, &outs);
    object_free(x);
}

// Resizing counts every inlet; the first is the object's own only when its
// class has one, so only then is there one proxy fewer than inlets.
TEST_F(PatcherDomain, ResizingInletsCountsTheFirstOnlyWhenTheClassHasIt)
{
    static t_kivclass *bare = [] {
        t_kivclass *k = class_new("kvdomainbare", nullptr, nullptr, sizeof(DomainObject), nullptr, 0);
        // Takes away the object's own inlet, so a proxy is needed for the first one too.
        class_setnoinlet(k);
        class_register(sym("nobox"), k);
        return k;
    }();
    const struct {
        t_kivclass *cls;
        // Proxies expected at 3 and then 2 inlets: 2 and 1 with an inlet of its own, 3 and 2
        // without.
        long grown, shrunk;
    } k_cases[] = {{domain_class(), 2, 1}, {bare, 3, 2}};
    for (const auto &c : k_cases) {
        auto *x = static_cast<DomainObject *>(object_alloc(c.cls));
        t_proxy **ins = nullptr;
        ASSERT_EQ(patcherdomain_inlets_resize(&x->ob, 3, &ins, 0), 0);
        long n = 0;
        // The array carries no length; its closing null ends the count.
        while (ins[n])
            n++;
        EXPECT_EQ(n, c.grown) << c.cls->name->name;
        patcherdomain_inlets_resize(&x->ob, 2, &ins, 3);
        for (n = 0; ins[n];)
            n++;
        EXPECT_EQ(n, c.shrunk) << c.cls->name->name;
        patcherdomain_freeinlets(&x->ob, &ins);
        object_free(x);
    }
}

} // namespace
