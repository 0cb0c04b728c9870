// Errors that must not be missed go to the message bar of the poster's
// patcher window instead of only to the console.
#include "kernel/console/kivwindow.h"
#include "kernel/console/postseams.h"

#include "kiv_attributes.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <cstdarg>
#include <cstdio>

namespace
{

// The object's "patcher" attribute; for an object without one, that of the
// box holding it.
t_object *patcher_of(t_object *x)
{
    if (object_isnogood(x))
        return nullptr;
    static t_symbol *s_patcher = gensym("patcher");
    static t_symbol *s_B = gensym("#B");
    if (t_object *p = object_attr_getobj(x, s_patcher))
        return p;
    t_object *box = nullptr;
    if (object_obex_lookup(x, s_B, &box) == 0 && box && !object_isnogood(box))
        return object_attr_getobj(box, s_patcher);
    return nullptr;
}

} // namespace

extern "C" void object_error_obtrusive(t_object *x, const char *fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
    va_end(ap);
    if (t_object *patcher = patcher_of(x))
        postseam_patcher_error_obtrusive(patcher, x, text);
    else
        object_error(x, "%s", text);
}
