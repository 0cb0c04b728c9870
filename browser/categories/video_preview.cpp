// The video owner's previews in its thumbnail grid: a poster image per
// movie, read from the movie once and then served from the application's
// file cache as a JPEG, and a preview played in a hidden movie player of
// the video layer whose current frame the grid draws about 30 times a
// second. The video layer is outside the program: without its movie player
// there is no preview, and without its method binding no poster.

#include "browser/categories/owners.h"

#include "kernel/seams/graphics_services.h"
#include "kiv.h"
#include "kiv_jgraphics.h"
#include "kiv_smallstores.h"
#include "projects/packages.h"

#include <cstdio>
#include <cstring>

namespace
{

// Supplies a thumbnail grid with images: the current frame of a hidden player for the previewed
// cell, and a poster for the others. videopreview_customize builds the player once and sets up the
// grid; videopreview_play then loads or resumes a movie and starts a clock that keeps asking the
// grid to redraw. Those redraws come back through videopreview_supplyimage, which also notices
// when the movie has ended. For asynchronous reads, videopreview_notify lifts the block on
// drawing. videopreview_close stops everything but keeps the player for the next opening.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

} // namespace

struct t_videopreview {
    // The clip viewer, made on the first customize.
    bool made = false;
    // Owned, and freed in videopreview_free. inner is borrowed from it, so it is only detached.
    t_object *player = nullptr;
    t_object *inner = nullptr; // the player's video-layer object
    t_symbol *outname = nullptr;
    long target = 120;
    // Tells a movie stopped by the user of the grid, which resumes where it was, from one that ran
    // out, which starts again at time 0.
    bool paused = false;
    // The owner's preview state.
    long index = -1;
    // readpending holds back drawing until the read is reported; firstframepending keeps the
    // view's own mark set until a frame has been delivered.
    bool playing = false, readpending = false, firstframepending = false;
    // The file now in the player, compared by symbol pointer; null forces the next play to read.
    t_symbol *current = nullptr;
    t_object *view = nullptr;
    t_clock *refresh = nullptr;
    t_qelem *repaint = nullptr;
    t_object *owner = nullptr;
};

namespace
{

// A null target is ignored, so callers need not check for a player. The reply goes to a scratch
// atom unless the caller wants it.
void send(t_object *o, const char *msg, long ac = 0, t_atom *av = nullptr, t_atom *rv = nullptr)
{
    if (!o)
        return;
    t_atom ignored;
    object_method_typed(o, sym(msg), ac, av, rv ? rv : &ignored);
}

void sendSym(t_object *o, const char *msg, t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s);
    send(o, msg, 1, &a);
}

// Looked up by name at each use, since the matrix may not be registered yet; null then means no
// frame.
t_object *outputMatrix(t_videopreview *p)
{
    return p->outname ? object_findregistered(sym("glimra"), p->outname) : nullptr;
}

// Tests playing again because the preview may have stopped between the tick that queued this and
// its run.
void repaint_view(t_videopreview *p)
{
    if (p->playing && p->view)
        object_method(p->view, sym("refreshpreview"));
}

void refresh_tick(t_videopreview *p)
{
    // Not setting the clock again is what ends the chain once playing is false.
    if (!p->playing)
        return;
    qelem_set(p->repaint);
    clock_fdelay(p->refresh, 33);
}

void setViewPending(t_object *view, long v)
{
    if (view)
        object_attr_setchar(view, sym("readpending"), char(v));
}

bool isPlaying(t_videopreview *p)
{
    return p->player && object_attr_getlong(p->player, sym("movie_isplaying")) != 0;
}

// A frame of the movie as a surface, through the video layer.
t_jsurface *readFrame(t_videopreview *p, const char *file)
{
    if (!p->inner)
        return nullptr;
    t_atom av[4], rv;
    atom_setsym(av, sym(file));
    atom_setfloat(av + 1, 0.2);
    atom_setlong(av + 2, 160);
    atom_setlong(av + 3, 120);
    // Starts as a null object, so a method that succeeds without writing a reply yields null.
    atom_setobj(&rv, nullptr);
    if (object_method_typed(p->inner, sym("frameasjsurface"), 4, av, &rv) != 0)
        return nullptr;
    return atom_gettype(&rv) == A_OBJ ? reinterpret_cast<t_jsurface *>(atom_getobj(&rv)) : nullptr;
}

