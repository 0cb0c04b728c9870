// File watchers. Changes arrive on the folder-notification thread, where
// they only move the watcher's clock one second later; the clock runs the
// check on the main thread, so a burst of saves gives one check, and the
// owner hears "filechanged" only when the watched file's date moved (or, for
// a folder, after any change).

#include "kernel/object/attributes_internal.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_filewatcher.h"
#include "kiv_folder.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kernel/platform/folderwatch.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

// The owner is borrowed: nothing here frees it, so the watcher must be stopped or freed before its
// owner goes. An empty `name` means that the folder `path` itself is watched.
struct t_filewatcher {
    t_object ob;
    t_object *owner;
    int16_t path;
    char name[2048];
    t_atom_long moddate;
    t_clock *clock;
    long subscription;
    t_object *watcher; // the outside watcher object; this system has none
    char started;
};

t_kivclass *s_class = nullptr;
std::once_flag s_classonce;

uint64_t moddate_of(t_filewatcher *x)
{
    // A file whose date can't be read counts as date 0. Deleting a watched file therefore moves
    // its date to 0 and is reported once; its return moves the date again and is reported too.
    uint64_t date = 0;
    if (path_getfilemoddate(x->name, x->path, &date) != 0)
        return 0;
    return date;
}

void changed(void *arg)
{
    auto *x = (t_filewatcher *)arg;
    // Setting the delay again replaces the pending one. With a delay of one second, changes at 0,
    // 0.4 and 0.9 s lead to one check at about 1.9 s.
    clock_fdelay(x->clock, FILEWATCHER_DELAY_MS);
}

void check(t_filewatcher *x)
{
    if (x->path > 0)
        return;
    if (x->name[0]) {
        t_atom_long date = (t_atom_long)moddate_of(x);
        if (date == x->moddate)
            return; // the folder changed, the file did not
        // Stored before the owner is called, so the next check compares with the date just
        // reported.
        x->moddate = date;
    } else {
        x->moddate = 0;
    }
    if (x->owner)
        object_method(x->owner, gensym("filechanged"), (void *)x->name, (void *)(t_atom_long)x->path);
}

void *filewatcher_alloc()
{
    return object_alloc(s_class);
}

void filewatcher_free(t_filewatcher *x)
{
    // Stopping comes first because a notification uses the clock; the subscription has to be gone
    // before the clock is freed.
    filewatcher_stop(&x->ob);
    if (x->clock)
        clock_free(x->clock);
}

void start_method(t_filewatcher *x)
{
    filewatcher_start(&x->ob);
}

void stop_method(t_filewatcher *x)
{
    filewatcher_stop(&x->ob);
}

void initclass()
{
    // Runs once per process. If the class can't be made or registered, s_class stays null and
    // filewatcher_new keeps returning null without another try.
    std::call_once(s_classonce, [] {
        t_kivclass *c =
            class_new("filewatcher", nullptr, as_method(filewatcher_free), sizeof(t_filewatcher), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(start_method), "start", A_CANT, 0);
        class_addmethod(c, as_method(stop_method), "stop", A_CANT, 0);
        // These attributes read the struct by offset, so the type named here must match the field:
        // a change to a field's type needs the same change here.
        class_addattr(c, attr_offset_new("moddate", gensym("atom_long"), 0, nullptr, nullptr,
                                         offsetof(t_filewatcher, moddate)));
        class_addattr(c, attr_offset_new("started", gensym("char"), 514, nullptr, nullptr,
                                         offsetof(t_filewatcher, started)));
        // The watched folder: owners that follow a file ask it where the file is.
        class_addattr(c, attr_offset_new("path", gensym("filepath"), 514, nullptr, nullptr,
                                         offsetof(t_filewatcher, path)));
        if (class_register(gensym("nobox"), c) == 0)
            s_class = c;
        else
            class_free(c);
    });
}

} // namespace

t_object *filewatcher_new(t_object *owner, int16_t path, const char *name)
{
    initclass();
    if (!s_class)
        return nullptr;
    int16_t folder = path;
    const char *file = name ? name : "";
    // A name that turns out to be a folder is folded into the path: the watcher then keeps that
    // folder's id and an empty name, and so reports any change in it. Packages count as folders
    // here, as the last argument is 0.
    if (*file && path_namesfolder(path, file, 0)) {
        if (path_getpath(path, file, &folder) != 0) {
            cpost("filewatcher_new: error in path_getpath(), fatal.\n");
            return nullptr;
        }
        file = "";
    }
    auto *x = (t_filewatcher *)filewatcher_alloc();
    if (!x)
        return nullptr;
    x->owner = owner;
    x->path = folder;
    snprintf(x->name, sizeof x->name, "%s", file);
    // The watcher is made idle; the caller starts it with filewatcher_start. The clock runs check
    // on the main thread, so the owner's "filechanged" runs there as well.
    x->clock = clock_new(x, as_method(check));
    if (x->clock)
        clock_set_mainthread(x->clock, 1);
    return &x->ob;
}

short filewatcher_start(t_object *w)
{
    auto *x = (t_filewatcher *)w;
    if (!x || x->path > 0)
        return -1;
    // The present date becomes the baseline that check compares with. A file that can't be read
    // gives -1 before anything is stopped, so a watch already running goes on.
    if (x->name[0]) {
        uint64_t date = 0;
        if (path_getfilemoddate(x->name, x->path, &date) != 0)
            return -1;
        x->moddate = (t_atom_long)date;
    }
    if (x->started)
        filewatcher_stop(w);
    char folder[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(x->path, "", folder) != 0) {
        error("filewatcher: %s: can't reference file, error %d", x->name, -43);
        return -1;
    }
    int err = 0;
    // The folder is subscribed to even when one file is watched; check then filters out changes to
    // its neighbours by comparing dates.
    x->subscription = folderwatch_subscribe(folder, changed, x, &err);
    if (!x->subscription)
        error("filewatcher: %s: can't subscribe to file, error %d", x->name, err);
    x->started = 1;
    return 0;
}

void filewatcher_stop(t_object *w)
{
    auto *x = (t_filewatcher *)w;
    if (!x)
        return;
    if (x->watcher) {
        object_free(x->watcher);
        x->watcher = nullptr;
    } else if (x->subscription) {
        // Unsubscribed before the clock is unset below: in the other order, a notification in
        // between could set the clock again after the stop.
        folderwatch_unsubscribe(x->subscription);
        x->subscription = 0;
    }
    x->started = 0;
    if (x->clock)
        clock_unset(x->clock);
}
