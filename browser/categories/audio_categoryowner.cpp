// The audio category: the audio files of the file table, narrowed by
// duration (six tabs, or the panel's range slider) and by the built-in
// content switch. Every file's stored metadata (format, duration,
// channels) is read once from the base scan; a clicked row plays through a
// small hidden preview patcher (file player, audio output, position probe,
// end detector) whose position moves the clicked row's play circle.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_jcolor.h"
#include "kiv_locate.h"
#include "kiv_preferences.h"
#include "kiv_sndfile.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/patcher_seams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// The sound-file layer reads headers, and the frame's play circle
// (patcherseam_playcircle_*) shows the progress; a program without them
// plays nothing and shows no circle.
extern "C" long sndfile_info(const char *name, short path, t_fourcc type, t_sndfileinfo *info)
    __attribute__((weak));

namespace
{

// audio_notify, audio_resume and progress_tick compare these symbols by pointer, so equal text
// must give the same symbol.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Starting values for each new owner. audio_notify writes the user's latest choice back here, so
// the next owner opens with it. The low and high values are slider positions from 0 to 127, not
// durations.
char s_factory = 1;
t_atom_long s_low = 25, s_high = 75;

// Builds, on the first call, the rising scale of durations in milliseconds that the slider and its
// labels share. The entries must add up to exactly 129: 36 sample counts, 80 from the stepped
// runs, 12 single values and the closing one.
const double *durationMap()
{
    static double map[129];
    static bool made = false;
    if (made)
        return map;
    made = true;
    const int samples[36] = {0,   10,  20,  30,   40,   60,   60,   70,   80,   90,   100,  200,
                             300, 400, 500, 600,  700,  800,  900,  1000, 1200, 1400, 1600, 1800,
                             2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 8000};
    int i = 0;
    // Sample counts become milliseconds at 44.1 samples each, so the 441-sample mark would be 10
    // ms and the last entry here, 8000, is about 181.4 ms, just under the 200 where the runs
    // begin.
    for (int s : samples)
        map[i++] = s / 44.1;
    const struct {
        double from, to, step;
    } runs[] = {{200, 600, 25}, {650, 1500, 50}, {1600, 3000, 100}, {3250, 6000, 250}, {6500, 10000, 500},
                {11000, 20000, 1000}};
    // Both ends of a run are included: 200 to 600 by 25 gives 17 entries, at indexes 36 to 52.
    for (const auto &r : runs)
        for (double v = r.from; v <= r.to + 1e-9; v += r.step)
            map[i++] = v;
    for (double v : {25000., 30000., 35000., 40000., 50000., 60000., 70000., 80000., 90000., 300000., 600000.,
                     1200000.})
        map[i++] = v;
    // Index 128 lies past the slider's own range and stands for a duration no file reaches. mapAt
    // clamps larger indexes to it.
    map[128] = 4503599627370496.0;
    return map;
}

double mapAt(long index)
{
    return durationMap()[std::clamp(index, 0L, 128L)];
}

// The head has to stay first, because the same pointer is used both as the object and as this
// struct. object_alloc runs no constructors, so the map and the switch are held by pointer and
// made in audio_new.
struct t_audioowner {
    t_ownerhead head;
    // Only the patcher is freed by the owner; the other four are objects inside it. They stay null
    // until makePreviewPatcher runs, and some stay null after it when there is no outside audio
    // engine.
    t_object *patcher, *player, *output, *position_box, *end;
    // The file loaded in the player, or the empty symbol when none is.
    t_symbol *current;
    double position, length;
    // The play circle of the row that is playing; null before the first play and after
    // audio_close, which turns progress_tick into a no-op.
    void *component;
    // Owned dictionaries keyed by file name, filled by audio_baseresult. audio_filter shows only
    // files that have an entry here.
    std::map<t_symbol *, t_dictionary *> *metadata;
    t_qelem *progress;
    // While switching is set, an end report is taken to come from the file just replaced, not from
    // the current one.
    char finalized, switching, includefactory;
    t_atom_long low, high;
    t_object *browser;
    t_object *slider;
    t_ownerswitch *factoryswitch;
    t_object *labels[5];
};

t_kivclass *s_class = nullptr, *s_bbbang = nullptr;

// Runs from the queue element that audio_notify sets, so several position reports may end in one
// redraw.
void progress_tick(t_audioowner *x)
{
    if (!x->component)
        return;
    // A tick while the new file plays means the change of file is over, so the next end report
    // counts as the current file's own.
    x->switching = 0;
    // An unknown length of 0 shows as no progress instead of dividing by zero. The reset below
    // comes last, so a finished file leaves the circle at rest.
    patcherseam_playcircle_setprogress(x->component, x->length > 0 ? x->position / x->length : 0);
    if (x->current == sym(""))
        patcherseam_playcircle_reset(x->component);
}

t_object *audio_new()
{
    auto *x = static_cast<t_audioowner *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, "Audio", "audio files", "kind:audio factory:true", "audiofile", 22, 0, 1);
    x->patcher = x->player = x->output = x->position_box = x->end = nullptr;
    x->current = sym("");
    x->position = x->length = 0;
    x->component = nullptr;
    x->metadata = new std::map<t_symbol *, t_dictionary *>;
    x->progress = qelem_new(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(progress_tick)));
    x->finalized = x->switching = 0;
    x->includefactory = s_factory;
    x->low = s_low;
    x->high = s_high;
    x->browser = nullptr;
    x->slider = nullptr;
    x->factoryswitch = new t_ownerswitch;
    std::fill(std::begin(x->labels), std::end(x->labels), nullptr);
    return &x->head.ob;
}

