// Registration at loadbang: unique long names per hub holder, names from
// scripting names and class names, placeholders left by deleted boxes and
// taken over by renames, the read-only rule and the rename notice.

#include "params_test_support.h"

#include "kiv_jbox.h"
#include "kiv_undo.h"
#include "model/boxes/jbox_order.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"
#include "objects/objects_seams.h"

#include <iterator>
#include <string>
#include <vector>

using namespace paramtest;

namespace
{

class Registration : public ParamFixture
{
};

TEST_F(Registration, SameLongNameGetsIndexedSuffixes)
{
    std::vector<t_param_object *> ps;
    for (int i = 0; i < 4; ++i) {
        t_object *k = knob();
        ASSERT_NE(k, nullptr);
        ps.push_back(param(k));
        ASSERT_NE(ps.back(), nullptr);
        set(ps.back(), "parameter_longname", "gain");
    }
    loadbang();
    EXPECT_EQ(name(ps[0]), "gain");
    EXPECT_EQ(name(ps[1]), "gain[1]");
    EXPECT_EQ(name(ps[2]), "gain[2]");
    EXPECT_EQ(name(ps[3]), "gain[3]");
    for (t_param_object *p : ps) {
        EXPECT_TRUE(p->initialized);
        EXPECT_EQ(&p->ob, object_parameter_get_param_object(patcher_, p->longname));
    }
}

// Parameters named while their patcher loads wait for its loadbang. Boxes
// that want one name then take it in box order, whatever order they were
// made (and so laid out in memory) in: the earliest keeps the plain name.
// In a subpatcher each one leaves the subpatcher for its hub holder as it
// registers, while the subpatcher is still telling the others.
TEST_F(Registration, SharedNameAtLoadbangGoesByBoxOrder)
{
    const std::vector<std::vector<size_t>> orders = {
        {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 5, 1, 4, 3}, {3, 5, 1, 4, 0, 2}, {1, 3, 5, 0, 2, 4}};
    t_object *outer = patcher_;
    for (const bool inside : {false, true})
        for (const std::vector<size_t> &order : orders) {
            // A patcher of its own each time: one hub holder's names say nothing of another's.
            t_object *top =
                static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
            ASSERT_NE(top, nullptr);
            patcher_ = top;
            t_object *subbox = inside ? newobj("p inner") : nullptr;
            if (inside)
                patcher_ = objbox::held(subbox);
            ASSERT_NE(patcher_, nullptr);
            std::vector<t_object *> boxes;
            std::vector<t_param_object *> ps;
            eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, top);
            for (size_t i = 0; i < order.size(); ++i) {
                t_object *k = knob();
                ASSERT_NE(k, nullptr);
                t_object *box = nullptr;
                object_obex_lookup(k, gensym("#B"), &box);
                boxes.push_back(box);
                ps.push_back(param(k));
                set(ps.back(), "parameter_longname", "gain");
            }
            eventcontext_end();
            for (size_t i : order)
                jbox_bringtofront(boxes[i]);
            patcher_ = top;
            loadbang();
            for (size_t at = 0; at < order.size(); ++at)
                EXPECT_EQ(name(ps[order[at]]), at ? "gain[" + std::to_string(at) + "]" : std::string("gain"))
                    << (inside ? "subpatcher" : "patcher") << ", box " << at << " of the order starting with "
                    << order[0];
            for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
                forget(*it);
                object_free(*it);
            }
            if (subbox) {
                forget(subbox);
                object_free(subbox);
            }
            object_free(top);
        }
    patcher_ = outer;
}

