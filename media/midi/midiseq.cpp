// The MIDI sequencer box. Its sequence is a jmidifile, driven by messages;
// playback runs from a clock at a speed factor (1024 / n for "start n") or
// from external ticks (20.83 ms of sequence time per tick).

#include "media/midi/midiseq.h"
#include "media/midi/jmidifile.h"
#include "objects/objects_seams.h"

#include "kiv.h"
#include "kiv_binbuf.h"
#include "kiv_dialog.h"
#include "kiv_fileformat.h"
#include "kiv_locate.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Records incoming MIDI bytes into a sequence, plays that sequence back one byte at a time, and
// converts it to and from MIDI and text files. Recording stamps each byte with the elapsed time
// and passes it to the sequence object. Playback keeps an index and a position: seq_start sets
// them, then either the clock or seq_tick drives seq_clk, which sends one event and arranges the
// next. Starting, recording and appending first go through midiseq_stop, so the modes never
// overlap. Files are loaded into a fresh object that replaces the old one only on success. Two
// service functions offer the same file handling without a box.
struct _midiseq {
    t_object ob;
    void *intout, *bangout;
    long tickcount;
    double lasttick;
    long mode; // 0 internal, -1 external ticks
    t_clock *clock;
    double recordstart;
    // Set only at creation, from the box's argument. It serves as the suggested name in the save
    // and dump dialogs, and later reads don't change it.
    t_symbol *filename;
    char playing, recording, insysex, writemode;
    t_object *sequence; // a jmidifile
    // The next event to send. It stays on the last event when playback ends, and seq_start sets it
    // back to 0.
    long index;
    // Real milliseconds per millisecond of sequence time, so a larger value plays slower: "start
    // 2048" gives 0.5, and events 500 ms apart come out 250 ms apart.
    double speed;
    // Playback position in sequence milliseconds, before speed is applied.
    double position;
    // Added to the time of recorded bytes: 0 after "record", the last event's time after "append".
    double appendoffset;
    char append;
};

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const t_fourcc k_midi = KIV_FOURCC('M', 'i', 'd', 'i');
const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
const double k_tick_ms = 20.83333333;

t_kivclass *s_class = nullptr;

double now()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Arguments travel as pointers, so integers are cast to pointer size and doubles are passed by
// address. The address must stay valid only for the duration of the call, as with the locals used
// below.
t_atom_long send(t_object *o, const char *message, void *a = nullptr, void *b = nullptr, void *c = nullptr)
{
    return reinterpret_cast<t_atom_long>(object_method(o, sym(message), a, b, c));
}

long count(t_midiseq *x)
{
    return long(send(x->sequence, "getnumevents"));
}

// The object answers 0 on success, which becomes true here. The filled event can still have length
// 0, so callers test the length before they look at bytes[0].
bool event(t_midiseq *x, long i, t_midifile_event *e)
{
    return send(x->sequence, "getevent", reinterpret_cast<void *>(intptr_t(i)), e) == 0;
}

void addbyte_to(t_object *sequence, double time, uint8_t byte);

void addbyte(t_midiseq *x, double time, uint8_t byte)
{
    addbyte_to(x->sequence, time, byte);
}

// Events that begin with 255 are meta events, which exist only in files and are not sent. They
// still occupy an index and a time, so seq_clk steps through them like other events.
void out_bytes(t_midiseq *x, const t_midifile_event &e)
{
    if (e.length <= 0 || e.bytes[0] == 255)
        return;
    for (int64_t i = 0; i < e.length; i++)
        outlet_int(x->intout, e.bytes[i]);
}

// Sends the event at index and decides when to run again. Called by the clock and, with external
// ticks, directly by seq_tick. The playing test makes a late call harmless after a stop.
void seq_clk(t_midiseq *x)
{
    if (!x->playing)
        return;
    t_midifile_event e{};
    if (!event(x, x->index, &e) || x->position < e.time)
        return;
    out_bytes(x, e);
    t_midifile_event next{};
    if (!event(x, x->index + 1, &next)) {
        // The flag is cleared before the bang goes out, so a patch that answers the bang with
        // "start" gets a new run. Clearing it afterwards would cancel that run.
        x->playing = 0;
        outlet_bang(x->bangout);
        return;
    }
    x->index++;
    // On the internal clock the position jumps straight to the next event's time, so the position
    // test above passes when the clock fires. With external ticks only seq_tick moves the
    // position, and an event beyond it has to wait.
    if (x->mode == 0)
        x->position = next.time;
    else if (next.time > x->position)
        return; // more ticks first
    // With external ticks this spreads the events that fall within one tick: at speed 2, events 10
    // ms apart in the sequence go out 20 ms apart instead of together.
    clock_fdelay(x->clock, (next.time - e.time) * x->speed);
}