void audio_free(t_audioowner *x)
{
    // The queue element goes first, so no progress_tick can run on an owner that is partly taken
    // down.
    qelem_free(x->progress);
    categoryowner_closeswitch(&x->head.ob, *x->factoryswitch);
    delete x->factoryswitch;
    for (auto &[name, d] : *x->metadata)
        object_free(d);
    delete x->metadata;
    if (x->patcher)
        object_free(x->patcher);
}

// Only the first pass of an owner that is not yet finalized gets a query; otherwise the null left
// in sql means there is nothing to scan.
void audio_basequery(t_audioowner *x, long pass, char **sql)
{
    *sql = nullptr;
    if (pass == 0 && !x->finalized)
        *sql = const_cast<char *>(
            "SELECT _filename, _path, _meta FROM _things WHERE _status = '' AND _kind IS 'audiofile'");
}

// The columns follow the SELECT in audio_basequery: 0 is the file name, 2 the stored metadata. A
// row with no metadata, or with metadata that does not deserialize, gets no entry and so never
// appears in the results.
void audio_baseresult(t_audioowner *x, long, long, long fields, char **record)
{
    if (fields < 3 || !record || !record[0] || !record[2])
        return;
    t_dictionary *d = dictionary_new();
    if (dictionary_deserializeblob(d, long(std::strlen(record[2])), record[2]) != 0) {
        object_free(d);
        return;
    }
    // The slot is a reference into the map, so a file name met twice frees its older dictionary
    // and keeps the newer one.
    t_dictionary *&slot = (*x->metadata)[sym(record[0])];
    if (slot)
        object_free(slot);
    slot = d;
}

void audio_finalize(t_audioowner *x)
{
    x->finalized = 1;
}

void audio_filtertab(t_audioowner *, t_dictionary **out)
{
    // Limits are in milliseconds. A maximum of 0 means no upper limit, and both at 0 means no
    // duration filter, as audio_filter reads them.
    static const struct {
        const char *label;
        double min, max;
    } tabs[] = {{"All", 0, 0},         {"Impulses", 0, 1000}, {"Hits", 1000, 2000},
                {"Samples", 2000, 3000}, {"Loops", 3000, 5000}, {"Recordings", 5000, 0}};
    t_dictionary *d = dictionary_new();
    t_atom av[6];
    int i = 0;
    for (const auto &t : tabs)
        atom_setobj(av + i++, dictionary_sprintf("@label %s @minduration %.2f @maxduration %.2f", t.label, t.min,
                                                 t.max));
    dictionary_appendatoms(d, sym("tabs"), 6, av);
    dictionary_appendlong(d, sym("defaultvalue"), 0);
    *out = d;
}