// The same document opened again and again, with the heap laid out
// differently each time, names its parameters the same way each time.
TEST_F(Registration, DocumentWithoutSavedParametersNamesSharedNameInBoxOrder)
{
    patcher_load_init();
    static const t_objects_patcher_services walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter,
                                                     nullptr};
    objects_patcher_services_set(&walks);
    std::string doc = R"({ "patcher" : { "fileversion" : 1, "boxes" : [ )";
    const int n = 6;
    for (int i = 0; i < n; ++i)
        doc += std::string(i ? ", " : "") + R"({ "box" : { "id" : "obj-)" + std::to_string(i + 1) +
               R"(", "kivclass" : "newobj", "text" : "paramknob", "numinlets" : 1, "numoutlets" : 0, )" +
               R"("patching_rect" : [ 10.0, )" + std::to_string(10 + 30 * i) +
               R"(.0, 60.0, 22.0 ], "saved_object_attributes" : { "parameter_enable" : 1 }, )" +
               R"("saved_attribute_attributes" : { "valueof" : { "parameter_longname" : "gain" } } } })";
    doc += R"( ], "lines" : [ ] } })";
    std::vector<t_object *> loaded;
    std::vector<void *> spacers;
    for (int round = 0; round < 8; ++round) {
        // Blocks of the records' own sizes between the loads, so that each
        // load's objects land at addresses in another order.
        for (int j = 0; j < round * 3 + 1; ++j)
            spacers.push_back(sysmem_newptr(long(sizeof(t_param_object)) * (1 + (j * 7 + round) % 3)));
        if (round % 2 && !spacers.empty()) {
            sysmem_freeptr(spacers[spacers.size() / 2]);
            spacers.erase(spacers.begin() + long(spacers.size() / 2));
        }
        t_object *x = lowload_jpatcher_frombuffer(doc.c_str(), long(doc.size()));
        ASSERT_NE(x, nullptr);
        loaded.push_back(x);
        std::vector<std::string> names;
        for (t_object *b = jpatcher_get_firstobject(x); b; b = jbox_get_nextobject(b))
            names.push_back(name(param(jbox_get_object(b))));
        ASSERT_EQ(names.size(), size_t(n));
        for (int at = 0; at < n; ++at)
            EXPECT_EQ(names[size_t(at)], at ? "gain[" + std::to_string(at) + "]" : std::string("gain"))
                << "load " << round << ", box " << at;
    }
    for (t_object *x : loaded)
        object_free(x);
    for (void *p : spacers)
        sysmem_freeptr(p);
}

TEST_F(Registration, SearchSeesOnlyNamesWrittenAsItsProbesAndNamesGivenUp)
{
    // Each step names a new parameter (or renames the one of an earlier
    // step) outside a load; the bisection counts every name of the holder.
    // "g[01]" and "g[2]x" are no probes of "g"; "v[1]" is free again once
    // its parameter took another name.
    struct {
        const char *given;
        int renames; // the step whose parameter is renamed, or -1
        const char *expected;
    } steps[] = {
        {"v", -1, "v"},         {"v", -1, "v[1]"},     {"w", 1, "w"},
        {"v", -1, "v[1]"},      {"g", -1, "g"},        {"g[01]", -1, "g[01]"},
        {"g", -1, "g[1]"},      {"g[2]x", -1, "g[2]x"}, {"g", -1, "g[2]"},
    };
    std::vector<t_param_object *> made;
    for (size_t i = 0; i < std::size(steps); ++i) {
        t_param_object *p = steps[i].renames >= 0 ? made[size_t(steps[i].renames)] : param(knob());
        made.push_back(p);
        set(p, "parameter_longname", steps[i].given);
        EXPECT_EQ(name(p), steps[i].expected) << "step " << i;
        EXPECT_EQ(object_parameter_get_param_object(patcher_, p->longname), &p->ob) << "step " << i;
    }
}

TEST_F(Registration, NamesComeFromScriptingNameElseClassName)
{
    t_object *box = newobj("paramknob");
    jbox_set_varname(box, gensym("cut"));
    t_object *k = objbox::held(box);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    t_param_object *a = param(k);
    t_param_object *b = param(knob());
    t_param_object *c = param(knob());
    loadbang();
    EXPECT_EQ(name(a), "cut");
    EXPECT_EQ(name(a), a->shortname->name);
    EXPECT_FALSE(name(b).empty());
    EXPECT_FALSE(name(c).empty());
    EXPECT_NE(name(b), name(c));
    EXPECT_NE(name(b).find("paramknob"), std::string::npos);
}

TEST_F(Registration, DeletedBoxLeavesAPlaceholderThatARenameTakesOver)
{
    t_object *k = knob();
    t_param_object *p = param(k);
    set(p, "parameter_longname", "gain");
    set(p, "parameter_steps", "9");
    loadbang();
    t_object *box = nullptr;
    object_obex_lookup(k, gensym("#B"), &box);
    forget(box);
    object_free(box);
    EXPECT_EQ(p->bogus, 2);
    EXPECT_EQ(p->owner, nullptr);
    EXPECT_EQ(object_parameter_get_param_object(patcher_, gensym("gain")), &p->ob);

    t_param_object *q = param(knob());
    set(q, "parameter_longname", "other");
    EXPECT_EQ(name(q), "other");
    set(q, "parameter_longname", "gain");
    // The placeholder's name and settings pass to the new parameter, never a suffixed copy.
    EXPECT_EQ(name(q), "gain");
    EXPECT_EQ(q->steps, 9);
    EXPECT_EQ(object_parameter_get_param_object(patcher_, gensym("gain")), &q->ob);
    EXPECT_EQ(object_parameter_get_param_object(patcher_, gensym("other")), nullptr);
}