void addbyte_to(t_object *sequence, double time, uint8_t byte)
{
    t_midifile_byte b{time, byte};
    send(sequence, "addbyte", &b);
}

// The text format into the sequence; posts as the owner.
bool readtext(t_object *owner, t_object *sequence, const char *name, int16_t path)
{
    t_binbuf *b = binbuf_new();
    if (binbuf_read(b, name, path, 0) != 0) {
        object_error(owner, "%s: read failed", name);
        binbuf_free(b);
        return false;
    }
    // Cleared only once the file has been read, so a failed read leaves the sequence as it was.
    send(sequence, "clear");
    object_post(owner, "reading %s", name);
    long ti = 0, vi = 0;
    std::vector<t_atom_long> numbers;
    t_atom a;
    const bool ok = true;
    for (;;) {
        const long r = binbuf_getatom(b, &ti, &vi, &a);
        if (r != 0)
            break;
        if (atom_gettype(&a) == A_SEMI) {
            // The first number is the time in ms and the rest are bytes: "500 144 60 100;" adds
            // 144, 60 and 100, all at 500. A message with only a time adds nothing, and atoms that
            // are not numbers are skipped.
            for (size_t i = 1; i < numbers.size(); i++)
                addbyte_to(sequence, double(numbers[0]), uint8_t(numbers[i]));
            numbers.clear();
        } else if (atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT) {
            numbers.push_back(atom_getlong(&a));
        }
    }
    // The messages before a last one without its semicolon stay: the
    // sequence was cleared for them.
    if (!numbers.empty())
        object_error(owner, "bad MIDI file (truncated)");
    binbuf_free(b);
    return ok;
}

// A name written with its folder becomes the folder's id and the file's own
// name: the file need not exist yet, its folder must.
void split_full_path(std::string &name, int16_t &path)
{
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return;
    // A slash at position 0 means the root folder, where substr(0, 0) would give an empty name.
    // "/music/a.mid" splits into the folder "/music" and the name "a.mid".
    const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    int16_t id = 0;
    char leaf[MAX_PATH_CHARS];
    if (path_frompathname(folder.c_str(), &id, leaf) != 0)
        return;
    // A folder's path name gives its own id with no leaf left over.
    if (leaf[0] && path_getpath(id, leaf, &id) != 0)
        return;
    // Both values change only here, after the folder has resolved. On an earlier return the caller
    // keeps its full name and default path.
    path = id;
    name = name.substr(slash + 1);
}

// The match is exact for the four spellings listed: "a.txt" and "a.TXT" count as text, "a.Txt"
// does not.
bool is_text_name(const std::string &n)
{
    for (const char *ext : {".txt", ".text", ".TXT", ".TEXT"}) {
        const size_t l = std::strlen(ext);
        if (n.size() >= l && n.compare(n.size() - l, l, ext) == 0)
            return true;
    }
    return false;
}

void writetext(t_midiseq *x, const char *name, int16_t path)
{
    object_post(&x->ob, "writing: %s", name);
    t_binbuf *b = binbuf_new();
    const long n = count(x);
    for (long i = 0; i < n; i++) {
        t_midifile_event e{};
        if (!event(x, i, &e) || e.length <= 0 || e.bytes[0] == 255)
            continue;
        // One message per event: the insert ends it with its semicolon.
        std::vector<t_atom> atoms(size_t(e.length + 1));
        // Times are cut to whole milliseconds, so an event at 12.9 is written as 12. Fractions do
        // not survive a round trip through the text format.
        atom_setlong(&atoms[0], t_atom_long(e.time));
        for (int64_t k = 0; k < e.length; k++)
            atom_setlong(&atoms[size_t(k + 1)], e.bytes[k]);
        binbuf_insert(b, nullptr, long(atoms.size()), atoms.data());
    }
    binbuf_write(b, name, path, 0);
    binbuf_free(b);
}