// The slider runs against the map: its high value sets the minimum and its low value the maximum.
// The starting 25 and 75 give mapAt(52) and mapAt(102), which is 600 to 8500 ms.
void audio_ouc_dictionary(t_audioowner *x, long, long, t_dictionary **extra)
{
    *extra = dictionary_sprintf("@minduration %.2f @maxduration %.2f", mapAt(127 - x->high), mapAt(127 - x->low));
}

// audio_query hands out a pointer to this buffer, so the text lasts only until the next query,
// whichever owner asks for it.
char s_sql[CATEGORYOWNER_CONDITION_BUFFER * 3];

void audio_query(t_audioowner *x, t_symbol *text, t_dictionary *, char **sql)
{
    char search[CATEGORYOWNER_CONDITION_BUFFER], factory[CATEGORYOWNER_CONDITION_BUFFER];
    categoryowner_setfiltercondition(search, "_filename", text, 0);
    categoryowner_setfactorycontentcondition(factory, x->includefactory);
    // A statement that would not fit gives a null query, so SQL cut off in the middle is never
    // handed on.
    const int n = std::snprintf(
        s_sql, sizeof s_sql,
        "SELECT _filename, _name FROM _things WHERE _status = '' AND _kind IS 'audiofile' %s %s ORDER BY _name",
        search, factory);
    *sql = n > 0 && n < int(sizeof s_sql) ? s_sql : nullptr;
}

// The fallback covers a null dictionary, a missing key and a value that is not a number, so
// callers may pass metadata they have not checked.
double number(t_dictionary *d, const char *key, double fallback)
{
    t_atom a;
    if (!d || dictionary_getatom(d, sym(key), &a) != 0)
        return fallback;
    return atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT ? atom_getfloat(&a) : fallback;
}

void audio_filter(t_audioowner *x, long, long fields, char **record, t_dictionary *extra, char **displayname,
                  char *skip, t_dictionary **metadata, t_symbol **kind)
{
    *skip = 1;
    // The row starts out as skipped, so each early return below rejects it. The columns are those
    // of audio_query: file name, then display name.
    if (fields < 2 || !record || !record[0])
        return;
    const double min = number(extra, "minduration", 0), max = number(extra, "maxduration", 0);
    auto it = x->metadata->find(sym(record[0]));
    if (it == x->metadata->end())
        return;
    if (min != 0 || max != 0) {
        const double duration = number(it->second, "duration", 0);
        // The range takes in its minimum but not its maximum: a file of exactly 2000 ms belongs to
        // Samples, not to Hits. A file with no stored duration counts as 0 ms.
        if (!(duration >= min && (max == 0 || duration < max)))
            return;
    }
    *skip = 0;
    // The row takes what it is given.
    *metadata = dictionary_clone(it->second);
    *displayname = record[1] ? record[1] : record[0];
    *kind = sym("audiofile");
}

// Keeps the details text alive after audio_makedetails returns. The caller gets a pointer into it
// with mustfree at 0, and the next call overwrites it.
std::string s_details;

