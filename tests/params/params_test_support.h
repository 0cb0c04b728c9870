// What the parameter suites share: the model and the parameter system up, a
// value-capable box class ("paramknob", one number it reports through
// getvalueof and takes through setvalueof), and a patcher to make knobs in.
#pragma once

#include "kiv_parameter.h"
#include "model/objbox_fixture.h"
#include "model/patcher/jpatcher_traverse.h"
#include "params/param_knob.h"
#include "params/param_object.h"

#include <gtest/gtest.h>

#include <string>

namespace paramtest
{

inline void params_up()
{
    static bool done = [] {
        objbox::classes_up();
        parameter_init();
        knob_class();
        return true;
    }();
    (void)done;
}

inline t_param_object *rec(_param_object *p)
{
    return reinterpret_cast<t_param_object *>(p);
}

// Sets an attribute of the parameter from atom text.
inline void set(t_param_object *p, const char *attr, const char *text)
{
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    object_attr_setvalueof(&p->ob, gensym(attr), ac, av);
    if (av)
        sysmem_freeptr(av);
}

inline double getfloat(t_param_object *p, const char *attr)
{
    return object_attr_getfloat(&p->ob, gensym(attr));
}

inline t_atom_long getlong(t_param_object *p, const char *attr)
{
    return object_attr_getlong(&p->ob, gensym(attr));
}

// A patcher with knobs in object boxes.
class ParamFixture : public objbox::PatcherFixture
{
  protected:
    void SetUp() override
    {
        params_up();
        objbox::PatcherFixture::SetUp();
    }

    // A knob in a box; its parameter made and switched on.
    t_object *knob(const char *more = "")
    {
        t_object *box = newobj("paramknob", more);
        t_object *k = box ? objbox::held(box) : nullptr;
        if (k)
            object_attr_setlong(k, gensym("parameter_enable"), 1);
        return k;
    }

    t_param_object *param(t_object *k) { return rec(object_parameter_getparameter(k)); }

    void loadbang() { jpatcher_loadbang_parameter(patcher_); }

    // The patcher's hub, made when need be, and a fresh gathered view of it.
    t_object *hub() { return parameter_get_hub_for_patcher(patcher_, 1); }
    void regather()
    {
        object_method(hub(), gensym("gather"), 0);
        object_method(hub(), gensym("swap"));
    }

    // A registered automated number parameter of that long name.
    t_param_object *numeric(const char *longname, const char *range = "0. 100.", const char *type = "0")
    {
        t_param_object *p = param(knob());
        set(p, "parameter_type", type);
        set(p, "parameter_range", range);
        set(p, "parameter_invisible", "0");
        set(p, "parameter_longname", longname);
        return p;
    }

    static std::string name(t_param_object *p) { return p && p->longname ? p->longname->name : "<none>"; }

    static double knobvalue(t_object *k) { return reinterpret_cast<Knob *>(k)->value; }
};

} // namespace paramtest
