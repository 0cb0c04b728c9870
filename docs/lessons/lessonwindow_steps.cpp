// The step logic of the lesson player: which step is current, where the
// movie is, the pause at a step's end, the buttons and the scrubber, the
// completion, and the displays that follow the state. A movie lesson is
// polled every 100 ms; a page lesson loads one page per step.
#include "docs/lessons/lessondesc.h"
#include "docs/lessons/lessonwindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool hasmovie(const t_lessonwindow *x)
{
    return x->lesson && x->lesson->hasmovie;
}

// A page lesson also has a player box (the web view), so the box alone does not prove that there
// is a movie to ask, pause or resume.
bool movieplayer(const t_lessonwindow *x)
{
    return x->playerbox && hasmovie(x);
}

// The movie box is asked only what it answers: where the outside class is
// missing, the player's box is a placeholder.
void ask(t_object *box, const char *message, void *a, void *b = nullptr, void *c = nullptr)
{
    if (box && zgetfn(box, gensym(message)))
        object_method(box, gensym(message), a, b, c);
}

// The player needs a step: a lesson without any shows an empty one.
const t_lessonstep &current(const t_lessonwindow *x)
{
    // Static, so that the returned reference outlives the call; callers can read a step without a
    // null check.
    static const t_lessonstep none{0, -1, "", "", 0, nullptr};
    const t_lesson *l = x->lesson;
    if (!l || !l->steps || l->numsteps <= 0)
        return none;
    // Only this copy is clamped, x->stepindex stays as it is. With 5 steps, an index of 7 reads
    // steps[4] and -2 reads steps[0].
    t_atom_long i = x->stepindex;
    if (i < 0)
        i = 0;
    if (i >= l->numsteps)
        i = l->numsteps - 1;
    return l->steps[i];
}

t_atom_long numsteps(const t_lessonwindow *x)
{
    // Zero without a lesson or its step array, so a test against this count also guards the reads
    // of x->lesson->steps that follow it.
    return x->lesson && x->lesson->steps ? x->lesson->numsteps : 0;
}

void send0(t_object *box, const char *message)
{
    if (box && zgetfn(box, sym(message)))
        object_method(box, sym(message));
}

void setsym(t_object *box, t_symbol *s)
{
    if (!box)
        return;
    t_atom a;
    atom_setsym(&a, s ? s : sym(""));
    object_method_typed(box, sym("set"), 1, &a, nullptr);
}

void setfloat(t_object *box, const char *message, double v)
{
    if (!box)
        return;
    t_atom a;
    atom_setfloat(&a, v);
    object_method_typed(box, sym(message), 1, &a, nullptr);
}

void enable(t_object *box, bool on)
{
    if (!box)
        return;
    object_attr_setlong(box, sym("ignoreclick"), on ? 0 : 1);
    lessonwindow_remap(box, sym("remap_off"), 1,
                       sym(on ? "patcherbrowser_results_textcolor" : "patcherbrowser_results_lightrowbg"));
}

bool atlaststep(const t_lessonwindow *x)
{
    // The count is tested first: in an empty lesson the second test would compare the index with
    // -1.
    return numsteps(x) > 0 && x->stepindex == numsteps(x) - 1;
}

void updatepopup(t_lessonwindow *x, const t_lessonstep &s)
{
    // p is the key of the pop-up's page: -1 for the introduction, the step's number counted from
    // 1, or 1000 for the end. The step with index 2 has key 3.
    t_atom_long p = 0;
    const char *t = "";
    if (!x->intro || x->stepindex > 0) {
        p = x->stepindex + 1;
        t = s.description ? s.description : "";
    } else {
        p = -1;
        t = x->lesson->introtext ? x->lesson->introtext : "";
    }
    // The end page replaces the last step's text in the final 100 ms of the movie: with a duration
    // of 60000, from just after 59900.
    if (atlaststep(x) && x->time > x->duration - 100) {
        p = 1000;
        t = "";
    }
    // -100 equals no key, so a missing pop-up is made at once. An unchanged key returns early,
    // which keeps the pop-up from being rebuilt at each display update.
    const t_atom_long shown = x->desc ? x->desc->step : -100;
    if (shown == p || !hasmovie(x))
        return;
    t_rect def{};
    if (x->ownerpatcher)
        jpatcher_get_defrect(x->ownerpatcher, &def);
    long drawer = 0;
    if (x->ownerview)
        object_method(x->ownerview, sym("getdrawerwidth"), &drawer);
    if (x->desc) {
        t_lessondesc *old = x->desc;
        // Cleared before the detach and the free, so that code reached from them does not find the
        // dying pop-up through x.
        x->desc = nullptr;
        object_detach_byptr(&x->ob, &old->ob);
        object_free(old);
    }
    // The width is what the open drawer leaves of the patcher's default width: 1000 with a drawer
    // of 300 gives 700.
    x->desc = lessondesc_new(x->ownerview, x, p, t, long(def.width - double(drawer)));
    if (x->desc)
        object_attach_byptr_register(&x->ob, &x->desc->ob, sym("nobox"));
}

} // namespace