void audio_makedetails(t_audioowner *, t_dictionary *result, char **text, char *mustfree)
{
    *mustfree = 0;
    t_symbol *file = nullptr;
    t_object *meta = nullptr;
    dictionary_getsym(result, sym("filename"), &file);
    dictionary_getdictionary(result, sym("metadata"), &meta);
    auto *m = reinterpret_cast<t_dictionary *>(meta);
    t_symbol *format = nullptr;
    if (!m || dictionary_getsym(m, sym("format"), &format) != 0 || !format)
        format = sym("Unknown");
    char buf[512];
    s_details = std::string("Name: ") + (file ? file->name : "") + "<br/><br/>";
    std::snprintf(buf, sizeof buf, "Format: %s<br/>", format->name);
    s_details += buf;
    // The stored duration is in milliseconds, so 2500 shows as 2.5 seconds.
    std::snprintf(buf, sizeof buf, "Length: %.1f seconds<br/>", number(m, "duration", 0) / 1000);
    s_details += buf;
    const long channels = long(number(m, "channels", 0));
    if (channels == 1)
        s_details += "Mono";
    else if (channels == 2)
        s_details += "Stereo";
    else {
        std::snprintf(buf, sizeof buf, "%ld Channels", channels);
        s_details += buf;
    }
    *text = const_cast<char *>(s_details.c_str());
}

// Boxes are what the patcher lays out and connects; messages and attachments go to the object
// inside the box.
t_object *object_of(t_object *box)
{
    return box ? jbox_get_object(box) : nullptr;
}

void makePreviewPatcher(t_audioowner *x)
{
    x->patcher = jpatcher_newfromdictionary(dictionary_sprintf("@defrect 0 0 100 100 @title preview @isolateaudio 1"));
    if (!x->patcher)
        return;
    // Without the outside audio engine, the program's own player: it reports
    // its position itself, so there is no probe and no number box.
    const bool engine = class_findbyname(sym("box"), sym("sfplay~")) != nullptr;
    t_object *player = newobject_sprintf(x->patcher, engine ? "@kivclass newobj @patching_rect 0 0 100 15 @text "
                                                              "\"sfplay~ 2 120000 1\""
                                                            : "@kivclass newobj @patching_rect 0 0 100 15 @text "
                                                              "previewplayer~");
    t_object *output =
        engine ? newobject_sprintf(x->patcher, "@kivclass newobj @patching_rect 0 20 100 15 @text dac~") : nullptr;
    t_object *probe = engine ? newobject_sprintf(x->patcher,
                                                 "@kivclass newobj @patching_rect 0 40 100 15 @text \"snapshot~ 200\"")
                             : nullptr;
    // Without the engine the player stands in as the source of positions, so audio_notify can
    // treat both set-ups alike.
    t_object *number = engine ? newobject_sprintf(x->patcher, "@kivclass flonum @patching_rect 0 60 100 15") : player;
    t_object *end = newobject_sprintf(x->patcher, "@kivclass newobj @patching_rect 0 80 100 15 @text bbbang");
    const struct {
        t_object *from;
        long outlet;
        t_object *to;
        long inlet;
    } cords[] = {{player, 0, output, 0}, {player, 1, output, 1}, {player, 2, probe, 0}, {probe, 0, number, 0},
                 {player, 3, end, 0}};
    // Cords with a missing end are skipped. Without the engine only the one from the player's
    // outlet 3 to the end detector is left.
    for (const auto &c : cords) {
        if (!c.from || !c.to)
            continue;
        t_atom av[4];
        atom_setobj(av, c.from);
        atom_setlong(av + 1, c.outlet);
        atom_setobj(av + 2, c.to);
        atom_setlong(av + 3, c.inlet);
        t_atom rv;
        object_method_typed(x->patcher, sym("connect"), 4, av, &rv);
    }
    x->player = object_of(player);
    x->output = object_of(output);
    x->position_box = object_of(number);
    x->end = object_of(end);
    // Attaching brings the position changes and the end report to audio_notify, which tells them
    // apart by sender.
    if (x->position_box)
        object_attach_byptr_register(&x->head.ob, x->position_box, sym("box"));
    if (x->end)
        object_attach_byptr_register(&x->head.ob, x->end, sym("box"));
    x->current = sym("");
    x->position = 0;
}

