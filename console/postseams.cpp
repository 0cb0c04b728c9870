/*
 * Connects the console's rows and ring to the rest of the program. Some calls go through a table
 * of optional services, with a fallback when the table or the entry is missing; others go straight
 * to object messages, the clock or the dispatch functions. Two queue elements carry work from
 * posting threads to the main thread.
 */
#include "console/postseams.h"

#include "kiv_dispatch.h"
#include "kiv_errorsub.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_sched.h"

#include "console/postqueue.h"
#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_postseam_services> s_services;
} // namespace

void postseam_services_set(const t_postseam_services *s)
{
    s_services.set(s);
}

t_symbol *postseam_postname(t_object *x)
{
    static t_symbol *s_postname = gensym("postname");
    // Stays null when the object does not fill it, which sends postrow_refname on to the class
    // name.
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
    const t_postseam_services *t = s_services.get();
    return t && t->livereference ? t->livereference(x) : x;
}

t_object *postseam_device(t_object *x, t_symbol **devicename)
{
    if (const t_postseam_services *t = s_services.get(); t && t->device)
        return t->device(x, devicename);
    if (devicename)
        *devicename = ps_;
    return nullptr;
}

double postseam_time()
{
    double t = 0.0;
    clock_getftime(&t);
    return t;
}

void postseam_dispatch(long level, t_object *x, const char *name, const char *text)
{
    if (level == POST_LEVEL_ERROR)
        error_dispatch(x, name, text);
    else if (level == POST_LEVEL_POST)
        post_dispatch(x, name, text);
}

namespace
{
void run_transfer(void *)
{
    postqueue_transfer();
}
void run_overflownotice(void *)
{
    postqueue_notifyoverflow();
}
} // namespace

// One element each: however many rows arrive before the main thread gets to
// it, the request is queued once.
void postseam_requesttransfer()
{
    // Created by the first request and then shared by all posting threads. When rows remain after
    // a chunk, postqueue_transfer sets it again from inside run_transfer, which queues one more
    // pass.
    static t_qelem *s_transfer = qelem_new(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(run_transfer)));
    qelem_set(s_transfer);
}

void postseam_requestoverflownotice()
{
    static t_qelem *s_notice =
        qelem_new(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(run_overflownotice)));
    qelem_set(s_notice);
}

// Without the service nothing counts as alive, and postqueue_notifyoverflow then drops its notice.
bool postseam_isalive(t_object *x)
{
    const t_postseam_services *t = s_services.get();
    return t && t->isalive ? t->isalive(x) : false;
}

// The fallback passes the text as an argument to "%s", so a percent sign in it is printed, not
// read as a format.
void postseam_error_obtrusive(t_object *x, const char *text)
{
    if (const t_postseam_services *t = s_services.get(); t && t->error_obtrusive)
        t->error_obtrusive(x, text);
    else
        object_error(x, "%s", text);
}

// postqueue_notifyoverflow uses the result as a printf format with one long argument, so a
// translation must keep the single %ld.
const char *postseam_translate(const char *text)
{
    const t_postseam_services *t = s_services.get();
    return t && t->translate ? t->translate(text) : text;
}