void lessonwindow_formattime(double time, double duration, char *out, size_t size)
{
    // Minutes are not wrapped into hours. 125000 ms gives 2 and 5, shown as 02:05, and 3660000 ms
    // gives 61:00.
    const auto minutes = [](double ms) { return int(std::floor(ms / 60000)); };
    const auto seconds = [](double ms) { return int(std::fmod(ms / 1000, 60)); };
    snprintf(out, size, "%.2d:%.2d / %.2d:%.2d", minutes(time), seconds(time), minutes(duration),
             seconds(duration));
}

void lessonwindow_start(t_lessonwindow *x)
{
    if (x->clock)
        clock_delay(x->clock, 0);
    // A nonzero stand-by for a movie that gives no duration, since times are divided by this value
    // to get fractions. It must be settled before the update below, which multiplies the movie's
    // position by it.
    x->duration = 100;
    if (movieplayer(x)) {
        // A placeholder in place of the outside movie box answers nothing.
        double d = 0;
        ask(x->playerbox, "getdurationms", &d);
        if (d > 0)
            x->duration = d;
    }
    // Neither value can match a real state (playing is 0 or 1, a time is not negative), so the
    // first update draws both the play button and the time.
    x->shownplaying = 255;
    x->showntime = -1;
    // A last step with stop -1 runs to the end of the movie. The number replaces the -1 in the
    // lesson itself: a duration of 60000 gives 59999.
    if (t_atom_long n = numsteps(x); n > 0 && x->lesson->steps[n - 1].stop == -1)
        x->lesson->steps[n - 1].stop = x->duration - 1;
    lessonwindow_update(x);
}

void lessonwindow_tick(t_lessonwindow *x)
{
    // The clock fires once per call, so each tick must set the next one. The work itself is left
    // to the qelem, which runs it on the main thread and merges requests that pile up.
    clock_delay(x->clock, 100);
    qelem_set(x->qelem);
}

void lessonwindow_qfn(t_lessonwindow *x)
{
    // The order matters: the stop check relies on the time and play state that the update has just
    // read.
    lessonwindow_update(x);
    lessonwindow_checkautostop(x);
}

void lessonwindow_update(t_lessonwindow *x)
{
    if (movieplayer(x)) {
        unsigned char playing = 0;
        double position = 0, third = 0;
        // The movie answers with a fraction, 0.25 of 60000 being 15000 ms. If the box does not
        // know the message, the zeros above stand and the player shows a stopped movie at 0.
        ask(x->playerbox, "getplaystate", &playing, &position, &third);
        x->time = position * x->duration;
        x->playing = playing ? 1 : 0;
    } else {
        x->time = 0;
        x->playing = 0;
    }
    lessonwindow_updateplaystate(x);
    lessonwindow_updatetime(x);
}

void lessonwindow_checkautostop(t_lessonwindow *x)
{
    if (!x->playing)
        return;
    const t_lessonstep &s = current(x);
    // Polling sees the end late: with a stop at 15000, a tick at 14980 passes and the one at 15080
    // acts. The second test catches the movie's last 100 ms, before it can run out between two
    // ticks.
    if (!(x->time >= s.stop || x->time > x->duration - 100))
        return;
    // Without the automatic stop the movie plays on, and seeking to its own current time only
    // makes the step that holds this time the current one.
    if (x->autostop && movieplayer(x))
        send0(x->playerbox, "pause");
    else if (x->duration > 0)
        lessonwindow_seek(x, x->time / x->duration);
    lessonwindow_update(x);
    lessonwindow_updateforstep(x);
}

void lessonwindow_seek(t_lessonwindow *x, double fraction)
{
    const t_atom_long n = numsteps(x);
    if (n <= 0)
        return;
    // Steps include their start but not their stop, so a shared border belongs to the later one.
    // With a duration of 60000, fraction 0.25 is 15000 and picks a step 15000 to 40000, not 0 to
    // 15000. A time inside no step changes nothing.
    const double at = x->duration * fraction;
    for (t_atom_long i = 0; i < n; ++i) {
        const t_lessonstep &s = x->lesson->steps[i];
        if (s.start <= at && at < s.stop) {
            x->stepindex = i;
            x->time = at;
            lessonwindow_setmoviepos(x, fraction);
            lessonwindow_updateforstep(x);
            return;
        }
    }
}

