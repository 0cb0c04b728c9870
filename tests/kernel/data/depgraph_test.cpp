/*
 * Exercises the dependency graph: edges between numbered outlets and inlets, the chain that lists
 * nodes after their inputs, walks along edges, change notifications and runs on worker threads.
 * Most tests build their nodes through the Graph helper and compare results as strings of letters
 * such as "ACB". connect refuses an edge that would close a loop between nodes, while relaxed lets
 * it through, so the loop tests use relaxed. In the parallel tests a scheduler hands out nodes, an
 * iterator runs a callback on them, and a shared RunLog records what each call saw.
 */
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A graph of nodes named by letters; the graph owns and frees them.
struct Graph {
    t_multigraph *g = multigraph_new(nullptr, 0);
    std::map<std::string, t_multinode *> nodes;

    ~Graph() { object_free(g); }

    // Makes the node on first use and returns the same one afterwards. The inlet and outlet counts
    // matter only on that first call; later ones leave the node as it is.
    t_multinode *node(const std::string &name, long inlets = 2, long outlets = 2)
    {
        auto it = nodes.find(name);
        if (it != nodes.end())
            return it->second;
        // The name as data, flagged plain so that nobody frees it.
        t_multinode *n = multinode_new(inlets, outlets, gensym(name.c_str()), CONTAINER_FLAG_DATA);
        multigraph_add(g, n);
        nodes[name] = n;
        return n;
    }
    t_atom_long connect(const std::string &a, const std::string &b, long outlet = 0, long inlet = 0)
    {
        return multigraph_connect(g, node(a), outlet, node(b), inlet, nullptr, 0);
    }
    t_atom_long relaxed(const std::string &a, const std::string &b, long outlet = 0, long inlet = 0)
    {
        return multigraph_connect_relaxed(g, node(a), outlet, node(b), inlet, nullptr, 0);
    }
};

std::string name_of(void *node)
{
    // The casts rely on data being a symbol, as Graph::node makes it. A node with null data, as in
    // the resize test, must not come here.
    return static_cast<t_symbol *>(static_cast<t_multinode *>(node)->data)->name;
}

std::string names(t_linklist *list)
{
    std::string out;
    for (t_atom_long i = 0; i < linklist_getsize(list); i++)
        out += name_of(linklist_getindex(list, i));
    return out;
}

// Gives "null" when there is no chain, which keeps that apart from an empty chain, written as "".
// Without a cycle argument a dummy takes the reported node.
std::string chain_of(Graph &graph, t_multinode **cycle = nullptr)
{
    t_multinode *ignored = nullptr;
    t_linklist *chain = multigraph_dependency_chain(graph.g, cycle ? cycle : &ignored);
    if (!chain)
        return "null";
    std::string out = names(chain);
    object_free(chain); // does not own the nodes
    return out;
}

TEST(Depgraph, ChainAndDescendants)
{
    Graph graph;
    ASSERT_EQ(graph.connect("A", "B"), 0);
    ASSERT_EQ(graph.connect("B", "C"), 0);
    EXPECT_EQ(chain_of(graph), "ABC");
    EXPECT_EQ(multinode_hasdescendant(graph.node("A"), graph.node("C")), 1);
    EXPECT_EQ(multinode_hasdescendant(graph.node("C"), graph.node("A")), 0);
    EXPECT_EQ(multinode_hasdescendant(graph.node("A"), graph.node("A")), 0)
        << "a node is not its own descendant";
    EXPECT_EQ(multinode_hasdescendant(nullptr, graph.node("A")), 0);

    // cycle starts on a real node, so the nullptr check below proves that the call itself resets
    // it when there is no loop.
    t_multinode *cycle = graph.node("A");
    t_linklist *single = multinode_dependency_chain(graph.node("C"), &cycle);
    ASSERT_TRUE(single);
    EXPECT_EQ(names(single), "ABC");
    EXPECT_EQ(cycle, nullptr);
    object_free(single);
}