t_object *load_at(t_object *owner, const char *file, int16_t path, t_fourcc type);

void seq_doread(t_midiseq *x, t_symbol *s, long, t_atom *)
{
    if (!s || !s->name[0]) {
        char name[MAX_PATH_CHARS] = "";
        short path = 0;
        t_fourcc type = 0;
        t_fourcc types[] = {k_midi, k_text};
        if (open_dialog(name, &path, &type, types, 2) != 0)
            return; // cancelled
        // Only an explicit text type is taken at its word. Otherwise the suffix decides, so a .txt
        // file the dialog reports as another type is still read as text.
        if (type != k_text)
            type = is_text_name(name) ? k_text : k_midi;
        if (t_object *fresh = load_at(&x->ob, name, path, type)) {
            // The old sequence is freed only after the new one has loaded, so a file that can't be
            // read leaves the box with its previous contents.
            object_free(x->sequence);
            x->sequence = fresh;
        }
        return;
    }
    if (midiseq_locate(x, s))
        object_error(&x->ob, "could not locate %s", s->name);
}

// An empty name opens the save dialog; any other name is split into folder and file. The first
// remaining argument is the multi-track flag, which has no effect on text output.
void seq_dowrite(t_midiseq *x, t_symbol *s, long argc, t_atom *argv)
{
    std::string name = s ? s->name : "";
    const long multi = argc > 0 && argv && atom_getlong(argv) != 0;
    int16_t path = path_getdefault();
    bool text = false;
    if (name.empty()) {
        char chosen[MAX_PATH_CHARS];
        std::snprintf(chosen, sizeof chosen, "%s", x->filename ? x->filename->name : "Untitled.mid");
        short folder = 0;
        t_fourcc type = k_midi;
        t_fourcc types[] = {k_midi, k_text};
        saveas_autoextension(1);
        saveas_setselectedtype(k_midi);
        if (saveasdialog_extended(chosen, &folder, &type, types, 2) != 0)
            return; // cancelled
        name = chosen;
        path = folder;
        text = type == k_text || is_text_name(name);
    } else {
        split_full_path(name, path);
        text = is_text_name(name);
    }
    if (text) {
        writetext(x, name.c_str(), path);
        return;
    }
    // The comparison looks at everything from the last dot: "song" becomes "song.mid" and "take.2"
    // becomes "take.2.mid", while "song.mid" is kept.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".mid") != 0)
        name += ".mid";
    if (send(x->sequence, "write", const_cast<char *>(name.c_str()), reinterpret_cast<void *>(intptr_t(path)),
             reinterpret_cast<void *>(intptr_t(multi))) != 0)
        object_error(&x->ob, "%s: can't create", name.c_str());
}

