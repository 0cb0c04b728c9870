// The dict box's text editor window: the dictionary shown as JSON text,
// and the edited text taken back when the window closes. The editor is a
// "jed" object made by name, so the windows layer stays above this floor;
// it asks its owner (this box) for the colouring, whether it may close, and
// tells it of saves and of its own end.
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dict_object_internal.h"
#include "kernel/data/dict_seams.h"
#include "kernel/seams/seam_table.h"

#include <string>

namespace
{

t_seam_table<t_dictseam_alert> s_alert;

t_object *ob(t_dictobj *x)
{
    return &x->ob;
}

// The dictionary as the JSON writer renders it; empty when it cannot.
std::string json_text(t_dictobj *x)
{
    std::string out;
    t_object *writer = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsonwriter")));
    if (!writer)
        return out;
    t_handle h = nullptr;
    if (x->dictionary && !object_method(writer, gensym("writedictionary"), x->dictionary) &&
        !object_method(writer, gensym("getoutput"), &h) && h && *h)
        out = *h;
    object_free(writer);
    return out;
}

void open_editor(t_dictobj *x)
{
    const std::string text = json_text(x);
    if (x->editor) {
        // The editor keeps what the user typed since: its text is not replaced.
        object_attr_setlong(x->editor, gensym("visible"), 1);
        return;
    }
    x->editor = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jed"), ob(x)));
    if (!x->editor)
        return;
    object_attr_setsym(x->editor, gensym("title"), gensym("Dictionary Editor"));
    object_attr_setchar(x->editor, gensym("scratch"), 1);
    object_method(x->editor, gensym("settext"), const_cast<char *>(text.c_str()), gensym("utf-8"));
    if (x->filename && *x->filename->name)
        object_method(x->editor, gensym("filename"), const_cast<char *>(x->filename->name), x->filepathid);
    object_method(x->editor, gensym("openwindow"));
}

void wclose_deferred(t_dictobj *x, t_symbol *, long, t_atom *)
{
    if (x->editor)
        object_method(x->editor, gensym("wclose"));
}

} // namespace

void dictseam_set_alert(const t_dictseam_alert *s)
{
    s_alert.set(s);
}

short dictseam_advise_explain(t_object *window, const char *message, const char *explanation, const char *b1,
                              const char *b2)
{
    const t_dictseam_alert *t = s_alert.get();
    return t && t->advise_explain ? t->advise_explain(window, message, explanation, b1, b2, nullptr)
                                  : short(1);
}

void dictobj_edit(t_dictobj *x)
{
    open_editor(x);
}

void dictobj_getsyntax(t_dictobj *, t_symbol **syntax)
{
    if (syntax)
        *syntax = gensym(".js");
}

void dictobj_okclose(t_dictobj *x, char *, short *answer)
{
    if (!answer || !x->editor)
        return;
    char *text = nullptr;
    object_method(x->editor, gensym("gettext"), &text);
    if (!text || !*text) {
        if (text)
            sysmem_freeptr(text);
        return;
    }
    t_dictionary *parsed = nullptr;
    char error[DICTOBJ_ERRORSTRING_SIZE] = {0};
    const t_kiv_err err = dictobj_dictionaryfromstring(&parsed, text, 1, error);
    sysmem_freeptr(text);
    if (!err && parsed) {
        if (x->dictionary) {
            dictionary_clear(x->dictionary);
            dictionary_clone_to_existing(parsed, x->dictionary);
        }
        object_free(parsed);
        *answer = 3;
        return;
    }
    if (parsed)
        object_free(parsed);
    t_object *wind = object_attr_getobj(x->editor, gensym("wind"));
    // Without anyone to ask, the text stays in its window: nothing typed is lost.
    const short chosen = dictseam_advise_explain(wind, "Cannot Parse JSON: Please Fix The Errors", error,
                                                 "Stop and Fix Problem", "Discard Changes and Continue");
    if (chosen == 2) {
        *answer = 3;
        object_error(ob(x), "unable to parse dictionary from the editor window");
    } else {
        *answer = 4;
    }
}

void dictobj_edclose(t_dictobj *x, char **, long, t_object *editor)
{
    // The box that frees its editor itself (its own end) has let go of it already.
    if (!x->editor || x->editor != editor)
        return;
    x->editor = nullptr;
    object_notify(ob(x), gensym("editor_closed"), x->name);
    dictobj_modify(ob(x), nullptr);
}

void dictobj_eddidsave(t_dictobj *x, char *name, short path)
{
    if (name && dictobj_cache_filepath(ob(x), path, name) == 0)
        dictobj_watch_begin(ob(x), path, name);
}

void dictobj_wclose(t_dictobj *x)
{
    defer(x, data_method(wclose_deferred), nullptr, 0, nullptr);
}