bool readIntoPlayer(t_videopreview *p, t_symbol *file, bool async)
{
    if (!p->player)
        return false;
    p->paused = false;
    // True here means only that the read was requested; the outcome arrives in
    // videopreview_notify.
    if (async) {
        object_attr_setlong(p->player, sym("adapt"), 0);
        const long dim[2] = {160, 120};
        object_attr_setlong_array(p->player, sym("dim"), 2, dim);
        sendSym(p->player, "asyncread", file);
        return true;
    }
    send(p->player, "dispose");
    // Must be turned on again before the read, as an earlier movie may have left it at 0 with a
    // fixed size.
    object_attr_setlong(p->player, sym("adapt"), 1);
    sendSym(p->player, "read", file);
    // A duration of 0 is taken as a failed read.
    if (object_attr_getfloat(p->player, sym("duration")) == 0)
        return false;
    long d[2] = {0, 0};
    object_attr_getlong_array(p->player, sym("movie_dim"), 2, d);
    // A height of 0 gives a ratio of 1 and avoids dividing by zero.
    const double r = d[1] ? double(d[0]) / double(d[1]) : 1;
    const long T = p->target;
    if (d[0] > T && d[1] > T) {
        object_attr_setlong(p->player, sym("adapt"), 0);
        // Scales the shorter side to the target and keeps the proportions: with T at 120, 1280 by
        // 640 becomes 240 by 120, and 480 by 960 becomes 120 by 240. A movie with either side at
        // 120 or less keeps its size.
        const long dim[2] = {r > 1 ? long(r * T) : T, r > 1 ? T : long(T / r)};
        object_attr_setlong_array(p->player, sym("dim"), 2, dim);
    }
    return true;
}

} // namespace

t_videopreview *videopreview_new(t_object *owner)
{
    auto *p = new t_videopreview;
    p->owner = owner;
    p->refresh = clock_new(p, reinterpret_cast<method>(reinterpret_cast<void (*)()>(refresh_tick)));
    p->repaint = qelem_new(p, reinterpret_cast<method>(reinterpret_cast<void (*)()>(repaint_view)));
    return p;
}

void videopreview_free(t_videopreview *p)
{
    if (!p)
        return;
    // Comes before the player is freed, because inner belongs to the player.
    if (p->inner)
        object_detach_byptr(p->owner, p->inner);
    if (p->player)
        object_free(p->player);
    // Clock and queue element hold p as their argument, so both must be gone before it is deleted.
    clock_unset(p->refresh);
    object_free(p->refresh);
    qelem_free(p->repaint);
    delete p;
}

void videopreview_customize(t_videopreview *p, t_object *grid)
{
    if (!p->made) {
        // Set before the attempt, so a player that could not be made is not tried again on later
        // calls.
        p->made = true;
        if (packages_getpackagepath("VIDKEL")) {
            t_atom av[2];
            atom_setsym(av, sym("@engine"));
            atom_setsym(av + 1, sym("vidkel"));
            p->player = static_cast<t_object *>(object_new_typed(sym("box"), sym("vzt.movie"), 2, av));
        } else {
            p->player = static_cast<t_object *>(object_new_typed(sym("box"), sym("vzt.movie"), 0, nullptr));
        }
        if (p->player && obex_vzt_init())
            if (method get = obex_vzt_hook(sym("exp_kiv_vzt_obex_vztob_get")))
                p->inner = static_cast<t_object *>(reinterpret_cast<void *(*)(void *)>(get)(p->player));
        if (p->inner)
            object_attach_byptr(p->owner, p->inner);
        // A unique name lets outputMatrix find this player's output and not another's.
        p->outname = symbol_unique();
        if (p->player) {
            object_attr_setsym(p->player, sym("out_name"), p->outname);
            for (const char *a : {"autostart", "loop", "vol", "output_texture"})
                object_attr_setlong(p->player, sym(a), 0);
        }
        p->target = 120;
        p->paused = false;
    }
    if (grid) {
        object_attr_setlong(grid, sym("itemsize"), 120);
        // The owner is named as supplier because p is a plain structure that cannot receive
        // messages.
        object_attr_setobj(grid, sym("imagesupplier"), p->owner);
        object_attr_setchar(grid, sym("playpreview"), 1);
    }
}