TEST(Depgraph, ChainPutsEveryNodeAfterWhatFeedsIt)
{
    // B's inlet 0 from A, inlet 1 from C, and A feeds C as well.
    Graph graph;
    // A must precede C and C must precede B, so ACB is the only valid order, whatever order the
    // edges were made in.
    ASSERT_EQ(graph.connect("C", "B", 0, 1), 0);
    ASSERT_EQ(graph.connect("A", "C"), 0);
    ASSERT_EQ(graph.connect("A", "B", 0, 0), 0);
    EXPECT_EQ(chain_of(graph), "ACB");
}

TEST(Depgraph, ConnectRefusesLoops)
{
    Graph graph;
    ASSERT_EQ(graph.connect("A", "B"), 0);
    EXPECT_EQ(graph.connect("B", "A"), -1);
    EXPECT_EQ(linklist_getsize(graph.g->edges), 1) << "no edge made for a refused loop";
    EXPECT_EQ(graph.node("A")->incoming, 0);
    EXPECT_EQ(graph.node("B")->outgoing, 0);
    EXPECT_EQ(graph.connect("A", "A"), 0) << "a node off any loop may feed itself";
    EXPECT_EQ(graph.connect("A", "A", 1, 1), -1) << "once it is on a loop, no more";
    EXPECT_EQ(multigraph_connect(graph.g, graph.node("A"), 5, graph.node("B"), 0, nullptr, 0), -1)
        << "an outlet past the node's count";
    EXPECT_EQ(multigraph_connect(nullptr, graph.node("A"), 0, graph.node("B"), 0, nullptr, 0), -1);
    // The relaxed form answers 0 for a missing node too, so its 0 alone does not prove that an
    // edge was made.
    EXPECT_EQ(multigraph_connect_relaxed(graph.g, nullptr, 0, graph.node("B"), 0, nullptr, 0), 0);
}

TEST(Depgraph, ChainReportsLoops)
{
    Graph graph;
    ASSERT_EQ(graph.relaxed("A", "B"), 0);
    ASSERT_EQ(graph.relaxed("B", "A"), 0);
    ASSERT_EQ(graph.relaxed("B", "C"), 0);
    t_multinode *cycle = nullptr;
    EXPECT_EQ(chain_of(graph, &cycle), "null");
    EXPECT_EQ(cycle, graph.node("A"));

    // A loop that the chain meets from the side (P and Q feed each other and
    // S; S is reached through N before its own turn comes) ends in a report
    // instead of shifting its nodes round for ever.
    Graph side;
    ASSERT_EQ(side.relaxed("M", "Z", 0, 0), 0);
    ASSERT_EQ(side.relaxed("S", "Z", 0, 1), 0);
    ASSERT_EQ(side.relaxed("N", "M"), 0);
    ASSERT_EQ(side.relaxed("S", "N"), 0);
    ASSERT_EQ(side.relaxed("P", "S"), 0);
    ASSERT_EQ(side.relaxed("P", "Q"), 0);
    ASSERT_EQ(side.relaxed("Q", "P"), 0);
    cycle = nullptr;
    EXPECT_EQ(chain_of(side, &cycle), "null");
    // Either member of the loop may be reported, but not S, N, M or Z, which only hang below it.
    EXPECT_TRUE(cycle == side.node("P") || cycle == side.node("Q"));
}