// The bytes of a chosen MIDI file as decimal numbers, eight to a line, in a
// text editor window titled with the file's name (the windows layer's
// editor, found by its class name: without it nothing is shown).
void seq_dodump(t_midiseq *x, t_symbol *, long, t_atom *)
{
    // The bytes come from the file picked in the dialog, not from the sequence in memory, so
    // recorded or edited events show up only after they have been written.
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", x->filename ? x->filename->name : "");
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[] = {k_midi};
    if (open_dialog(name, &path, &type, types, 1) != 0)
        return; // cancelled
    t_filehandle fh = nullptr;
    t_atom_long size = 0;
    std::vector<char> bytes;
    bool ok = path_opensysfile(name, path, &fh, PATH_READ_PERM) == 0;
    if (ok) {
        ok = sysfile_geteof(fh, &size) == 0;
        bytes.resize(size_t(size));
        t_atom_long got = size;
        // An empty file counts as success without a read. A read that returns fewer bytes than the
        // file's size counts as a failure.
        ok = ok && (size == 0 || sysfile_read(fh, &got, bytes.data()) == 0) && got == size;
        sysfile_close(fh);
    }
    if (!ok) {
        object_error(&x->ob, "%s: can't open", name);
        return;
    }
    std::string text;
    // A byte takes at most three digits and one separator, so four characters per byte is enough
    // and the string never has to grow.
    text.reserve(bytes.size() * 4);
    for (size_t i = 0; i < bytes.size(); i++) {
        text += std::to_string(int(uint8_t(bytes[i])));
        text += (i % 8 == 7 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    t_object *editor = static_cast<t_object *>(object_new(sym("nobox"), sym("jed"), nullptr));
    if (!editor)
        return;
    object_method(editor, sym("settext"), const_cast<char *>(text.c_str()), sym("utf-8"));
    object_attr_setsym(editor, sym("title"), sym(name));
    object_method(editor, sym("openwindow"));
}

void seq_dump(t_midiseq *x)
{
    defer(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(seq_dodump)), nullptr, 0, nullptr);
}

// Ends a system exclusive message that was started with 240 but not closed, by supplying the
// missing 247. It relies on the recording flag, so it must run before that flag is cleared.
void close_sysex(t_midiseq *x)
{
    if (!x->insysex)
        return;
    object_post(&x->ob, "incomplete sysex");
    x->insysex = 0;
    if (x->recording)
        addbyte(x, now() - x->recordstart + x->appendoffset, 247);
    else
        outlet_int(x->intout, 247);
}

// The sign of the argument picks the mode: positive sets the speed on the internal clock, negative
// waits for ticks, and zero or no argument plays at speed 1. An empty sequence leaves the box
// stopped, with no bang.
void seq_start(t_midiseq *x, t_symbol *, long argc, t_atom *argv)
{
    const double n = argc > 0 && argv ? atom_getfloat(argv) : 0;
    midiseq_stop(x);
    x->mode = n < 0 ? -1 : 0;
    x->speed = n > 0 ? 1024.0 / n : 1.0;
    t_midifile_event first{};
    if (count(x) == 0 || !event(x, 0, &first))
        return;
    x->playing = 1;
    x->index = 0;
    // Starting at the first event's time means external ticks don't wait out the initial delay.
    // The internal clock does, through the delay set below.
    x->position = first.time;
    x->tickcount = 0;
    if (x->mode == 0)
        clock_fdelay(x->clock, first.time * x->speed);
}

void seq_bang(t_midiseq *x)
{
    t_atom a;
    atom_setlong(&a, 1024);
    seq_start(x, nullptr, 1, &a);
}

void seq_float(t_midiseq *x, double f)
{
    midiseq_int(x, t_atom_long(f));
}

void seq_tick(t_midiseq *x)
{
    const double t = now();
    const double interval = t - x->lasttick;
    // Updated even when nothing is playing, so the interval is measured from the latest tick and
    // not from one before the last start.
    x->lasttick = t;
    if (!x->playing || x->mode != -1)
        return;
    if (x->tickcount++ == 0)
        return; // the first tick after a start only counts
    // The measured gap between ticks gives the speed: ticks 41.67 ms apart give about 2, half the
    // normal tempo. The clamp keeps the result between about 0.096 and 60, so a very short or long
    // gap can't produce an extreme delay.
    x->speed = std::clamp(interval, 2.0, 1249.9999998) / k_tick_ms;
    x->position += k_tick_ms;
    seq_clk(x);
}

void seq_record(t_midiseq *x)
{
    // Stopping comes before the clear because it may still add a closing 247 to the sequence,
    // which the clear then removes with the rest.
    midiseq_stop(x);
    send(x->sequence, "clear");
    x->recording = 1;
    x->playing = 0;
    x->recordstart = now();
    x->insysex = 0;
    x->appendoffset = 0;
}

void seq_append(t_midiseq *x)
{
    midiseq_stop(x);
    t_midifile_event last{};
    const long n = count(x);
    // New bytes continue from the last event: if that lies at 4000 ms, a byte arriving 250 ms
    // after "append" is stored at 4250. An empty sequence starts from 0.
    x->appendoffset = n > 0 && event(x, n - 1, &last) ? last.time : 0;
    x->recording = 1;
    x->recordstart = now();
    x->append = 1;
}

void seq_clear(t_midiseq *x)
{
    send(x->sequence, "clear");
}

void seq_read(t_midiseq *x, t_symbol *s)
{
    defer(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(seq_doread)), s, 0, nullptr);
}

