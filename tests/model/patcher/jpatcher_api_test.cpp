// The patcher model's start-up: its steps run once and in their fixed order,
// slots of other libraries are filled before it and never after, the
// pre-made symbols are the interned ones, and the ".json" file type is
// registered only through an existing global receiver.
#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_syms.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::vector<std::string> g_ran;
std::vector<std::string> g_names;
bool g_class_at_graphics = false;

// A start-up step takes no arguments, so each position in the order needs a function of its own. N
// is that position, and the name is looked up when the step runs, which means g_names must be
// filled before start-up.
template <size_t N> void record()
{
    g_ran.push_back(g_names[N]);
    // Notes whether the patcher class already existed at the moment this step ran; checking after
    // start-up could not show the order.
    if (g_names[N] == "jgraphics_init")
        g_class_at_graphics = s_jpatcher_class != nullptr;
}

// Expands the index sequence into an array where entry i is record<i>, so the recorder for step i
// can be picked at run time.
template <size_t... I> constexpr std::array<void (*)(void), sizeof...(I)> recorders(std::index_sequence<I...>)
{
    return {record<I>...};
}
// The size of 128 is an upper limit on the number of steps; the start-up test asserts that the
// order fits before it indexes this array.
constexpr auto k_recorders = recorders(std::make_index_sequence<128>());

// Every step that the model does not do itself records its name instead.
const std::vector<std::string> k_own = {
    "style_initclass",       "jpatcher_initclass", "jpatchline_initclass", "jpatchercontroller_initclass",
    "undomanager_initclass", "jnewobj_initclass",  "jinlet_initclass",     "joutlet_initclass",
    "jbpatcher_initclass",   "indexmap_initclass", "jbogus_initclass",     "jpatcher_registerfileformats"};

bool own(const std::string &name)
{
    for (const auto &n : k_own)
        if (n == name)
            return true;
    return false;
}

// Copies the names into strings and then frees the returned array, so callers can keep the result
// without owning kernel memory.
std::vector<std::string> order()
{
    long n = 0;
    const char **names = nullptr;
    EXPECT_EQ(jpatcher_api_getinitorder(&n, &names), 0);
    std::vector<std::string> out(names, names + n);
    sysmem_freeptr(names);
    return out;
}

