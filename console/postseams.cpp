#include "console/postseams.h"

#include "kiv_dispatch.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

t_symbol *postseam_postname(t_object *x)
{
    static t_symbol *s_postname = gensym("postname");
    t_symbol *name = nullptr;
    object_method(x, s_postname, &name);
    return name;
}

t_symbol *postseam_classname(t_object *x)
{
    return object_classname(x);
}

bool postseam_info(t_object *x, t_object **shown, t_atom_long *tag)
{
    // An object without "info" leaves both slots as they were.
    if (object_isnogood(x))
        return false;
    static t_symbol *s_info = gensym("info");
    object_method(x, s_info, shown, tag);
    return true;
}

t_object *postseam_livereference(t_object *x)
{
    return x;
}

t_object *postseam_device(t_object *, t_symbol **devicename)
{
    if (devicename)
        *devicename = ps_;
    return nullptr;
}

double postseam_time()
{
    return 0.0;
}

void postseam_dispatch(long, t_object *, const char *, const char *) {}

void postseam_requesttransfer() {}

void postseam_requestoverflownotice() {}

bool postseam_isalive(t_object *)
{
    return false;
}

void postseam_error_obtrusive(t_object *x, const char *text)
{
    object_error(x, "%s", text);
}

const char *postseam_translate(const char *text)
{
    return text;
}