TEST(Depgraph, WalksEndOnLoopsAndHonourFlags)
{
    Graph graph;
    ASSERT_EQ(graph.relaxed("A", "B"), 0);
    ASSERT_EQ(graph.relaxed("B", "C"), 0);
    ASSERT_EQ(graph.relaxed("C", "A"), 0);
    ASSERT_EQ(graph.relaxed("A", "D", 1, 0), 0);

    // Downstream from A the walk meets B, C, then A itself through the loop, then D: "BCAD". With
    // 0x40 A is visited at the start, so coming back to it adds nothing: "ABCD". With 0x1 the
    // edges are followed backwards through C, B and A, and D is not reached because it feeds
    // nobody.
    struct Case {
        t_atom_long flags;
        const char *want;
    } cases[] = {
        {0x8, "BCAD"},        // downstream, each once
        {0x8 | 0x40, "ABCD"}, // the start node first, then not again
        {0x20, "BD"},         // immediate neighbours only
        {0x1 | 0x8, "CBA"},   // upstream
        {0, "BCAD"},          // without "once" the loop is not walked round again
    };
    for (const Case &c : cases) {
        std::string seen;
        multinode_iterfun(
            graph.node("A"), c.flags,
            [](void *item, void *arg) -> t_atom_long {
                *static_cast<std::string *>(arg) += name_of(item);
                return 0;
            },
            &seen);
        EXPECT_EQ(seen, c.want) << "flags " << c.flags;
    }

    int edges = 0;
    // 0x2 hands the callback edges instead of nodes, and 0x20 keeps to the start node's own. A->B
    // and A->D make 2; C->A comes in from upstream and is not counted.
    multinode_iterfun(
        graph.node("A"), 0x2 | 0x20,
        [](void *item, void *arg) -> t_atom_long {
            EXPECT_EQ(object_classname(item), gensym("multiedge"));
            ++*static_cast<int *>(arg);
            return 0;
        },
        &edges);
    EXPECT_EQ(edges, 2);
}

TEST(Depgraph, SourcesAndSinksFollowConnections)
{
    Graph graph;
    t_multinode *a = graph.node("A");
    t_multinode *b = graph.node("B");
    auto in = [](t_linklist *l, t_multinode *n) { return linklist_objptr2index(l, n) >= 0; };
    // A node without edges is a source and a sink at once.
    EXPECT_TRUE(in(graph.g->sinks, a));
    ASSERT_EQ(graph.connect("A", "B"), 0);
    EXPECT_FALSE(in(graph.g->sinks, a));
    EXPECT_FALSE(in(graph.g->sources, b));
    ASSERT_EQ(graph.connect("A", "B", 1, 1), 0);
    ASSERT_EQ(multigraph_disconnect(graph.g, a, 0, b, 0), 0);
    EXPECT_FALSE(in(graph.g->sinks, a)) << "one edge still leaves A";
    ASSERT_EQ(multigraph_disconnect(graph.g, a, 1, b, 1), 0);
    EXPECT_TRUE(in(graph.g->sinks, a));
    EXPECT_TRUE(in(graph.g->sources, b));
    // The size catches duplicates: A and B must each be in the list once, although two edges were
    // taken away.
    EXPECT_EQ(linklist_getsize(graph.g->sinks), 2);
    EXPECT_EQ(multigraph_disconnect(graph.g, a, 1, b, 1), -1) << "no such edge any more";
    EXPECT_EQ(linklist_getsize(graph.g->edges), 0);

    // A node feeding itself is both off the sources and off the sinks, once.
    ASSERT_EQ(graph.connect("B", "B"), 0);
    EXPECT_FALSE(in(graph.g->sources, b));
    EXPECT_FALSE(in(graph.g->sinks, b));
    ASSERT_EQ(multigraph_disconnect(graph.g, b, 0, b, 0), 0);
    EXPECT_EQ(linklist_getsize(graph.g->sources), 2);
    EXPECT_EQ(linklist_getsize(graph.g->sinks), 2);
}

