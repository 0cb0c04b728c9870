// What the mapping suites share: a patcher with knobs, its editing
// controller (for the undoable steps) and its mapping table, with helpers
// that store, learn and list mappings.
#pragma once

#include "params_test_support.h"

#include "model/patcher/jpatcher.h"
#include "params/param_map.h"

#include "kiv_dictionary.h"
#include "kiv_undo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace paramtest
{

// gensym hands back one shared symbol for equal text, so the suites can compare symbols with
// EXPECT_EQ as pointers.
inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

class MapFixture : public ParamFixture
{
  protected:
    // The base set-up runs first because everything after it works on patcher_. The controller has
    // to exist before c is read from the patcher.
    void SetUp() override
    {
        ParamFixture::SetUp();
        undomanager_initclass();
        jpatchercontroller_initclass();
        parameter_map_init();
        auto *jp = reinterpret_cast<t_jpatcher *>(patcher_);
        if (!jp->controller)
            jp->controller = reinterpret_cast<t_object *>(jpatchercontroller_new(patcher_));
        c = reinterpret_cast<t_jpatchercontroller *>(jp->controller);
        // Each reading is 1000 later than the one before. The static keeps counting from test to
        // test, so time never runs backwards: 1000, 2000, 3000 and so on.
        jpatchercontroller_setclock([] {
            static double t = 0;
            return t += 1000;
        });
        table = parameter_map_frompatcher(patcher_, 1);
    }
    void TearDown() override
    {
        jpatchercontroller_setclock(nullptr);
        auto *jp = reinterpret_cast<t_jpatcher *>(patcher_);
        // The controller goes while the patcher still exists, and the field is cleared so that the
        // base tear-down finds no freed pointer. The pointer in c is dead from here on.
        if (jp->controller) {
            object_free(jp->controller);
            jp->controller = nullptr;
        }
        ParamFixture::TearDown();
    }

    // exponent and active are set by hand because the zeroed record would otherwise describe a
    // mapping that is switched off, with exponent 0.
    static t_parameter_mapinfo record(const char *type, const char *source, const char *param, double lo = 0,
                                      double hi = 1)
    {
        t_parameter_mapinfo r{};
        r.srctype = sym(type);
        r.srcname = sym(source);
        r.dstname = sym(param);
        r.min = lo;
        r.max = hi;
        r.exponent = 1;
        r.active = 1;
        return r;
    }

    // Stores a mapping directly, as a document or an undo replay does.
    long store(const char *type, const char *source, const char *param, double lo = 0, double hi = 1)
    {
        return store(record(type, source, param, lo, hi));
    }
    long store(const t_parameter_mapinfo &r)
    {
        // The full form (1) is needed, as type and parameter have to travel inside the dictionary.
        // The dictionary stays ours and is freed after the call.
        t_dictionary *d = parameter_mapinfo_todictionary(&r, 1);
        const long result = parameter_map_docreate_direct(patcher_, d);
        object_free(d);
        return result;
    }

    // A learnt mapping: checked and undoable.
    long learn(const char *type, const char *source, const char *param)
    {
        // Range and modes stay zero: parameter_map_create fills in the parameter's own range, as
        // 0..127 for a "0. 127." parameter.
        t_parameter_mapinfo r{};
        r.srctype = sym(type);
        r.srcname = sym(source);
        r.dstname = sym(param);
        return parameter_map_create(table, &r);
    }

    // "source>param min..max" for each record of the type, in order.
    std::string maps(const char *type = "all")
    {
        std::string out;
        // The array ends with a null entry, and a null array gives an empty string.
        t_parameter_mapinfo **all = parameter_map_getmaps(table, sym(type));
        for (t_parameter_mapinfo **r = all; r && *r; r++) {
            char buf[256];
            snprintf(buf, sizeof buf, "%s%s>%s %g..%g", out.empty() ? "" : " ", (*r)->srcname->name,
                     (*r)->dstname->name, (*r)->min, (*r)->max);
            out += buf;
        }
        // This frees the array alone; the records in it still belong to the table.
        if (all)
            sysmem_freeptr(all);
        return out;
    }

    size_t sources(const char *type, const char *source)
    {
        // The size is taken inside the lock, since the list belongs to the table. A source without
        // a list counts as 0.
        parameter_map_readlock(table, 1);
        const std::vector<t_parameter_mapinfo *> *v = parameter_map_getsrcdict(table, sym(type), sym(source));
        const size_t n = v ? v->size() : 0;
        parameter_map_readlock(table, 0);
        return n;
    }

    // A copy of the stored mapping; srcname null when there is none.
    t_parameter_mapinfo stored(const char *type, const char *param)
    {
        t_parameter_mapinfo out{};
        parameter_map_readlock(table, 1);
        // The record is copied under the lock, so the caller can go on using it after the table
        // changes.
        if (const t_parameter_mapinfo *r = parameter_map_lookup_dst(table, sym(type), sym(param)))
            out = *r;
        parameter_map_readlock(table, 0);
        return out;
    }

    std::string topname() { return jpatchercontroller_topundoname(c); }

    t_jpatchercontroller *c = nullptr;
    t_parameter_map *table = nullptr;
};

} // namespace paramtest
