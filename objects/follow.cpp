// follow: a score follower. It holds a sequence of MIDI events that it can
// record, play and dump like a sequencer, and while following it matches each
// incoming pitch against the notes ahead, moving to the note matched and
// reporting the numbers of the notes passed. Sequence files are read and
// written by the sequencer's file layer (objects_seams.h); until it exists
// no file reads.
#include "objects/objects.h"
#include "objects/objects_seams.h"

#include <algorithm>
#include <vector>

namespace objects
{
namespace
{

// Keeps one time-ordered list of MIDI events and works on it in two ways, as a sequencer and as a
// score follower. The sequencer side records incoming pitches and plays events back from a clock
// that is set again for each next event. The follower side keeps an index on the next expected
// note-on and a counter of notes, both advanced by follow_fwd. An incoming pitch goes to the
// recorder if recording is on, otherwise to follow_match if following is on. Played, dumped and
// stepped events pass through a small byte parser that turns them into pitches at the right
// outlet.
t_kivclass *s_follow_class;

// Size of both the stored table of missed notes and the ring that a search fills, so one can be
// copied over the other.
constexpr int kMissed = 16;

struct t_missed {
    // Score time of the missed note, not the time at which it was passed.
    double time;
    t_atom_long pitch; // 0: a free entry
};

enum { PARSE_RESET, PARSE_PITCH, PARSE_VELOCITY };

struct t_follow {
    t_object ob;
    // The sequence and the sequencer's state.
    std::vector<t_objects_seqevent> *score;
    char recording;
    char playing;
    double recordstart; // scheduler time of the score's time 0 while recording
    double playstart;   // scheduler time of the score's time 0 while playing
    double speed;       // 1 plays at the recorded pace
    // Next event to play; separate from index, which belongs to the follower.
    long playindex;
    t_clock *clock;
    // The follower.
    char following;
    // Position of the expected note in score: -1 before any following, events(x) once the end is
    // passed, otherwise a note-on.
    long index;
    double curtime;
    // Number of notes stepped over so far. It starts at -1, so the first follow_fwd brings it to
    // 0.
    t_atom_long counter;
    // Score time of the last matched note, the reference for dropping old misses.
    double lastmatch;
    double steptime;
    // How many unmatched notes a search may pass before the time limit is set.
    int16_t lookahead;
    // Milliseconds of score time, used both to limit a search and to expire missed notes.
    int16_t window;
    char octave;
    t_missed missed[kMissed];
    int parsestate;
    t_atom_long parsepitch;
    void *numberout, *pitchout;
};

double now(t_follow *)
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

long events(const t_follow *x)
{
    return long(x->score->size());
}

// Masking the low four bits accepts every MIDI channel, so 0x93 counts as well as 0x90. Velocity 0
// is excluded because MIDI uses it as a note-off.
bool is_noteon(const t_objects_seqevent &e)
{
    return e.count == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0;
}

// ---------------------------------------------------------------- the byte stream

void follow_in1(t_follow *x, t_atom_long b)
{
    // Any status byte restarts the parser, and only a note-on status makes the following data
    // count. The upper bound rejects values such as 0x190, whose masked bits would also equal
    // 0x90.
    if (b >= 0x80) {
        x->parsestate = (b & 0xF0) == 0x90 && b < 0xA0 ? PARSE_PITCH : PARSE_RESET;
    } else if (x->parsestate == PARSE_PITCH) {
        x->parsepitch = b;
        x->parsestate = PARSE_VELOCITY;
    } else if (x->parsestate == PARSE_VELOCITY) {
        // Returns to waiting for a pitch rather than a status byte, so further pitch and velocity
        // pairs work under MIDI running status.
        x->parsestate = PARSE_PITCH;
        outlet_int(x->pitchout, x->parsepitch & 127);
    }
}

void send_event(t_follow *x, const t_objects_seqevent &e)
{
    for (int i = 0; i < e.count && i < 3; ++i)
        follow_in1(x, e.bytes[i]);
}

// ---------------------------------------------------------------- the sequencer

void follow_stop(t_follow *x)
{
    x->recording = 0;
    x->playing = 0;
    clock_unset(x->clock);
}

// Sends everything already due, then sets the clock for the next event or ends playback. At speed
// 2 an event at 1000 ms falls due 500 ms after playstart.
void play_due(t_follow *x)
{
    // A tick that arrives after playback was stopped does nothing and does not set the clock
    // again.
    if (!x->playing)
        return;
    const double elapsed = (now(x) - x->playstart) * x->speed;
    while (x->playindex < events(x) && (*x->score)[size_t(x->playindex)].time <= elapsed)
        send_event(x, (*x->score)[size_t(x->playindex++)]);
    if (x->playindex >= events(x)) {
        x->playing = 0;
        return;
    }
    const double due = (*x->score)[size_t(x->playindex)].time / x->speed + x->playstart;
    // Measures the time again, since sending events may have taken a while; a due time already
    // past becomes an immediate tick.
    clock_fdelay(x->clock, std::max(0.0, due - now(x)));
}

void follow_tick(t_follow *x)
{
    play_due(x);
}

// Any earlier recording or playback ends first. The delay moves playstart into the future, and it
// is not scaled by speed, unlike the event times.
void play_from_start(t_follow *x, double speed, double delay)
{
    follow_stop(x);
    if (x->score->empty())
        return;
    x->playing = 1;
    x->speed = speed > 0 ? speed : 1.0;
    x->playindex = 0;
    x->playstart = now(x) + std::max(0.0, delay);
    clock_fdelay(x->clock, std::max(0.0, delay) + (*x->score)[0].time / x->speed);
}

// "start" n: n is the tempo with 1024 as the recorded pace.
void follow_start(t_follow *x, t_atom_long n)
{
    // 2048 gives double speed and 512 half speed; zero or a negative number gives the recorded
    // pace.
    play_from_start(x, n > 0 ? double(n) / 1024.0 : 1.0, 0);
}

void follow_bang(t_follow *x)
{
    play_from_start(x, 1.0, 0);
}

void follow_delay(t_follow *x, t_atom_long ms)
{
    play_from_start(x, 1.0, double(ms));
}

void follow_record(t_follow *x)
{
    follow_stop(x);
    x->score->clear();
    x->recording = 1;
    x->recordstart = now(x);
}

// Recording goes on after the last event, as if it had never stopped.
void follow_append(t_follow *x)
{
    follow_stop(x);
    x->recording = 1;
    // Puts time 0 far enough back that the clock continues from the last event. If that is at 3000
    // ms, a note played 200 ms from now is stored at 3200.
    x->recordstart = now(x) - (x->score->empty() ? 0.0 : x->score->back().time);
}

// Sends the whole score at once, without timing. Since the bytes go through the parser, only note
// pitches come out.
void follow_dump(t_follow *x)
{
    for (const t_objects_seqevent &e : *x->score)
        send_event(x, e);
}

void follow_print(t_follow *x)
{
    for (const t_objects_seqevent &e : *x->score) {
        if (e.count == 3)
            object_post(&x->ob, "%g: %d %d %d", e.time, e.bytes[0], e.bytes[1], e.bytes[2]);
        else if (e.count == 2)
            object_post(&x->ob, "%g: %d %d", e.time, e.bytes[0], e.bytes[1]);
        else
            object_post(&x->ob, "%g: %d", e.time, e.bytes[0]);
    }
}

bool read_score(t_follow *x, t_symbol *name)
{
    t_objects_seqevent *block = nullptr;
    long count = 0;
    // Checked before any state changes, so a failed read leaves the current score, playback and
    // following as they were.
    if (objects_sequence_read(name, &block, &count) != 0) {
        object_error(&x->ob, "couldn't read %s", name->name);
        return false;
    }
    // Playback and following hold positions in the old score, so both end before it is replaced.
    follow_stop(x);
    x->following = 0;
    x->score->assign(block, block + std::max(0L, count));
    // Matching walks the score in time order.
    std::stable_sort(
        x->score->begin(), x->score->end(),
        [](const t_objects_seqevent &a, const t_objects_seqevent &b) { return a.time < b.time; });
    if (block)
        sysmem_freeptr(block);
    return true;
}

void follow_read(t_follow *x, t_symbol *name)
{
    read_score(x, name ? name : gensym(""));
}

void follow_write(t_follow *x, t_symbol *name)
{
    if (!name)
        name = gensym("");
    if (objects_sequence_write(name, x->score->data(), events(x)) != 0)
        object_error(&x->ob, "couldn't write %s", name->name);
}

// ---------------------------------------------------------------- following

void clear_missed(t_follow *x)
{
    for (t_missed &m : x->missed)
        m = {0, 0};
}

// Moves to the next note-on, skipping other events, and counts one step. Stepping from the last
// note leaves index at events(x); a further call only posts a message and does not change the
// counter.
void follow_fwd(t_follow *x)
{
    if (x->index >= events(x)) {
        object_post(&x->ob, "still end of score %ld", x->index);
        return;
    }
    ++x->counter;
    do
        ++x->index;
    while (x->index < events(x) && !is_noteon((*x->score)[size_t(x->index)]));
    if (x->index < events(x))
        x->curtime = (*x->score)[size_t(x->index)].time;
}

// With the octave option 60 matches 48 and 72, but not 84.
bool same_pitch(const t_follow *x, t_atom_long a, t_atom_long b)
{
    return a == b || (x->octave && (a == b + 12 || a == b - 12));
}

// Tests the pitch against recently missed notes, then searches forward from the expected note. On
// a match it goes one note beyond it and reports each number passed: with notes 60, 62, 64 and the
// counter at 0, playing 62 sends 1 and 2 and remembers 60 as missed. Without a match the position
// is restored.
void follow_match(t_follow *x, t_atom_long p)
{
    for (t_missed &m : x->missed) {
        if (!m.pitch)
            continue;
        // With a window of 150 and the last match at 1000, misses at 850 or earlier are forgotten.
        if (m.time <= x->lastmatch - x->window) {
            m.pitch = 0;
        } else if (same_pitch(x, p, m.pitch)) {
            // A late note that the follower had already passed.
            m.pitch = 0;
            return;
        }
    }
    // The search moves the real position through follow_fwd, so these copies are needed to undo it
    // when nothing matches.
    const long savedindex = x->index;
    const t_atom_long savedcounter = x->counter;
    const double savedtime = x->curtime;
    t_missed found[kMissed] = {};
    int nfound = 0, misses = 0;
    bool limited = false;
    double limit = 0;
    while (x->index >= 0 && x->index < events(x)) {
        const t_objects_seqevent &e = (*x->score)[size_t(x->index)];
        if (limited && e.time > limit)
            break;
        if (!is_noteon(e))
            object_bug(&x->ob, "follow_check");
        if (same_pitch(x, p, e.bytes[1])) {
            x->lastmatch = e.time;
            t_missed table[kMissed] = {};
            int n = 0;
            // This search's misses, oldest first, then what the old table still holds.
            const int first = nfound > kMissed ? nfound % kMissed : 0;
            for (int i = 0; i < std::min(nfound, kMissed); ++i)
                table[n++] = found[(first + i) % kMissed];
            for (const t_missed &m : x->missed)
                if (m.pitch && n < kMissed)
                    table[n++] = m;
            std::copy(table, table + kMissed, x->missed);
            follow_fwd(x);
            x->steptime = now(x);
            for (t_atom_long k = savedcounter + 1; k <= x->counter; ++k)
                outlet_int(x->numberout, k);
            return;
        }
        ++misses;
        // With a lookahead of 2, the third miss sets the limit. If that note is at 1000 and the
        // window is 150, later notes are still tried up to and including 1150.
        if (misses > x->lookahead && !limited) {
            limited = true;
            limit = double(trunc_to_long(e.time + x->window));
        }
        found[nfound % kMissed] = {e.time, e.bytes[1]};
        ++nfound;
        follow_fwd(x);
    }
    x->index = savedindex;
    x->counter = savedcounter;
    x->curtime = savedtime;
}

void follow_int(t_follow *x, t_atom_long p)
{
    // Recording takes precedence over following. Each pitch is stored as a note-on with a fixed
    // velocity of 60, so is_noteon accepts it when the recording is followed later.
    if (x->recording) {
        t_objects_seqevent e = {now(x) - x->recordstart, {0x90, static_cast<unsigned char>(p & 127), 60}, 3};
        x->score->push_back(e);
    } else if (x->following) {
        follow_match(x, p);
    }
}

void follow_follow(t_follow *x, t_atom_long n)
{
    x->playing = 0;
    clock_unset(x->clock);
    clear_missed(x);
    x->following = 1;
    // Starting at -1 lets the first follow_fwd find the first note-on even when that is event 0.
    // With n at 2, two more steps leave the counter at 2.
    x->index = -1;
    x->counter = -1;
    follow_fwd(x);
    x->steptime = now(x);
    for (t_atom_long i = 0; i < n; ++i)
        follow_fwd(x);
    outlet_int(x->numberout, x->counter);
}

// Steps by hand: sends the expected note's pitch, moves on and reports the counter. At the end of
// the score the unchanged counter is still reported.
void follow_next(t_follow *x)
{
    clear_missed(x);
    if (!x->following) {
        object_error(&x->ob, "next: need to turn on follow");
        return;
    }
    if (x->index < 0 || x->index >= events(x)) {
        object_post(&x->ob, "end of score");
    } else {
        send_event(x, (*x->score)[size_t(x->index)]);
        follow_fwd(x);
    }
    x->steptime = now(x);
    outlet_int(x->numberout, x->counter);
}

void follow_assist(t_follow *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, " MIDI Pitch Input, Many Other Messages");
    else if (m == ASSIST_OUTLET && a == 0)
        assist_printf(s, " Number of Note In Score");
    else if (m == ASSIST_OUTLET && a == 1)
        assist_printf(s, " MIDI Pitch Output");
}

void *follow_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_follow *>(object_alloc(s_follow_class));
    if (!x)
        return nullptr;
    // Made with new because the box's memory comes from object_alloc, which runs no C++
    // constructors; follow_free deletes it. The score and clock must exist before the arguments
    // are read, since read_score uses both.
    x->score = new std::vector<t_objects_seqevent>();
    x->clock = clock_new(x, fn(follow_tick));
    x->lookahead = 2;
    x->window = 150;
    x->index = -1;
    x->counter = -1;
    x->speed = 1.0;
    x->pitchout = outlet_new(x, "int");
    x->numberout = outlet_new(x, "int");
    long i = 0;
    if (!argv)
        argc = 0;
    // The option is recognised only in first place; i then shifts the file name, lookahead and
    // window along by one.
    if (i < argc && argv[i].type == A_SYM && argv[i].value.w_sym == gensym("-o")) {
        x->octave = 1;
        ++i;
    }
    if (i < argc) {
        if (argv[i].type == A_SYM)
            read_score(x, argv[i].value.w_sym);
        else
            object_error(&x->ob, "bad filename");
        ++i;
    }
    if (i < argc) {
        // Clamped before the cast because the field has 16 bits; 40000 becomes 32767 instead of
        // wrapping to a negative number.
        if (argv[i].type == A_LONG)
            x->lookahead = int16_t(std::clamp<t_atom_long>(argv[i].value.w_long, 0, INT16_MAX));
        else
            object_error(&x->ob, "third arg needs an integer");
        ++i;
    }
    if (i < argc) {
        if (argv[i].type == A_LONG)
            x->window = int16_t(std::clamp<t_atom_long>(argv[i].value.w_long, INT16_MIN, INT16_MAX));
        else
            object_error(&x->ob, "fourth arg needs an integer");
    }
    return x;
}