void lessonwindow_setmoviepos(t_lessonwindow *x, double fraction)
{
    if (x->playerbox && zgetfn(x->playerbox, sym("pos")))
        setfloat(x->playerbox, "pos", fraction);
}

void lessonwindow_startstep(t_lessonwindow *x, long resume)
{
    const t_lessonstep &s = current(x);
    // A page lesson has no position to set and nothing to resume: its step is the page, and resume
    // is ignored.
    if (!hasmovie(x)) {
        if (s.name)
            lessonwindow_loadurl(x, s.name);
        return;
    }
    if (x->duration > 0)
        lessonwindow_setmoviepos(x, s.start / x->duration);
    if (resume && x->playerbox)
        send0(x->playerbox, "resume");
}

void lessonwindow_loadurl(t_lessonwindow *x, t_symbol *name)
{
    if (!x->lesson || !x->playerbox || !name || !*name->name)
        return;
    if (std::strncmp(name->name, "http", 4) == 0) {
        t_atom a;
        atom_setsym(&a, name);
        object_attr_setvalueof(x->playerbox, sym("url"), 1, &a);
        return;
    }
    // The folder is looked up only while htmlpath is still zero. If that fails, the page shown
    // stays.
    if (!x->lesson->htmlpath && lesson_resolvecontenturl(x->lesson) != 0)
        return;
    char full[MAX_PATH_CHARS];
    if (path_topathname(x->lesson->htmlpath, name->name, full) != 0)
        return;
    t_atom a;
    atom_setsym(&a, sym(full));
    object_method_typed(x->playerbox, sym("readfile"), 1, &a, nullptr);
}

void lessonwindow_prev(t_lessonwindow *x)
{
    const t_lessonstep &s = current(x);
    // Past the first quarter of a step, "previous" goes back to that step's own start. In a step
    // 10000 to 18000 the quarter is 2000: at 12500 it replays, at 11500 it goes one step back.
    if (x->time - (s.stop - s.start) * 0.25 > s.start) {
        lessonwindow_replay(x, 0);
        return;
    }
    if (x->stepindex > 0) {
        x->stepindex--;
        lessonwindow_updateforstep(x);
        lessonwindow_startstep(x, 0);
    }
}

void lessonwindow_next(t_lessonwindow *x, long resume)
{
    // In a page lesson the first press only leaves the introduction and shows the step already
    // current. On the last step the index stays and that step starts again.
    if (x->intro && !hasmovie(x))
        x->intro = 0;
    else if (x->stepindex < numsteps(x) - 1)
        x->stepindex++;
    lessonwindow_updateforstep(x);
    lessonwindow_startstep(x, resume);
}

void lessonwindow_playpause(t_lessonwindow *x)
{
    x->intro = 0;
    // After the pause at a step's end, play means going on with the next step rather than resuming
    // inside the finished one.
    if (x->time >= current(x).stop) {
        lessonwindow_next(x, 1);
        return;
    }
    const char was = x->playing;
    // Flipped here so that the button changes at once; in a movie lesson the next poll replaces it
    // with the movie's own state.
    x->playing = was ? 0 : 1;
    if (x->playerbox && hasmovie(x))
        send0(x->playerbox, was ? "pause" : "resume");
    lessonwindow_updateforstep(x);
}

void lessonwindow_replay(t_lessonwindow *x, long resume)
{
    if (x->stepindex < numsteps(x)) {
        lessonwindow_updateforstep(x);
        lessonwindow_startstep(x, resume);
    }
}

void lessonwindow_replaylessonvideo(t_lessonwindow *x)
{
    lessonwindow_seek(x, 0);
    lessonwindow_startstep(x, 1);
}

void lessonwindow_scrub(t_lessonwindow *x, t_symbol *message)
{
    double value = 0;
    if (x->scrubbox)
        object_method(x->scrubbox, sym("getvalue"), &value);
    if (message == sym("mousedown")) {
        // Kept at the press only, before the pause: by the time of the drag and the release,
        // playing may already read 0.
        x->resumeafterscrub = x->playing;
        if (movieplayer(x))
            send0(x->playerbox, "pause");
    }
    // Done before the resume below, so that the movie goes on from where the dot was released.
    lessonwindow_seek(x, value);
    if (message == sym("mouseup") && x->resumeafterscrub && movieplayer(x))
        send0(x->playerbox, "resume");
}