// The preview patcher is made at the first request and shared by all rows, while each call makes a
// new play circle.
void audio_createpreviewcomponent(t_audioowner *x, t_object *, void **component)
{
    if (!x->patcher)
        makePreviewPatcher(x);
    *component = patcherseam_playcircle_new(&x->head.ob);
}

// Messages to a missing object, or to one without such a method, are dropped. This lets pause and
// close run before any preview exists, and with no audio output object.
void send(t_object *o, const char *msg, long argc = 0, t_atom *argv = nullptr)
{
    if (!o || !zgetfn(o, sym(msg)))
        return;
    t_atom rv;
    object_method_typed(o, sym(msg), argc, argv, &rv);
}

void sendInt(t_object *o, long v)
{
    t_atom a;
    atom_setlong(&a, v);
    send(o, "int", 1, &a);
}

void readLength(t_audioowner *x, t_symbol *file)
{
    // The lookup gets a writable copy, since the symbol's own text is shared and must not change.
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", file->name);
    int16_t path = 0;
    t_fourcc type = 0;
    t_sndfileinfo info{};
    // sndfile_info is a weak symbol, null in a program without the sound-file layer, so it has to
    // be tested before the call.
    if (!sndfile_info || locatefile_extended(name, &path, &type, nullptr, 0) != 0 ||
        sndfile_info(name, path, 0, &info) != 0)
        return;
    // The length is worked out at the running audio rate, with 44100 when none is reported: 96000
    // frames at 48000 give 2000 ms.
    double sr = 44100;
    if (t_object *dsp = sym("dsp")->thing; dsp && zgetfn(dsp, sym("getsr")))
        if (const long r = long(reinterpret_cast<intptr_t>(object_method(dsp, sym("getsr")))); r > 0)
            sr = double(r);
    x->length = double(info.frames) * 1000.0 / sr;
}

void audio_resume(t_audioowner *x, t_symbol *file, void *component)
{
    x->switching = 0;
    if (!file)
        return;
    // Clicking the loaded file again starts it from the top if no position has been reported yet,
    // and otherwise carries on from the pause.
    if (file == x->current) {
        if (x->position == 0)
            sendInt(x->player, 1);
        else
            send(x->player, "resume");
        return;
    }
    sendInt(x->output, 1);
    // Opening another file can make the old one report its end. The flag, set before the open,
    // keeps that report from clearing the new current file.
    if (x->current != sym(""))
        x->switching = 1;
    x->current = file;
    t_atom a;
    atom_setsym(&a, file);
    send(x->player, "open", 1, &a);
    sendInt(x->player, 1);
    x->position = 0;
    readLength(x, file);
    // The row that was playing gets its circle reset before the new one takes its place.
    if (x->component && x->component != component)
        patcherseam_playcircle_reset(x->component);
    x->component = component;
}

void audio_pause(t_audioowner *x)
{
    send(x->player, "pause");
}

