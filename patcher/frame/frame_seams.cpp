/*
 * Carries the frame's requests to its neighbours by two routes. An object such as a view is first
 * asked whether it has a method for a message, and is sent it only then, with the answer written
 * to an out-argument that starts null. The patcher views' own services go through one table of
 * function pointers held in s_views. Each wrapper fetches that table anew and checks both it and
 * the entry it needs, so a call made before frameseam_set_views gets a neutral answer instead of a
 * crash.
 */
#include "patcher/frame/frame_seams.h"

#include "kernel/translation/string_tr.h"
#include "graphics/font_internal.h"
#include "kernel/seams/seam_table.h"
#include "kiv_dictfiles.h"
#include "kiv_dispatch.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_preferences.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "ui/windows/jcolor_juce.h"

namespace kivframe
{

juce::Font systemFont(float height)
{
    t_symbol *name = preferences_getsystemfontname();
    // The system font's name may be one the machine lacks: its installed
    // substitute draws instead.
    const juce::String family =
        jfont_resolvefamily(juce::String::fromUTF8(name && *name->name ? name->name : ""));
    return juce::Font(family, height, juce::Font::plain);
}

juce::String tr(const char *text)
{
    return String_tr(text);
}

juce::Colour interfaceColour(const char *name, juce::Colour fallback)
{
    // Loaded with the fallback first, because the result of the lookup is not checked: a lookup
    // that writes nothing leaves the fallback to be returned.
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

bool understands(t_object *x, t_symbol *message)
{
    return x && message && zgetfn(x, message) != nullptr;
}

juce::Component *viewComponent(t_object *view)
{
    if (!view)
        return nullptr;
    if (!understands(view, gensym("patchercomponent")))
        return nullptr;
    void *out = nullptr;
    object_method(view, gensym("patchercomponent"), &out);
    // The answer crosses as a void pointer, so the view must have written a juce::Component
    // pointer; one to another base of the same object would come out wrong here.
    return static_cast<juce::Component *>(out);
}

t_object *viewHolder(t_object *view)
{
    if (!view || !understands(view, gensym("getholder")))
        return nullptr;
    t_object *out = nullptr;
    object_method(view, gensym("getholder"), &out);
    return out;
}

t_object *viewPatcher(t_object *view)
{
    return view ? object_attr_getobj(view, gensym("patcher")) : nullptr;
}

std::vector<t_object *> tabItems(t_object *patcher)
{
    std::vector<t_object *> out;
    if (!patcher || object_classname(patcher) != gensym("jpatcher"))
        return out;
    // The cast holds only because the class name was compared just above; symbols are unique per
    // text, so comparing pointers is enough.
    t_linklist *list = reinterpret_cast<t_jpatcher *>(patcher)->tabs;
    if (!list)
        return out;
    const t_atom_long n = linklist_getsize(list);
    for (t_atom_long i = 0; i < n; i++)
        if (auto *item = static_cast<t_object *>(linklist_getindex(list, i)))
            out.push_back(item);
    return out;
}

t_object *makeBox(t_object *patcher, const std::string &text)
{
    // The text goes in as an argument, not as the format, so a percent sign in it stays plain
    // text.
    t_dictionary *d = dictionary_sprintf("%s", text.c_str());
    if (!d)
        return nullptr;
    t_object *box = newobject_fromdictionary(patcher, d);
    object_free(d);
    return box;
}

void placeBox(t_object *box, double x, double y, double width, double height)
{
    if (!box)
        return;
    const t_rect r{x, y, width, height};
    jbox_set_patching_rect(box, &r);
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        // The backslash goes in before the character it protects: a"b comes out as "a\"b", and a\b
        // as "a\\b".
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace kivframe

namespace
{
t_seam_table<t_frameseam_views> s_views;
}

void frameseam_set_views(const t_frameseam_views *s)
{
    s_views.set(s);
}

bool frameseam_views_islive(const t_object *view)
{
    const t_frameseam_views *t = s_views.get();
    return t && t->islive && t->islive(view);
}

t_object *frameseam_views_get_window(t_object *view)
{
    const t_frameseam_views *t = s_views.get();
    return t && t->get_window ? t->get_window(view) : nullptr;
}

t_kiv_err frameseam_views_addcommand(t_kivclass *c, method fn, method enabler, const char *name, long flags)
{
    const t_frameseam_views *t = s_views.get();
    return t && t->addcommand ? t->addcommand(c, fn, enabler, name, flags) : -2;
}

t_object *frameseam_views_canvas_view(juce::Component *c)
{
    const t_frameseam_views *t = s_views.get();
    return t && t->canvas_view && c ? t->canvas_view(c) : nullptr;
}

void frameseam_views_canvas_unconstrain(t_object *view)
{
    if (const t_frameseam_views *t = s_views.get(); t && t->canvas_unconstrain && view)
        t->canvas_unconstrain(view);
}