// These nodes belong to no graph, so the test frees them and the edge itself. Disconnecting only
// unlinks the edge and hands it back, which is why it is freed separately.
TEST(Depgraph, ResizeKeepsTheEdgesOfKeptIndexes)
{
    t_multinode *a = multinode_new(1, 1, nullptr, 0);
    t_multinode *b = multinode_new(-3, 3, nullptr, 0);
    EXPECT_EQ(b->inletcount, 0);
    EXPECT_EQ(multinode_connect(a, 0, b, 0, nullptr, 0), nullptr) << "b has no inlets";
    multinode_resizeio(b, 2, 3);
    t_multiedge *e = multinode_connect(a, 0, b, 1, nullptr, 0);
    ASSERT_TRUE(e);
    // Growing the inlets from 2 to 4 and cutting the outlets from 3 to 1 must leave the edge
    // alone: the same object is still first in the list of inlet 1.
    multinode_resizeio(b, 4, 1);
    EXPECT_EQ(b->inletcount, 4);
    EXPECT_EQ(linklist_getindex(b->inlets[1], 0), e);
    EXPECT_EQ(multinode_disconnect(a, 0, b, 0), nullptr) << "wrong inlet";
    EXPECT_EQ(multinode_disconnect(a, 0, b, 1), e);
    EXPECT_EQ(a->outgoing, 0);
    EXPECT_EQ(b->incoming, 0);
    EXPECT_EQ(linklist_getsize(b->inlets[1]), 0);
    object_free(e);
    object_free(a);
    object_free(b);
}

// Notifications a graph sends to an attached client, in order.
struct Listener {
    t_object ob;
    t_object *obex;
};
std::vector<std::string> *s_heard;

// Adds the node's letter only when data is a multinode, so connect and disconnect are kept as bare
// words. Messages that arrive while s_heard is null are ignored.
void *listener_notify(Listener *, t_symbol *, t_symbol *msg, t_object *, void *data)
{
    if (!s_heard)
        return nullptr;
    std::string what = msg->name;
    if (data && object_classname(data) == gensym("multinode"))
        what += " " + name_of(data);
    s_heard->push_back(what);
    return nullptr;
}