void audio_notify(t_audioowner *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    // The end detector is known by its sender alone, before the message is looked at. A real end
    // clears the current file, so the tick queued here resets the circle.
    if (sender && sender == x->end) {
        if (!x->switching)
            x->current = sym("");
        x->switching = 0;
        qelem_set(x->progress);
        return;
    }
    if (msg != sym("modified") || !sender)
        return;
    // Negative when the sender is not the built-in content switch.
    const long fromSwitch = categoryowner_switchvalue(*x->factoryswitch, sender);
    long ac = 0;
    t_atom *av = nullptr;
    // The atoms handed back belong to this function, so each way out from here has to free them.
    if (object_getvalueof(sender, &ac, &av) != 0 || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    if (sender == x->position_box) {
        const double p = atom_getfloat(av);
        // Repeated reports of the same position, as from a paused player, queue no redraw.
        if (p != x->position) {
            x->position = p;
            qelem_set(x->progress);
        }
    } else if (x->slider && sender == object_of(x->slider) && ac >= 2) {
        // The new range is also kept for later owners. audio_ouc_dictionary reads it when the
        // browser builds its query again.
        x->low = s_low = atom_getlong(av);
        x->high = s_high = atom_getlong(av + 1);
        if (x->browser)
            object_method(x->browser, sym("initquery"));
    } else if (fromSwitch >= 0) {
        // The switch changes the SQL condition in audio_query, not the duration range.
        x->includefactory = s_factory = atom_getlong(av) != 0;
        if (x->browser)
            object_method(x->browser, sym("sendquery"));
    }
    sysmem_freeptr(av);
}

// The bounds follow the runs in durationMap: indexes up to 35 are sample counts, and index 59 is
// 950 ms, the last below a second. Index 15 reads "600 samples", 39 "275 ms", 87 "3.5 seconds" and
// 111 "16 seconds".
std::string label(long i)
{
    char buf[64];
    const double v = mapAt(i);
    if (i <= 35)
        std::snprintf(buf, sizeof buf, "%d samples", int(v * 44.1 + 1e-6));
    else if (i <= 59)
        std::snprintf(buf, sizeof buf, "%d ms", int(v));
    else if (v / 1000 > 5)
        std::snprintf(buf, sizeof buf, "%d seconds", int(v / 1000));
    else
        std::snprintf(buf, sizeof buf, "%.1f seconds", v / 1000);
    return buf;
}

void audio_filtertab_layout(t_audioowner *x, t_object *browser, t_object *panel, t_object *, t_rect *r)
{
    x->browser = browser;
    if (!r)
        return;
    // The controls are made once; a later layout only moves the slider.
    if (x->slider) {
        t_rect place = {r->x, r->y, 30, r->height};
        jbox_set_patching_rect(x->slider, &place);
        return;
    }
    if (!panel)
        return;
    x->slider = newobject_sprintf(panel,
                                  "@kivclass rslider @patching_rect %.2f %.2f %.2f %.2f @bgcolor 0 0 0 0 @fgcolor "
                                  "0.596 0.62 0.33 1.",
                                  r->x, r->y, 30.0, r->height);
    if (x->slider) {
        jcolor_linkcolor(object_of(x->slider), sym("toolbar_enabled_off"), sym("bordercolor"));
        // The stored range is set before the slider is attached, so this first setting does not
        // come back through audio_notify as a user's change.
        t_atom av[2];
        atom_setlong(av, x->low);
        atom_setlong(av + 1, x->high);
        send(object_of(x->slider), "set", 2, av);
        object_attach_byptr(&x->head.ob, object_of(x->slider));
    }
    // Map indexes counted from the top of the panel, so short durations stand at the top. The
    // slider value beside a mark is 127 minus the mark: 15 goes with 112.
    const long marks[5] = {15, 39, 63, 87, 111};
    for (int k = 0; k < 5; k++) {
        const std::string text = label(marks[k]);
        // Each label is 20 high and is raised by 10 to centre it on its mark. In a panel 254 high,
        // mark 63 lies 126 down and its label starts at 116.
        x->labels[k] = newobject_sprintf(
            panel, "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @text \"%s\" @fontsize 11 @fontface %s",
            r->x + 32, double(marks[k]) / 127 * r->height + r->y - 10, r->width - 32, 20.0, text.c_str(),
            systemfontname());
        if (x->labels[k])
            jcolor_linkcolor(object_of(x->labels[k]), sym("patcherbrowser_results_textcolor"), sym("textcolor"));
    }
}

void audio_option_layout(t_audioowner *x, t_object *browser, t_object *panel, t_object *, t_rect *r)
{
    x->browser = browser;
    if (r)
        categoryowner_layoutswitch(&x->head.ob, *x->factoryswitch, panel, r->x + 3, r->y + 4, r->x + 22, 20,
                                   "Include Built-in Content", x->includefactory);
}

// The preview patcher is kept for the next opening, while clearing the current file makes the next
// click open its file afresh.
void audio_close(t_audioowner *x)
{
    send(x->player, "pause");
    sendInt(x->output, 0);
    if (x->slider) {
        // Detached before it is freed, so the owner holds no attachment to an object that is gone.
        if (object_of(x->slider))
            object_detach_byptr(&x->head.ob, object_of(x->slider));
        object_free(x->slider);
        x->slider = nullptr;
    }
    categoryowner_closeswitch(&x->head.ob, *x->factoryswitch);
    x->component = nullptr;
    x->position = 0;
    x->current = sym("");
}

// Casts by way of a plain function pointer. The signature is lost, so each function must match the
// arguments its message is sent with.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// ---------------------------------------------------------------- bbbang

void *bbbang_new(t_symbol *, long, t_atom *)
{
    return object_alloc(s_bbbang);
}

// Turns a bang from the player's end outlet into a notification, which reaches the owner attached
// in makePreviewPatcher.
void bbbang_bang(t_object *x)
{
    object_notify(x, sym("bbbang"), nullptr);
}

} // namespace