// This has to be the first test in the process to start the model, since it checks that the class
// pointer is still null and fills slots that close at start-up. The later tests cope with a model
// that is already running.
TEST(PatcherStartup, RunsEachStepOnceInItsOrder)
{
    g_names = order();
    ASSERT_LE(g_names.size(), k_recorders.size());
    for (size_t i = 0; i < g_names.size(); i++) {
        if (!own(g_names[i])) {
            // Step i gets recorder i, which keeps the position in g_names and the template index
            // the same. The model's own steps are left alone so that they really register their
            // classes.
            ASSERT_EQ(jpatcher_api_setinitfn(g_names[i].c_str(), k_recorders[i]), 0) << g_names[i];
        }
    }
    // An unknown step name gives -1 and a null name gives -2. After start-up a known name gives -1
    // too, as the last check of this test shows.
    EXPECT_EQ(jpatcher_api_setinitfn("no_such_step", k_recorders[0]), -1);
    EXPECT_EQ(jpatcher_api_setinitfn(nullptr, k_recorders[0]), -2);

    EXPECT_EQ(s_jpatcher_class, nullptr);
    jpatcher_api_init();
    std::vector<std::string> expected;
    for (const auto &n : g_names)
        if (!own(n))
            expected.push_back(n);
    EXPECT_EQ(g_ran, expected);
    // The patcher class exists before the drawing layer's step and anything
    // after it, and the first and last steps are where the order puts them.
    EXPECT_TRUE(g_class_at_graphics);
    ASSERT_FALSE(g_ran.empty());
    EXPECT_EQ(g_ran.front(), "mgraphics_initclass");
    EXPECT_EQ(g_ran.back(), "chooser_initclass");
    for (const char *name : {"jpatcher", "jpatchline"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    for (const char *name : {"newobj", "jbogus", "inlet", "outlet"})
        EXPECT_NE(class_findbyname(gensym("box"), gensym(name)), nullptr) << name;

    // Again: nothing runs twice, and the slots are closed.
    t_symbol *slot = ps_patching_rect;
    jpatcher_api_init();
    // The recorders append on every call, so an unchanged list proves that the second start-up ran
    // none of them.
    EXPECT_EQ(g_ran, expected);
    EXPECT_EQ(ps_patching_rect, slot);
    EXPECT_EQ(jpatcher_api_setinitfn("jgraphics_init", k_recorders[0]), -1);
}

TEST(PatcherStartup, OrderKeepsTheContractBetweenSteps)
{
    const auto names = order();
    auto at = [&](const char *n) {
        for (size_t i = 0; i < names.size(); i++)
            if (names[i] == n)
                return static_cast<long>(i);
        return -1L;
    };
    EXPECT_LT(at("style_initclass"), at("jpatcher_initclass"));
    EXPECT_LT(at("jpatcher_initclass"), at("jgraphics_init"));
    EXPECT_LT(at("jgraphics_init"), at("patcherview_initjuce"));
    EXPECT_LT(at("patcherview_initjuce"), at("patcherview_initclass"));
    EXPECT_LT(at("jpatchline_initclass"), at("jnewobj_initclass"));
    EXPECT_LT(at("jnewobj_initclass"), at("jinlet_initclass"));
    EXPECT_LT(at("jinlet_initclass"), at("jbogus_initclass"));
    EXPECT_LT(at("toolbaraudiopower_initclass"), at("jpatcher_registerfileformats"));
    // This pair must be direct neighbours, while the checks above ask only for one step to come
    // somewhere before another.
    EXPECT_EQ(at("jpatcher_registerfileformats") + 1, at("jboxgroup_initclass"));
    long count = 0;
    EXPECT_EQ(jpatcher_api_getinitorder(&count, nullptr), -2);
}

// gensym returns the same pointer for the same text, so comparing pointers proves that a slot
// holds the interned symbol and not a lookalike with equal text.
TEST(PatcherSymbols, SlotsHoldTheInternedSymbols)
{
    jpatcher_api_init();
    const std::pair<t_symbol *, const char *> cases[] = {
        {ps_object, "object"},
        {ps_patcher, "patcher"},
        {ps_patching_rect, "patching_rect"},
        {ps_boxnotify, "boxnotify"},
        {ps_hashPD, "#PD"},
        {ps_hashbox, "###box###"},
        {ps_x86, "x86"},
        {ps_set, "set"},
        {ps_textjustification, "textjustification"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.first, gensym(c.second)) << c.second;
    t_symbol *before = ps_boxnotify;
    jpatcher_syms_init();
    EXPECT_EQ(ps_boxnotify, before);
}

// A receiver standing in for `kiv` that records what the file-type layer
// would be told.
std::vector<std::string> g_formats;
// Joins the symbol arguments with a space after each one, so the two arguments ".json" and "JSON"
// are recorded as ".json JSON " with a trailing space.
void receiver_fileformat(t_object *, t_symbol *, long argc, t_atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; i++)
        s += std::string(atom_getsym(argv + i)->name) + " ";
    g_formats.push_back(s);
}

TEST(PatcherStartup, FileFormatNeedsTheGlobalReceiver)
{
    t_symbol *kiv = gensym("kiv");
    t_object *saved = kiv->thing;

    // With nothing bound to the symbol, registration must return quietly. The earlier binding is
    // kept in saved and put back below.
    kiv->thing = nullptr;
    g_formats.clear();
    jpatcher_registerfileformats();
    EXPECT_TRUE(g_formats.empty());

    static t_kivclass *c = [] {
        t_kivclass *k = class_new("jpatcher_test_kiv", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, as_method(receiver_fileformat), "fileformat", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *r = static_cast<t_object *>(object_alloc(c));
    kiv->thing = r;
    jpatcher_registerfileformats();
    // The symbol gets its earlier object back before the receiver is freed, so it never points at
    // freed memory.
    kiv->thing = saved;
    object_free(r);
    ASSERT_EQ(g_formats.size(), 1u);
    EXPECT_EQ(g_formats[0], ".json JSON ");
}

} // namespace