t_jsurface *videopreview_supplyimage(t_videopreview *p, long index, const char *file, short path)
{
    if (!file)
        return nullptr;
    // The sign test matters after videopreview_close, which sets the index to -1.
    if (index == p->index && index >= 0) {
        if (p->playing) {
            if (p->readpending)
                return nullptr;
            // Neither paused nor running means the movie reached its end, as looping is off.
            // Clearing playing also lets refresh_tick stop.
            if (!p->paused && !isPlaying(p)) {
                p->playing = false;
                return nullptr;
            }
        }
        t_jsurface *s = nullptr;
        t_object *matrix = outputMatrix(p);
        if (p->player && matrix) {
            // Pushes the player's current frame into the matrix before the matrix is asked for its
            // image.
            send(p->player, "outputmatrix");
            t_atom rv;
            atom_setobj(&rv, nullptr);
            send(matrix, "get_image_surface", 0, nullptr, &rv);
            if (atom_gettype(&rv) == A_OBJ)
                s = reinterpret_cast<t_jsurface *>(atom_getobj(&rv));
        }
        if (s && p->firstframepending) {
            p->firstframepending = false;
            setViewPending(p->view, 0);
        }
        return s;
    }
    char cachename[MAX_PATH_CHARS];
    // The extension is added, not replaced: "clip.mov" gives "clip.mov.jpg", so "clip.avi" has a
    // poster of its own.
    std::snprintf(cachename, sizeof cachename, "%s.jpg", file);
    const short cache = kivcache_getpath();
    // The drawing layer reads and writes the posters; a program without it
    // has none.
    if (cache)
        if (auto *s = static_cast<t_jsurface *>(graphics_image_surface_create_referenced(cachename, cache))) {
            kivcache_usefile(sym(cachename), path, file);
            return s;
        }
    // Reached when no cached poster could be loaded. A failed read stores nothing, so the next
    // request tries again.
    t_jsurface *s = readFrame(p, file);
    if (s && cache)
        graphics_image_surface_writejpeg(s, cachename, cache);
    return s;
}

void videopreview_play(t_videopreview *p, t_object *grid, long index, const char *file, long play)
{
    p->view = grid;
    p->index = index;
    p->playing = play != 0;
    t_symbol *f = sym(file ? file : "");
    if (!play) {
        // A stop for a file other than the loaded one leaves the player alone.
        if (f == p->current && p->player) {
            send(p->player, "stop");
            p->paused = true;
        }
        return;
    }
    if (!p->player)
        return;
    if (f == p->current) {
        // The movie had run out, so it is rewound; a paused one continues from its position.
        if (!p->paused && !isPlaying(p)) {
            object_attr_setlong(p->player, sym("time"), 0);
        }
        send(p->player, "start");
        p->paused = false;
    } else {
        // With this engine the read returns before the movie is ready, hence the pending marks set
        // below.
        const bool async = object_attr_getsym(p->player, sym("engine")) == sym("avf");
        p->readpending = p->firstframepending = false;
        setViewPending(grid, 0);
        if (!readIntoPlayer(p, f, async))
            return;
        if (async) {
            p->readpending = p->firstframepending = true;
            setViewPending(grid, 1);
        }
        p->current = f;
        send(p->player, "start");
        p->paused = false;
    }
    // The first tick comes at once; refresh_tick then sets the clock again every 33 ms.
    clock_fdelay(p->refresh, 0);
}

void videopreview_dimensions(t_videopreview *p)
{
    p->target = 120;
}

bool videopreview_notify(t_videopreview *p, t_symbol *msg, void *sender, void *data)
{
    if (!p->inner || sender != p->inner || msg != sym("typedmess"))
        return false;
    long ac = 0;
    t_atom *av = nullptr;
    if (data && object_getvalueof(data, &ac, &av) == 0 && av) {
        // The report's first atom names the message and a nonzero third marks success; otherwise
        // drawing stays blocked.
        if (ac >= 3 && atom_getsym(av) == sym("read") && atom_getlong(av + 2) != 0 && p->view)
            p->readpending = false;
        // object_getvalueof allocated these atoms, and the caller has to free them.
        sysmem_freeptr(av);
    }
    return true;
}

void videopreview_close(t_videopreview *p)
{
    if (p->player) {
        send(p->player, "stop");
        send(p->player, "dispose");
    }
    p->paused = false;
    p->index = -1;
    p->playing = p->readpending = p->firstframepending = false;
    // The movie was disposed of, so playing the same file again must read it anew.
    p->current = nullptr;
    clock_unset(p->refresh);
    qelem_unset(p->repaint);
}

long videopreview_index(t_videopreview *p)
{
    return p ? p->index : -1;
}