void lessonwindow_updateforstep(t_lessonwindow *x)
{
    if (!x->lesson)
        return;
    const t_lessonstep &s = current(x);
    char caption[256];
    if (x->intro)
        sprintf_tr(caption, "Click the %s Buton to Start the Lesson", "\xE2\x96\xB6");
    else
        sprintf_tr(caption, "Step %ld / %ld", long(x->stepindex + 1), long(numsteps(x)));
    caption[sizeof caption - 1] = 0;
    setsym(x->stepbox, sym(caption));
    updatepopup(x, s);
    // Reaching the last step counts as completion, not playing it through. The flag keeps later
    // updates of the same player from adding the event again.
    if (atlaststep(x) && !x->completed) {
        lesson_addevent(x->lesson, 1);
        x->completed = 1;
    }
    setsym(x->commentbox, x->intro ? sym("") : sym(s.comment ? s.comment : ""));
    // On the first step the button still works once the time is past the start, since it can
    // replay that step.
    enable(x->prevbox, x->stepindex > 0 || x->time > s.start);
    enable(x->nextbox, x->stepindex < numsteps(x) - 1 || (x->intro && x->stepindex < numsteps(x)));
    if (x->rangebox && x->duration > 0) {
        t_atom av[2];
        // The range display runs from 0 to 200: a step 15000 to 30000 of 60000 is sent as 50 and
        // 100.
        atom_setfloat(av, s.start / x->duration * 200);
        atom_setfloat(av + 1, s.stop / x->duration * 200);
        object_method_typed(x->rangebox, sym("list"), 2, av, nullptr);
    }
    lessonwindow_updateplaystate(x);
    lessonwindow_updatetime(x);
}

void lessonwindow_updateplaystate(t_lessonwindow *x)
{
    // This runs at each poll, so the button and the muting are touched only when the state has
    // changed.
    if (x->shownplaying == static_cast<unsigned char>(x->playing))
        return;
    if (x->playbox)
        object_attr_setsym(x->playbox, sym("filename"), sym(x->playing ? "roundpause.svg" : "roundplay.svg"));
    lessonwindow_automute(x, x->playing);
    x->shownplaying = static_cast<unsigned char>(x->playing);
    if (x->playbox)
        lessonwindow_updateplaycolor(x);
}

void lessonwindow_updateplaycolor(t_lessonwindow *x)
{
    if (!x->playbox)
        return;
    const t_lessonstep &s = current(x);
    const bool atstart = x->stepindex == 0 && numsteps(x) > 0 && x->time == x->lesson->steps[0].start;
    // The play button takes the highlight colour where pressing it is the next move: stopped at
    // the lesson's start or at a step's end, but not on the last step.
    const bool expected = (atstart || x->time >= s.stop) && !atlaststep(x) && !x->playing;
    lessonwindow_remap(x->playbox, sym("remap_off"), 0,
                       sym(expected ? "lesson_play" : "patcherbrowser_results_textcolor"));
    t_atom a;
    atom_setlong(&a, x->intro);
    object_method_typed(x->playbox, sym("pulsate"), 1, &a, nullptr);
}

void lessonwindow_updatetime(t_lessonwindow *x)
{
    if (x->time == x->showntime)
        return;
    if (x->timebox) {
        char text[64];
        lessonwindow_formattime(x->time, x->duration, text, sizeof text);
        setsym(x->timebox, sym(text));
    }
    if (x->scrubbox && x->duration > 0) {
        t_atom a;
        atom_setfloat(&a, x->time / x->duration);
        object_method_typed(x->scrubbox, sym("set"), 1, &a, nullptr);
    }
    x->showntime = x->time;
}

void lessonwindow_remap(t_object *box, t_symbol *message, long fromblack, t_symbol *colourname)
{
    if (!box)
        return;
    t_jrgba c{0.5, 0.5, 0.5, 1};
    jcolor_getcolor(colourname, &c, nullptr);
    const double from = fromblack ? 0 : 1;
    t_atom av[8];
    // Two RGBA colours in a row: the one to replace, opaque black or white, then its replacement.
    const double v[8] = {from, from, from, 1, c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 8; ++i)
        atom_setfloat(av + i, v[i]);
    object_attr_setvalueof(box, message, 8, av);
}

void lessonwindow_automute(t_lessonwindow *x, long on)
{
    if (x->ownerview && zgetfn(x->ownerview, sym("audiomute")))
        object_method(x->ownerview, sym("audiomute"), reinterpret_cast<void *>(on));
}