TEST_F(Registration, DeletingInsideAnEncapsulateEditLeavesStateThree)
{
    t_object *k = knob();
    t_param_object *p = param(k);
    loadbang();
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher_));
    ASSERT_NE(c, nullptr);
    jpatchercontroller_begintransaction(c, "Encapsulate");
    t_object *box = nullptr;
    object_obex_lookup(k, gensym("#B"), &box);
    forget(box);
    object_free(box);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(p->bogus, 3);
}

TEST_F(Registration, ParameterInsideAnAbstractionIsReadOnly)
{
    t_param_object *top = param(knob());
    t_object *sub = objbox::held(newobj("p inner"));
    ASSERT_NE(sub, nullptr);
    reinterpret_cast<t_jpatcher *>(sub)->filename = gensym("inner.kivpat");
    t_object *outer = patcher_;
    patcher_ = sub;
    t_object *k = knob();
    patcher_ = outer;
    t_param_object *inner = param(k);
    ASSERT_NE(inner, nullptr);
    loadbang();
    EXPECT_TRUE(inner->initialized);
    EXPECT_EQ(inner->readonly, 1);
    EXPECT_EQ(top->readonly, 0);
    // One hub holder for both: their names share one table.
    EXPECT_EQ(inner->tablename, top->tablename);
    reinterpret_cast<t_jpatcher *>(sub)->filename = nullptr;
}

struct Watcher {
    t_object ob;
    t_symbol *last;
    t_symbol *data;
};

t_kivclass *watcher_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("paramwatcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        auto notify = [](Watcher *w, t_symbol *, t_symbol *msg, void *, void *data) {
            w->last = msg;
            if (msg == gensym("rename"))
                w->data = static_cast<t_symbol *>(data);
        };
        class_addmethod(k, fn(+notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Registration, RenameTellsClientsTheOldName)
{
    t_param_object *p = param(knob());
    set(p, "parameter_longname", "first");
    auto *w = static_cast<Watcher *>(object_alloc(watcher_class()));
    object_attach_byptr_register(&w->ob, &p->ob, gensym("nobox"));
    set(p, "parameter_longname", "second");
    EXPECT_EQ(name(p), "second");
    EXPECT_EQ(w->data, gensym("first"));
    EXPECT_EQ(object_parameter_get_param_object(patcher_, gensym("first")), nullptr);
    object_detach_byptr(&w->ob, &p->ob);
    object_free(w);
}

TEST_F(Registration, ListenerFollowsANameThatRegistersLater)
{
    t_object *l = param_listener_new(patcher_, gensym("level"));
    ASSERT_NE(l, nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(l, gensym("getvalue"), &ac, &av)), -1);
    t_object *k = knob();
    t_param_object *p = param(k);
    set(p, "parameter_type", "0");
    set(p, "parameter_invisible", "0");
    set(p, "parameter_longname", "level");
    t_atom a;
    atom_setfloat(&a, 42);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(l, gensym("setvalue"), 1, &a)), 0);
    EXPECT_DOUBLE_EQ(knobvalue(k), 42);
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(l, gensym("getvalue"), &ac, &av)), 0);
    ASSERT_GE(ac, 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 42);
    sysmem_freeptr(av);
    object_free(l);
}

TEST_F(Registration, InfoProviderReportsAddedAndRemovedNames)
{
    t_object *ip = param_infoprovider_new(patcher_);
    ASSERT_NE(ip, nullptr);
    t_object *k1 = knob();
    set(param(k1), "parameter_longname", "alpha");
    set(param(knob()), "parameter_longname", "beta");
    long addc = 0, remc = 0;
    t_atom *addv = nullptr, *remv = nullptr;
    object_method(ip, gensym("getchanges"), &addc, &addv, &remc, &remv);
    ASSERT_EQ(addc, 2);
    EXPECT_EQ(atom_getsym(addv), gensym("alpha"));
    EXPECT_EQ(atom_getsym(addv + 1), gensym("beta"));
    EXPECT_EQ(remc, 0);
    sysmem_freeptr(addv);
    t_dictionary *d = nullptr;
    t_object *b = nullptr;
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(ip, gensym("getinfo"), gensym("alpha"), &d, &b)), 0);
    t_symbol *type = nullptr;
    dictionary_getsym(d, gensym("type"), &type);
    EXPECT_EQ(type, gensym("blob"));
    object_free(d);
    // The deleted box's name leaves the list of working parameters.
    t_object *box = nullptr;
    object_obex_lookup(k1, gensym("#B"), &box);
    forget(box);
    object_free(box);
    object_method(ip, gensym("getchanges"), &addc, &addv, &remc, &remv);
    EXPECT_EQ(addc, 0);
    ASSERT_EQ(remc, 1);
    EXPECT_EQ(atom_getsym(remv), gensym("alpha"));
    sysmem_freeptr(remv);
    object_free(ip);
}

} // namespace