void follow_free(t_follow *x)
{
    // The clock goes first, so that no tick can reach play_due once the score is deleted.
    if (x->clock)
        object_free(x->clock);
    delete x->score;
}

} // namespace

void follow_initclass()
{
    t_kivclass *c =
        class_new("follow", fn(follow_new), fn(follow_free), long(sizeof(t_follow)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(follow_int), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(follow_follow), "follow", A_DEFLONG, 0);
    class_addmethod(c, fn(follow_next), "next", 0);
    class_addmethod(c, fn(follow_start), "start", A_DEFLONG, 0);
    class_addmethod(c, fn(follow_delay), "delay", A_DEFLONG, 0);
    class_addmethod(c, fn(follow_stop), "stop", 0);
    class_addmethod(c, fn(follow_record), "record", 0);
    class_addmethod(c, fn(follow_append), "append", 0);
    class_addmethod(c, fn(follow_bang), "bang", 0);
    class_addmethod(c, fn(follow_read), "read", A_DEFSYM, 0);
    class_addmethod(c, fn(follow_write), "write", A_DEFSYM, 0);
    class_addmethod(c, fn(follow_dump), "dump", 0);
    class_addmethod(c, fn(follow_print), "print", 0);
    class_addmethod(c, fn(follow_in1), "in1", A_CANT, 0);
    class_addmethod(c, fn(follow_assist), "assist", A_CANT, 0);
    s_follow_class = register_box(c);
}

} // namespace objects
