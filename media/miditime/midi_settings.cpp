// The drivers' settings files: one text preference file per driver in the
// preferences folder, read when the driver is added and written when the
// drivers stop. The lines are the layer's own setting messages, so reading
// a file is evaluating it; settings of ports that are gone find no port and
// do nothing.
#include "media/miditime/media.h"
#include "media/miditime/sysmidi_internal.h"

#include "kiv_midi.h"
#include "kiv_prefs.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

struct t_writing {
    struct _binbuf *b;
    t_object *driver;
    long isinput;
};

void add_port(t_midiportinfo *p, void *arg)
{
    auto *w = static_cast<t_writing *>(arg);
    if (p->driver != w->driver || !p->saved || p->deleted)
        return;
    t_symbol *sm = gensym("#SM");
    t_symbol *dir = gensym(w->isinput ? "innum" : "outnum");
    const int output = w->isinput ? 0 : 1;
    if (p->created)
        textpreferences_addraw(w->b, "ssss", sm, gensym("createport"), dir, p->name);
    textpreferences_addraw(w->b, "ssssl", sm, gensym("portabbrev"), dir, p->name, int(p->abbrev));
    textpreferences_addraw(w->b, "ssssl", sm, gensym("portoffset"), dir, p->name, int(p->offset));
    textpreferences_addraw(w->b, "sssll", sm, gensym("portenable"), p->name, int(p->enable != 0), output);
    textpreferences_addraw(w->b, "sssll", sm, gensym("mappingenable"), p->name, int(p->mappingenable != 0),
                           output);
}

void file_name(t_object *driver, char *name, size_t size)
{
    t_symbol *dname = reinterpret_cast<t_sysmididriver *>(driver)->name;
    snprintf(name, size, "midi@%s.txt", dname ? dname->name : "");
}

} // namespace

extern "C" {

void sysmidi_savedriverprefs(t_object *driver, t_object *layer)
{
    (void)layer;
    if (!driver)
        return;
    int16_t folder = 0;
    if (preferences_path(nullptr, 0, &folder) != 0 || !folder)
        return;
    struct _binbuf *b = textpreferences_open();
    if (!b)
        return;
    textpreferences_add(b, "sss", gensym("midi"), gensym("driverselect"), gensym(""));
    for (long isinput : {1L, 0L}) {
        t_writing w{b, driver, isinput};
        sysmidi_iterate(add_port, &w, isinput);
    }
    object_method(driver, gensym("saveprefs"), gensym("#MD"), b);
    char name[MAX_FILENAME_CHARS];
    file_name(driver, name, sizeof name);
    // The file is replaced whole: a failed write leaves the old one.
    textpreferences_close(b, name, folder);
}

void sysmidi_restoreprefs(t_object *driver)
{
    if (!driver)
        return;
    int16_t folder = 0;
    if (preferences_path(nullptr, 0, &folder) != 0 || !folder)
        return;
    t_symbol *md = gensym("#MD");
    t_object *bound = md->thing;
    md->thing = driver;
    char name[MAX_FILENAME_CHARS];
    file_name(driver, name, sizeof name);
    if (textpreferences_read(name, 0, 0) != 0) {
        t_symbol *dname = reinterpret_cast<t_sysmididriver *>(driver)->name;
        if (dname && std::strcmp(dname->name, "coremidi") == 0)
            textpreferences_read("kivmidiprefs.txt", 0, 0);
    }
    md->thing = bound;
}

} // extern "C"
