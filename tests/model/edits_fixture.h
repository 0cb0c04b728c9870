// A patcher with real boxes for the editing suites: a box class whose
// inlets and outlets come from its dictionary ("test_ins", "test_outs"),
// boxes and cords pasted from JSON, and helpers that read the stacking
// order and the cords back as text.
#pragma once

#include "model_test_support.h"

#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_syms.h"
#include "support/kernel_fixtures.h"

#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editstest
{

// Gives editing suites a patcher they can fill from JSON and read back as plain text. The JSON
// builders name a test box class whose constructor makes the inlets and outlets its dictionary
// asks for, and the fixture registers that class before a patcher exists. A test pastes boxes and
// cords, edits them, then compares order() and cords() with expected strings. Derived fixtures
// call this set-up first and this tear-down last.
inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct TestBox {
    t_jbox b;
    // Kept so that testbox_free can delete them; only the first nproxies entries are set.
    t_proxy *proxies[16];
    long nproxies;
};

// Returns a reference to a static inside an inline function, so all source files of one program
// share the same class slot.
inline t_kivclass *&testbox_class()
{
    static t_kivclass *c = nullptr;
    return c;
}

inline t_atom_long dict_long(t_dictionary *d, const char *key, t_atom_long def)
{
    // Starts as def, which is therefore the result when there is no dictionary or the lookup
    // stores nothing.
    t_atom_long v = def;
    if (d)
        dictionary_getlong(d, sym(key), &v);
    return v;
}

inline void *testbox_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(testbox_class()));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The dictionary is expected as the second argument; without one the box gets two inlets and
    // two outlets.
    t_dictionary *d = argc > 1 ? reinterpret_cast<t_dictionary *>(atom_getobj(argv + 1)) : nullptr;
    const t_atom_long ins = dict_long(d, "test_ins", 2), outs = dict_long(d, "test_outs", 2);
    x->nproxies = 0;
    // Counts down to 1, as inlet 0 is the box's own and needs no proxy: ins = 3 makes proxies for
    // inlets 2 and 1. The bound of 16 is the size of the array, which allows 17 inlets in all.
    for (t_atom_long i = ins - 1; i >= 1 && x->nproxies < 16; i--)
        x->proxies[x->nproxies++] = proxy_new(x, i, nullptr);
    for (t_atom_long i = 0; i < outs; i++)
        outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

inline void testbox_free(TestBox *x)
{
    jbox_free(&x->b);
    // The proxies and their inlets are the box's own.
    for (long i = 0; i < x->nproxies; i++)
        proxy_delete(x->proxies[i]);
}

using modeltest::members;

// The id goes into the JSON unescaped, so it must not contain quotes or backslashes. The
// "background" key is written only when asked for.
inline std::string boxjson(const char *id, int x = 10, int y = 20, int w = 40, int h = 20, int ins = 2,
                           int outs = 2, bool background = false)
{
    return std::string(R"({"box":{"kivclass":"kvedittestbox","id":")") + id + R"(","patching_rect":[)" +
           std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) +
           R"(],"test_ins":)" + std::to_string(ins) + R"(,"test_outs":)" + std::to_string(outs) +
           (background ? R"(,"background":1)" : "") + "}}";
}

inline std::string linejson(const char *src, int outlet, const char *dst, int inlet)
{
    return std::string(R"({"patchline":{"source":[")") + src + "\"," + std::to_string(outlet) +
           R"(],"destination":[")" + dst + "\"," + std::to_string(inlet) + "]}}";
}

// Joins ready-made box and cord objects; empty vectors give empty arrays, which is still valid
// JSON.
inline std::string patcherjson(const std::vector<std::string> &boxes, const std::vector<std::string> &lines)
{
    std::string s = R"({"patcher":{"boxes":[)";
    for (size_t i = 0; i < boxes.size(); i++)
        s += (i ? "," : "") + boxes[i];
    s += R"(],"lines":[)";
    for (size_t i = 0; i < lines.size(); i++)
        s += (i ? "," : "") + lines[i];
    return s + "]}}";
}

class EditsFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The pre-made symbols the accessors read, as the model's start-up
        // makes them.
        jpatcher_syms_init();
        jpatcher_initclass();
        jpatchline_initclass();
        jbogus_initclass();
        jpatcher_editing_init();
        // Several suites in one process run this set-up, but the class may be registered only
        // once.
        if (!testbox_class()) {
            t_kivclass *c = class_new("kvedittestbox", as_method(testbox_new), as_method(testbox_free),
                                      sizeof(TestBox), nullptr, A_GIMME, 0);
            jbox_initclass(c, JBOX_FEATURE_COLOR);
            class_register(sym("box"), c);
            testbox_class() = c;
        }
    }

    void SetUp() override
    {
        m_patcher = modeltest::new_patcher();
        console_rows();
    }

    void TearDown() override
    {
        // Comes before the patcher is freed, so that queued work is dealt with while the objects
        // it may refer to still exist.
        drain();
        modeltest::free_patcher(m_patcher);
    }

    static void drain() { sched_dequeue(); }

    t_object *p() { return &m_patcher->ob; }

    void paste(const std::string &json) { modeltest::paste_json(p(), json); }

    // Ids in stacking order, back-most first.
    std::vector<std::string> order() const { return modeltest::box_ids(m_patcher); }

    static std::string cordtext(t_object *c) { return modeltest::cord_text(c); }

    // Each cord as "src:outlet>dst:inlet", sorted.
    std::vector<std::string> cords() const { return modeltest::cord_texts(m_patcher); }

    // Searches by id at each call, so a test should call it again after an edit that may replace
    // the box.
    t_object *box(const char *id) { return jpatcher_getboxfromid(p(), sym(id)); }

    t_jpatcher *m_patcher = nullptr;
};

} // namespace editstest