void seq_write(t_midiseq *x, t_symbol *s, long argc, t_atom *argv)
{
    // "write song.mid 1" passes the name and leaves 1 as the only remaining argument. Without a
    // leading symbol the name is empty, which leads seq_dowrite to the save dialog.
    t_symbol *name = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : sym("");
    defer(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(seq_dowrite)), name,
          argc > 1 ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr);
    (void)s;
}

void seq_hook(t_midiseq *x, double factor)
{
    send(x->sequence, "scaleevents", &factor);
    // The position is scaled along with the events so that tick playback keeps its place: with
    // factor 2, position 1000 before an event at 1200 becomes 2000 before 2400.
    x->position *= factor;
}

void seq_delay(t_midiseq *x, double ms)
{
    if (count(x) == 0)
        object_warn(&x->ob, "empty");
    else if (ms < 0)
        object_warn(&x->ob, "cannot set delay before time 0");
    else
        send(x->sequence, "setinitialdelay", &ms);
}

// Shifts the events by a relative amount, which may be negative, whereas seq_delay sets the start
// time itself and refuses values below 0.
void seq_addeventdelay(t_midiseq *x, double ms)
{
    if (count(x) == 0) {
        object_warn(&x->ob, "empty");
        return;
    }
    if (ms == 0)
        return;
    if (send(x->sequence, "delayevents", &ms) != 0)
        object_warn(&x->ob, "first event delayed before time 0");
}

void seq_print(t_midiseq *x)
{
    const long n = count(x);
    object_post(&x->ob, "midiseq:");
    if (n == 0) {
        object_post(&x->ob, "no sequence");
        return;
    }
    // True while a system exclusive message has started without its 247. A later event that begins
    // with 247 is then shown as its continuation and not as an error.
    bool open = false;
    for (long i = 0; i < n && i < 16; i++) {
        t_midifile_event e{};
        if (!event(x, i, &e))
            break;
        const long t = long(e.time);
        if (e.length <= 0) {
            object_post(&x->ob, "(%ld)-> empty", t);
            continue;
        }
        const uint8_t first = e.bytes[0];
        if (first == 255) {
            object_post(&x->ob, "(%ld) -> meta event", t);
        } else if (first == 240 || (first == 247 && open)) {
            if (first == 240)
                object_post(&x->ob, "(%ld) -> sysex start", t);
            std::string bytes;
            for (int64_t k = 0; k < e.length && k < 16; k++)
                bytes += std::to_string(e.bytes[k]) + " ";
            bool end = false;
            for (int64_t k = 0; k < e.length; k++)
                end = end || e.bytes[k] == 247;
            // Only the first 16 bytes are listed, but the end is searched for in the whole event:
            // a 20-byte message ending in 247 prints 16 numbers, then "... 247".
            if (e.length > 16) {
                bytes += "... ";
                if (end)
                    bytes += "247";
            }
            open = !end;
            object_post(&x->ob, " -> %s", bytes.c_str());
        } else if (first == 247) {
            object_post(&x->ob, "(%ld) -> erroneous sysex end marker", t);
        } else if (e.length == 3) {
            object_post(&x->ob, "(%ld) %d %d %d", t, e.bytes[0], e.bytes[1], e.bytes[2]);
        } else if (e.length == 2) {
            object_post(&x->ob, "(%ld) %d %d", t, e.bytes[0], e.bytes[1]);
        } else {
            object_post(&x->ob, "(%ld) -> unknown event %02x", t, first);
        }
    }
    if (n > 16)
        object_post(&x->ob, "...");
}

void seq_assist(t_midiseq *, void *, long m, long a, char *s)
{
    if (m == 1)
        std::snprintf(s, 256, "%s", " MIDI Data In, Many Other Messages");
    else
        std::snprintf(s, 256, "%s", a == 0 ? " MIDI Data Out When Playing" : " bang When Sequence Done");
}