// The null checks let this run more than once without making either class again.
void audio_categoryowner_initclass(void)
{
    if (!s_class) {
        s_class = categoryowner_class_new("audio_categoryowner", sizeof(t_audioowner), M(audio_free),
                                          {
                                              {M(audio_basequery), "basequery"},
                                              {M(audio_baseresult), "baseresult"},
                                              {M(audio_finalize), "finalize"},
                                              {M(audio_filtertab), "filtertab"},
                                              {M(audio_ouc_dictionary), "ouc_dictionary"},
                                              {M(audio_query), "query"},
                                              {M(audio_filter), "filter"},
                                              {M(audio_makedetails), "makedetails"},
                                              {M(audio_createpreviewcomponent), "createpreviewcomponent"},
                                              {M(audio_resume), "resume"},
                                              {M(audio_pause), "pause"},
                                              {M(audio_notify), "notify"},
                                              {M(audio_filtertab_layout), "filtertab_layout"},
                                              {M(audio_option_layout), "option_layout"},
                                              {M(audio_close), "close"},
                                          },
                                          OWNER_NO_DETAILSHEIGHT);
        preferences_defineoption("audiobrowser_factorycontent", "Audio Browser Built-in Content", "interface",
                                 &s_factory, nullptr, 0);
    }
    // A bbbang class that is already registered is left in place and used instead.
    if (!s_bbbang && !class_findbyname(sym("box"), sym("bbbang"))) {
        s_bbbang = class_new("bbbang", M(bbbang_new), nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
        class_addmethod(s_bbbang, M(bbbang_bang), "bang", 0);
        class_register(sym("box"), s_bbbang);
    }
    categoryowner_register(sym("browser_audio"), [](t_symbol *, t_symbol *) { return audio_new(); });
}

// Gives the format, duration and channels that audio_filter and audio_makedetails look up. The
// result is null when the file cannot be read or its sample rate is not positive, since the
// duration divides by that rate. Otherwise the new dictionary is the caller's.
t_dictionary *audio_categoryowner_filemetadata(const char *name, short path)
{
    t_sndfileinfo info{};
    if (!sndfile_info || !name || sndfile_info(name, path, 0, &info) != 0 || info.sr <= 0)
        return nullptr;
    // The type code is unpacked from its highest byte down, and the spaces that pad it at the end
    // are cut: "WAV " becomes "WAV".
    char type[5] = {char(info.filetype >> 24), char(info.filetype >> 16), char(info.filetype >> 8),
                    char(info.filetype), 0};
    for (int i = 3; i >= 0 && type[i] == ' '; i--)
        type[i] = 0;
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("format"), sym(type));
    // This length uses the file's own rate, unlike readLength: 88200 frames at 44100 give 2000 ms.
    dictionary_appendfloat(d, sym("duration"), double(info.frames) * 1000.0 / info.sr);
    dictionary_appendlong(d, sym("channels"), info.nchans);
    return d;
}
