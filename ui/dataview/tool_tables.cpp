// The interface colours of the tool windows' tables.
#include "ui/dataview/tool_tables.h"

#include "kiv.h"
#include "kiv_jdataview.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/windows/jcolor_juce.h"

// The lookup returns no status, so c starts as the fallback and keeps it whenever the lookup
// writes nothing.
juce::Colour tooltable_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

juce::Colour tooltable_disabledtext()
{
    return tooltable_colour("inspector_disabled_text", juce::Colour(0xff9a9a9a));
}

// The null test comes first because every call after it works on the new view. The view is
// returned with its client set but without columns, which are left to the caller.
t_object *tooltable_newdataview(t_object *client, bool canselectmultiple)
{
    t_object *dv = jdataview_new();
    if (!dv)
        return nullptr;
    jdataview_setclient(dv, client);
    jdataview_setheight(dv, 18);
    jdataview_setfontname(dv, gensym("Arial"));
    jdataview_setusesystemfont(dv, 0);
    jdataview_setfontsize(dv, 12);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, canselectmultiple ? 1 : 0);
    jdataview_setcolumnheadercluemsg(dv, gensym("columnclue"));
    jdataview_linktoolcolors(dv);
    return dv;
}