void *seq_new(t_symbol *s)
{
    auto *x = static_cast<t_midiseq *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Outlets are created from right to left, so the byte outlet made second is the left one,
    // matching index 0 in seq_assist.
    x->bangout = bangout(&x->ob);
    x->intout = intout(&x->ob);
    x->tickcount = 0;
    x->lasttick = 0;
    x->mode = 0;
    x->clock = clock_new(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(seq_clk)));
    x->recordstart = 0;
    x->filename = s && s->name[0] ? s : nullptr;
    x->playing = x->recording = x->insysex = x->writemode = 0;
    jmidifile_initclass();
    x->sequence = static_cast<t_object *>(object_new(sym("nobox"), sym("jmidifile")));
    x->index = 0;
    x->speed = 1;
    x->position = 0;
    x->appendoffset = 0;
    x->append = 0;
    // The empty sequence is already in place here, because midiseq_locate frees the current one
    // when it succeeds. If the file isn't found, the box keeps the empty sequence.
    if (x->filename && midiseq_locate(x, x->filename))
        object_error(&x->ob, "could not locate %s", x->filename->name);
    return x;
}

template <class F> method M(F f)
{
    // The detour through void (*)() lets handlers with different signatures share one type without
    // compiler warnings about mismatched function casts. The argument types listed at registration
    // must therefore agree with each handler.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

namespace
{

// A "Midi" or "TEXT" file found by name, read into a new jmidifile (or
// null); posts as the owner.
t_object *load_at(t_object *owner, const char *file, int16_t path, t_fourcc type);

// Returns null without a message when the name is empty or not found, so the caller reports that
// case. Errors in a file that was found are posted further down, in load_at or readtext.
t_object *load(t_object *owner, t_symbol *name)
{
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%s", name ? name->name : "");
    int16_t path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {k_midi, k_text};
    if (!file[0] || locatefile_extended(file, &path, &type, types, 2) != 0 ||
        (type != k_text && type != k_midi))
        return nullptr;
    return load_at(owner, file, path, type);
}

// A file of a known folder and type read into a new jmidifile (or null).
t_object *load_at(t_object *owner, const char *file, int16_t path, t_fourcc type)
{
    jmidifile_initclass();
    t_object *fresh = static_cast<t_object *>(object_new(sym("nobox"), sym("jmidifile")));
    if (!fresh)
        return nullptr;
    const bool ok = type == k_text ? readtext(owner, fresh, file, path)
                                   : send(fresh, "read", const_cast<char *>(file),
                                          reinterpret_cast<void *>(intptr_t(path))) == 0;
    if (!ok) {
        // readtext has already posted its own error, so only the MIDI case is reported here.
        if (type == k_midi)
            object_error(owner, "%s: can't open", file);
        object_free(fresh);
        return nullptr;
    }
    return fresh;
}

// The score follower's sequence files, through the same reading and
// writing.
long service_read(t_symbol *name, t_objects_seqevent **events, long *count)
{
    t_object *seq = load(nullptr, name);
    if (!seq)
        return -1;
    const long n = long(send(seq, "getnumevents"));
    // At least one element is allocated, so a sequence without events still yields a block and a
    // count of 0, distinct from an allocation failure. On success the block passes to the caller.
    auto *out =
        static_cast<t_objects_seqevent *>(sysmem_newptrclear(long(sizeof(t_objects_seqevent)) * (n ? n : 1)));
    long kept = 0;
    for (long i = 0; out && i < n; i++) {
        t_midifile_event e{};
        if (send(seq, "getevent", reinterpret_cast<void *>(intptr_t(i)), &e) != 0 || e.length <= 0 ||
            e.bytes[0] == 255)
            continue;
        t_objects_seqevent &o = out[kept++];
        o.time = e.time;
        // The result holds at most three bytes per event, so a longer system exclusive event keeps
        // just its first three. Copying them lets the result outlive the sequence freed below.
        o.count = static_cast<unsigned char>(std::min<int64_t>(e.length, 3));
        std::memcpy(o.bytes, e.bytes, o.count);
    }
    object_free(seq);
    if (!out)
        return -1;
    *events = out;
    *count = kept;
    return 0;
}

long service_write(t_symbol *name, const t_objects_seqevent *events, long count)
{
    if (!name || !name->name[0])
        return -1; // the save dialog belongs to the windows layer
    jmidifile_initclass();
    t_object *seq = static_cast<t_object *>(object_new(sym("nobox"), sym("jmidifile")));
    if (!seq)
        return -1;
    for (long i = 0; i < count; i++)
        for (int k = 0; k < events[i].count; k++)
            addbyte_to(seq, events[i].time, events[i].bytes[k]);
    int16_t path = path_getdefault();
    std::string file = name->name;
    split_full_path(file, path);
    // Written as a MIDI file under the exact name given: unlike seq_dowrite, no suffix is added
    // and a text name gets no special treatment. The null last argument leaves the multi-track
    // flag off.
    const long r = long(send(seq, "write", const_cast<char *>(file.c_str()),
                             reinterpret_cast<void *>(intptr_t(path)), nullptr));
    object_free(seq);
    return r;
}

const t_objects_sequence_services k_services = {service_read, service_write};

} // namespace

// Returns 0 on success and 1 on failure, in which case the current sequence stays untouched.
long midiseq_locate(t_midiseq *x, t_symbol *name)
{
    t_object *fresh = load(&x->ob, name);
    if (!fresh)
        return 1;
    object_free(x->sequence);
    x->sequence = fresh;
    return 0;
}

void midiseq_int(t_midiseq *x, t_atom_long byte)
{
    // 254 is MIDI active sensing, a keep-alive byte sent several times a second, which would
    // otherwise fill the recording.
    if (!x->recording || byte == 254)
        return;
    // Tracks whether a system exclusive message is open, so that close_sysex knows if a 247 is
    // owed. The 240 and 247 bytes themselves are recorded too.
    if (byte == 240)
        x->insysex = 1;
    else if (byte == 247 && x->insysex)
        x->insysex = 0;
    addbyte(x, now() - x->recordstart + x->appendoffset, uint8_t(byte));
}

void midiseq_stop(t_midiseq *x)
{
    // Must come first: with recording already cleared, the closing 247 would go to the outlet
    // instead of into the sequence.
    close_sysex(x);
    x->playing = 0;
    x->recording = 0;
    clock_unset(x->clock);
}

void midiseq_free(t_midiseq *x)
{
    if (x->sequence) {
        send(x->sequence, "clear");
        object_free(x->sequence);
    }
    if (x->clock)
        object_free(x->clock);
}

void midiseq_initclass(void)
{
    if (s_class)
        return;
    jmidifile_initclass();
    // The look-ups of "Midi" files find them by this suffix.
    t_fourcc type = 0;
    fileformat_type("sequence.mid", &type);
    // The suffix is registered only if a .mid name doesn't already resolve to this type, which
    // avoids a second entry.
    if (type != k_midi)
        fileformat_add(sym(".mid"), sym("Midi"), 0, sym("MIDI file"), nullptr);
    s_class = class_new("seq", M(seq_new), M(midiseq_free), sizeof(t_midiseq), nullptr, A_DEFSYM, 0);
    class_addmethod(s_class, M(midiseq_int), "int", A_LONG, 0);
    class_addmethod(s_class, M(seq_float), "float", A_FLOAT, 0);
    class_addmethod(s_class, M(seq_bang), "bang", 0);
    class_addmethod(s_class, M(seq_start), "start", A_GIMME, 0);
    class_addmethod(s_class, M(midiseq_stop), "stop", 0);
    class_addmethod(s_class, M(seq_tick), "tick", 0);
    class_addmethod(s_class, M(seq_record), "record", 0);
    class_addmethod(s_class, M(seq_append), "append", 0);
    class_addmethod(s_class, M(seq_clear), "clear", 0);
    class_addmethod(s_class, M(seq_read), "read", A_DEFSYM, 0);
    class_addmethod(s_class, M(seq_write), "write", A_GIMME, 0);
    class_addmethod(s_class, M(seq_hook), "hook", A_FLOAT, 0);
    class_addmethod(s_class, M(seq_delay), "delay", A_FLOAT, 0);
    class_addmethod(s_class, M(seq_addeventdelay), "addeventdelay", A_FLOAT, 0);
    class_addmethod(s_class, M(seq_print), "print", 0);
    class_addmethod(s_class, M(seq_dump), "dump", 0);
    class_addmethod(s_class, M(seq_assist), "assist", A_CANT, 0);
    class_register(sym("box"), s_class);
    // Hands over a pointer to the table, which has static storage and so stays valid for the life
    // of the program.
    objects_sequence_services_set(&k_services);
}