TEST(Depgraph, RemoveDisconnectsEveryEdgeBeforeRemoving)
{
    static t_kivclass *cls = [] {
        t_kivclass *k = class_new("depgraph_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_obexoffset_set(k, offsetof(Listener, obex));
        class_addmethod(k, kiv_fn<method>(listener_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Graph graph;
    auto *listener = static_cast<t_object *>(object_alloc(cls));
    ASSERT_TRUE(object_register(gensym("nobox"), symbol_unique(), &graph.g->ob));
    ASSERT_EQ(object_attach_byptr(listener, &graph.g->ob), 0);

    std::vector<std::string> heard;
    s_heard = &heard;
    // The nodes are made one statement at a time because C++ does not fix the order in which
    // connect evaluates its two node() arguments, and the expected list depends on the order of
    // the "add" messages.
    graph.node("A");
    graph.node("B");
    graph.node("C");
    ASSERT_EQ(graph.connect("A", "B"), 0);
    ASSERT_EQ(graph.connect("B", "C"), 0);
    // The result is the number of edges taken away, here A->B and B->C.
    EXPECT_EQ(multigraph_remove(graph.g, graph.node("B")), 2);
    // Ends the recording while heard still exists. The graph is destroyed after heard, and its
    // teardown must not write into a dead vector.
    s_heard = nullptr;
    const std::vector<std::string> want = {"add A",   "add B",      "add C",      "connect",
                                           "connect", "disconnect", "disconnect", "remove B"};
    EXPECT_EQ(heard, want);
    EXPECT_EQ(linklist_getsize(graph.g->edges), 0);
    EXPECT_EQ(graph.node("A")->outgoing, 0);
    EXPECT_EQ(graph.node("C")->incoming, 0);

    // The listener leaves the graph before it is freed, so that the graph cannot notify a dead
    // client.
    object_detach_byptr(listener, &graph.g->ob);
    object_free(listener);
    object_free(graph.nodes["B"]); // removed from the graph, so it is ours now
    // Without this the map would keep a pointer to the freed node, and node("B") would return it.
    graph.nodes.erase("B");
}

// ---------------------------------------------------------------- parallel runs

struct RunLog {
    std::mutex lock;
    std::vector<std::string> order;
    std::map<std::string, std::set<std::string>> donebefore; // what had finished when each node started
    std::set<std::string> done;
    std::atomic<int> running{0}, maxrunning{0};
};

// A node joins done only at the end of its callback, so one that is handed out too early lacks an
// input in its copy of done. If D started while C still slept, donebefore["D"] would be without C.
void record_node(t_sysparallel_worker *, t_multinode *node, void *data)
{
    auto *log = static_cast<RunLog *>(data);
    const std::string n = name_of(node);
    {
        std::lock_guard<std::mutex> g(log->lock);
        log->order.push_back(n);
        log->donebefore[n] = log->done;
    }
    const int now = ++log->running;
    int seen = log->maxrunning.load();
    // Raises the maximum without the lock. A failed exchange reloads seen, so the loop ends once
    // now is stored or another thread has stored at least as much.
    while (now > seen && !log->maxrunning.compare_exchange_weak(seen, now))
        ;
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // lets B and C overlap
    --log->running;
    std::lock_guard<std::mutex> g(log->lock);
    log->done.insert(n);
}

TEST(Depgraph, ParallelRunHandsOutNodesOnlyWhenTheirInputsAreDone)
{
    Graph graph;
    ASSERT_EQ(graph.connect("A", "B"), 0);
    ASSERT_EQ(graph.connect("A", "C"), 0);
    ASSERT_EQ(graph.connect("B", "D", 0, 0), 0);
    ASSERT_EQ(graph.connect("C", "D", 0, 1), 0);
    t_multigraph_scheduler *s = multigraph_scheduler_new(graph.g);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ready, 1);
    RunLog log;
    t_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &log, record_node, 2, 0);
    ASSERT_TRUE(it);

    for (int run = 0; run < 3; run++) {
        log.order.clear();
        log.done.clear();
        log.donebefore.clear();
        // The log is cleared and read here without its lock, which relies on execute returning
        // only when the workers are done with it.
        EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0) << "run " << run;
        ASSERT_EQ(log.order.size(), 4u) << "each node once";
        EXPECT_EQ(log.order.front(), "A");
        EXPECT_EQ(log.order.back(), "D");
        EXPECT_EQ(log.donebefore["B"], std::set<std::string>{"A"});
        EXPECT_EQ(log.donebefore["C"], std::set<std::string>{"A"});
        EXPECT_EQ(log.donebefore["D"], (std::set<std::string>{"A", "B", "C"}));
        EXPECT_EQ(s->ready, -1) << "the run is finished";
        EXPECT_EQ(linklist_getsize(s->done), 4);
        // Rearms the scheduler: ready goes from -1 back to 1, for A, and the next pass can run the
        // same four nodes.
        multigraph_scheduler_complete(s);
        EXPECT_EQ(s->ready, 1);
    }
    // maxrunning is not cleared between passes, so one overlap in three is enough. With two
    // workers 2 is also the ceiling.
    EXPECT_EQ(log.maxrunning.load(), 2) << "B and C ran at the same time";

    // A finished run that was not completed: the workers return at once.
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
    log.order.clear();
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_TRUE(log.order.empty());

    // The iterator goes before the scheduler it was built on, and both before the graph, which
    // ends with the scope.
    multigraph_parallel_iterator_free(it);
    object_free(s);
}

TEST(Depgraph, SchedulerOfALoopHandsOutNothing)
{
    Graph graph;
    ASSERT_EQ(graph.relaxed("S", "A"), 0);
    ASSERT_EQ(graph.relaxed("A", "B"), 0);
    ASSERT_EQ(graph.relaxed("B", "A", 0, 1), 0);
    ASSERT_EQ(graph.relaxed("B", "C"), 0);
    t_multigraph_scheduler *s = multigraph_scheduler_new(graph.g);
    ASSERT_TRUE(s);
    // The loop blocks the whole graph. Even S, which has no inputs, is not handed out, so three
    // workers find nothing to do and the log stays empty.
    EXPECT_EQ(s->pending, nullptr);
    EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
    RunLog log;
    t_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &log, record_node, 3, 0);
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_TRUE(log.order.empty());
    multigraph_parallel_iterator_free(it);
    object_free(s);

    Graph empty;
    s = multigraph_scheduler_new(empty.g);
    EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr) << "an empty graph does not block";
    object_free(s);
}

} // namespace
