// The symbol table: one record per distinct text, for the life of the process.
// The pre-made symbols sit in a fixed array; those made at run time are cut
// from chunks that are never freed, so a symbol's address never changes. One
// open-addressed table finds both: each slot holds the record's number, with
// a mark byte of the text's hash beside it, so that a probe reads records
// only where marks agree; growing reads the hashes kept beside the records,
// in record order. Lookups take no lock; only making a record is serialised, and a slot is published only
// once its record is written, so a reader racing with a writer sees either an empty slot or the complete
// record.
#include "kernel/object/symbols.h"

#include "kernel/object/atom_text.h"

#include "kiv_commonsyms.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/mman.h>

namespace
{

constexpr std::size_t k_slots_initial = 32768; // slots of a new table (a power of two)
constexpr std::size_t k_chunk_shift = 14;
constexpr std::size_t k_chunk_records = std::size_t(1) << k_chunk_shift;
// Record numbers fit a slot's 32 bits (stored plus one, zero being an empty
// slot).
constexpr std::size_t k_max_chunks = (std::size_t(1) << (32 - k_chunk_shift)) - 1;
constexpr std::size_t k_text_block = 262144;
constexpr std::size_t k_hash_chars = 16;
constexpr std::size_t k_context_remainder = 32765; // room behind the three digits
constexpr std::size_t k_dollsym_text = 1024;

static_assert(k_symbols_static_count <= k_chunk_records, "the pre-made symbols fill at most chunk 0");

// The table doubles when it is three quarters full, so that probes stay short
// however many names there are. Each slot has a mark byte, kept apart so that
// a probe for a new name, the commonest miss, reads an array an eighth the
// size of the slots, where even a long run of filled slots is a cache line or
// two. A table once published is never freed: a lookup may still be probing
// one that has been replaced.
struct _symtable {
    std::size_t mask; // slot count - 1
    // The table this one replaced: a lock-free reader may still probe it, so
    // it is kept, and stays reachable, for the life of the process.
    _symtable *retired;
    std::uint8_t *marks;    // 0 for an empty slot, else mark_of(hash)
    std::uint32_t slots[1]; // record number + 1
};

// The pre-made symbols, in their fixed order; the empty symbol comes last.
// clang-format off
t_symbol s_static[k_symbols_static_count] = {
    {"kiv", nullptr}, {"new", nullptr}, {"#N", nullptr}, {"#P", nullptr}, {"#T", nullptr}, {"#K", nullptr},
    {"#L", nullptr}, {"#X", nullptr}, {"#B", nullptr}, {"#C", nullptr}, {"#I", nullptr}, {"#BP", nullptr},
    {"patcher", nullptr}, {"vpatcher", nullptr}, {"vnewobj", nullptr}, {"vnewex", nullptr}, {"vmessage", nullptr}, {"vcomment", nullptr},
    {"vbutton", nullptr}, {"vtoggle", nullptr}, {"vslider", nullptr}, {"vnumber", nullptr}, {"vflonum", nullptr}, {"vinlet", nullptr},
    {"voutlet", nullptr}, {"button", nullptr}, {"toggle", nullptr}, {"message", nullptr}, {"slider", nullptr}, {"preset", nullptr},
    {"_preset", nullptr}, {"vpreset", nullptr}, {"recall", nullptr}, {"assign", nullptr}, {"picture", nullptr}, {"vpicture", nullptr},
    {"bpatcher", nullptr}, {"replace", nullptr}, {"newobj", nullptr}, {"newex", nullptr}, {"comment", nullptr}, {"number", nullptr},
    {"flonum", nullptr}, {"inlet", nullptr}, {"outlet", nullptr}, {"int", nullptr}, {"float", nullptr}, {"+", nullptr},
    {"-", nullptr}, {"*", nullptr}, {"/", nullptr}, {"random", nullptr}, {"bangbang", nullptr}, {"delay", nullptr},
    {"gate", nullptr}, {"metro", nullptr}, {"switch", nullptr}, {"line", nullptr}, {"timer", nullptr}, {"seq", nullptr},
    {"table", nullptr}, {"sel", nullptr}, {"select", nullptr}, {"selected", nullptr}, {">", nullptr}, {">=", nullptr},
    {"<", nullptr}, {"<=", nullptr}, {"==", nullptr}, {"!=", nullptr}, {"&", nullptr}, {"|", nullptr},
    {"&&", nullptr}, {"||", nullptr}, {"%", nullptr}, {"<<", nullptr}, {">>", nullptr}, {"pipe", nullptr},
    {"makenote", nullptr}, {"stripnote", nullptr}, {"pgmin", nullptr}, {"pgmout", nullptr}, {"touchin", nullptr}, {"touchout", nullptr},
    {"bendin", nullptr}, {"bendout", nullptr}, {"ctlin", nullptr}, {"ctlout", nullptr}, {"polyin", nullptr}, {"polyout", nullptr},
    {"notein", nullptr}, {"noteout", nullptr}, {"midiin", nullptr}, {"midiout", nullptr}, {"tcin", nullptr}, {"sysexin", nullptr},
    {"pack", nullptr}, {"unpack", nullptr}, {"swap", nullptr}, {"fswap", nullptr}, {"change", nullptr}, {"midiparse", nullptr},
    {"midiformat", nullptr}, {"key", nullptr}, {"keyup", nullptr}, {"send", nullptr}, {"put", nullptr}, {"s", nullptr},
    {"receive", nullptr}, {"r", nullptr}, {"value", nullptr}, {"v", nullptr}, {"through", nullptr}, {"vtable", nullptr},
    {"follow", nullptr}, {"del", nullptr}, {"tabwind", nullptr}, {"sustain", nullptr}, {"expr", nullptr}, {"bag", nullptr},
    {"trigger", nullptr}, {"t", nullptr}, {"i", nullptr}, {"p", nullptr}, {"rtin", nullptr}, {"INT", nullptr},
    {"FLOAT", nullptr}, {"lib", nullptr}, {"if", nullptr}, {"multi", nullptr}, {"then", nullptr}, {"else", nullptr},
    {"out2", nullptr}, {"counter", nullptr}, {"Counter", nullptr}, {"grab", nullptr}, {"pcontrol", nullptr}, {"thispatcher", nullptr},
    {"bogus", nullptr}, {"proxy", nullptr}, {"port", nullptr}, {"sprite", nullptr}, {"sxformat", nullptr}, {"bog", nullptr},
    {"setclock", nullptr}, {"_clox", nullptr}, {"comlet", nullptr}, {"bang", nullptr}, {"symbol", nullptr}, {"list", nullptr},
    {"anything", nullptr}, {"hook", nullptr}, {"fasten", nullptr}, {"connect", nullptr}, {"checkin", nullptr}, {"clear", nullptr},
    {"clr", nullptr}, {"clearall", nullptr}, {"print", nullptr}, {"qelem", nullptr}, {"color", nullptr}, {"colorchanged", nullptr},
    {"wcolor", nullptr}, {"install", nullptr}, {"set", nullptr}, {"locate", nullptr}, {"goto", nullptr}, {"start", nullptr},
    {"stop", nullptr}, {"record", nullptr}, {"save", nullptr}, {"tick", nullptr}, {"append", nullptr}, {"prepend", nullptr},
    {"restore", nullptr}, {"psave", nullptr}, {"front", nullptr}, {"window", nullptr}, {"frontcoll", nullptr}, {"setport", nullptr},
    {"dblclick", nullptr}, {"end", nullptr}, {"prestore", nullptr}, {"store", nullptr}, {"read", nullptr}, {"write", nullptr},
    {"writeas", nullptr}, {"eval", nullptr}, {"flush", nullptr}, {"inv", nullptr}, {"res", nullptr}, {"quantile", nullptr},
    {"writeold", nullptr}, {"debug", nullptr}, {"border", nullptr}, {"next", nullptr}, {"prev", nullptr}, {"size", nullptr},
    {"range", nullptr}, {"imbed", nullptr}, {"embed", nullptr}, {"undo", nullptr}, {"undoitem", nullptr}, {"zero", nullptr},
    {"const", nullptr}, {"pop", nullptr}, {"length", nullptr}, {"getbits", nullptr}, {"setbits", nullptr}, {"get", nullptr},
    {"getwho", nullptr}, {"load", nullptr}, {"normal", nullptr}, {"shroud", nullptr}, {"checksum", nullptr}, {"ext", nullptr},
    {"reset", nullptr}, {"reduce", nullptr}, {"loadbang", nullptr}, {"active", nullptr}, {"commit", nullptr}, {"telnet", nullptr},
    {"offscreen", nullptr}, {"mode", nullptr}, {"nth", nullptr}, {"refer", nullptr}, {"up", nullptr}, {"down", nullptr},
    {"updown", nullptr}, {"min", nullptr}, {"cancel", nullptr}, {"channel", nullptr}, {"and", nullptr}, {"jump", nullptr},
    {"free", nullptr}, {"remote", nullptr}, {"retype", nullptr}, {"preempt", nullptr}, {"help", nullptr}, {"assist", nullptr},
    {"click", nullptr}, {"mouseup", nullptr}, {"update", nullptr}, {"paste", nullptr}, {"dup", nullptr}, {"wsize", nullptr},
    {"oksize", nullptr}, {"idle", nullptr}, {"close", nullptr}, {"wclose", nullptr}, {"pclose", nullptr}, {"activate", nullptr},
    {"dialog", nullptr}, {"scroll", nullptr}, {"invis", nullptr}, {"vis", nullptr}, {"boxvis", nullptr}, {"offset", nullptr},
    {"chkmenu", nullptr}, {"saveto", nullptr}, {"savecoll", nullptr}, {"filename", nullptr}, {"font", nullptr}, {"bfont", nullptr},
    {"bsize", nullptr}, {"btext", nullptr}, {"bclick", nullptr}, {"pupdate", nullptr}, {"eachdo", nullptr}, {"edit", nullptr},
    {"fixwidth", nullptr}, {"lineup", nullptr}, {"hide", nullptr}, {"show", nullptr}, {"lock", nullptr}, {"rock", nullptr},
    {"dock", nullptr}, {"setdiv", nullptr}, {"open", nullptr}, {"folder", nullptr}, {"include", nullptr}, {"hidden", nullptr},
    {"flags", nullptr}, {"info", nullptr}, {"enable", nullptr}, {"setrock", nullptr}, {"names", nullptr}, {"selectall", nullptr},
    {"edclose", nullptr}, {"edeval", nullptr}, {"edsave", nullptr}, {"text", nullptr}, {"user", nullptr}, {"enter", nullptr},
    {"closebang", nullptr}, {"find", nullptr}, {"repo", nullptr}, {"controller", nullptr}, {"okclose", nullptr}, {"otclick", nullptr},
    {"clean", nullptr}, {"dispose", nullptr}, {"textport", nullptr}, {"hit", nullptr}, {"unset", nullptr}, {"zoom", nullptr},
    {"frame", nullptr}, {"exec", nullptr}, {"pwrite", nullptr}, {"search", nullptr}, {"mute", nullptr}, {"unmute", nullptr},
    {"menubar", nullptr}, {"overdrive", nullptr}, {"resume", nullptr}, {"fixwind", nullptr}, {"menutitle", nullptr}, {"item", nullptr},
    {"checkitem", nullptr}, {"markitem", nullptr}, {"enableitem", nullptr}, {"apple", nullptr}, {"saveas", nullptr}, {"file", nullptr},
    {"pname", nullptr}, {"newitem", nullptr}, {"closeitem", nullptr}, {"#Palette", nullptr}, {"subscribe", nullptr}, {"egetfn", nullptr},
    {"linkThing", nullptr}, {"timeline", nullptr}, {"timelineTrack", nullptr}, {"event", nullptr}, {"marker", nullptr}, {"messenger", nullptr},
    {"eventStart", nullptr}, {"eventEnd", nullptr}, {"inumber", nullptr}, {"fnumber", nullptr}, {"#TR", nullptr}, {"#TL", nullptr},
    {"#TA", nullptr}, {"timein", nullptr}, {"timeout", nullptr}, {"ignoreclick", nullptr}, {"respondtoclick", nullptr}, {"noclick", nullptr},
    {"notitle", nullptr}, {"title", nullptr}, {"in1", nullptr}, {"in2", nullptr}, {"in3", nullptr}, {"in4", nullptr},
    {"in5", nullptr}, {"in6", nullptr}, {"in7", nullptr}, {"in8", nullptr}, {"in9", nullptr}, {"ft1", nullptr},
    {"ft2", nullptr}, {"ft3", nullptr}, {"ft4", nullptr}, {"ft5", nullptr}, {"ft6", nullptr}, {"ft7", nullptr},
    {"ft8", nullptr}, {"ft9", nullptr}, {"sm1", nullptr}, {"sm2", nullptr}, {"sm3", nullptr}, {"sm4", nullptr},
    {"sm5", nullptr}, {"sm6", nullptr}, {"sm7", nullptr}, {"sm8", nullptr}, {"sm9", nullptr}, {"zombie", nullptr},
    {"binop1", nullptr}, {"binop2", nullptr}, {"shift", nullptr}, {"logic", nullptr}, {"v2", nullptr}, {"v3", nullptr},
    {"iaccum", nullptr}, {"faccum", nullptr}, {"abs", nullptr}, {"cut", nullptr}, {"copy", nullptr}, {"accum", nullptr},
    {"dump", nullptr}, {"obj", nullptr}, {"matrix", nullptr}, {"poly", nullptr}, {"messfilt", nullptr}, {"strip", nullptr},
    {"route", nullptr}, {"defer", nullptr}, {"schedule", nullptr}, {"modem", nullptr}, {"printer", nullptr}, {"clock", nullptr},
    {"patchoutlet", nullptr}, {"post", nullptr}, {"graphic", nullptr}, {"link", nullptr}, {"unlink", nullptr}, {"blkcopy", nullptr},
    {"myfiles", nullptr}, {"finder", nullptr}, {"patchline", nullptr}, {"fix", nullptr}, {"fixfix", nullptr}, {"dll", nullptr},
    {"binbuf", nullptr}, {"patchinlet", nullptr}, {"toolfile", nullptr}, {"linknote", nullptr}, {"bfront", nullptr}, {"back", nullptr},
    {"quit", nullptr}, {"userconnect", nullptr}, {"signal", nullptr}, {"drawline", nullptr}, {"opened", nullptr}, {"bidle", nullptr},
    {"thisobject", nullptr}, {"mult", nullptr}, {"subpatcher", nullptr}, {"error", nullptr}, {"disconnect", nullptr}, {"move", nullptr},
    {"script", nullptr}, {"delete", nullptr}, {"showbg", nullptr}, {"showfg", nullptr}, {"includebg", nullptr}, {"excludebg", nullptr},
    {"lockbg", nullptr}, {"background", nullptr}, {"contextmenu", nullptr}, {"lcolor", nullptr}, {"origin", nullptr}, {"setorigin", nullptr},
    {"restoreorigin", nullptr}, {"patcherfile", nullptr}, {"setbglock", nullptr}, {"clipregion", nullptr}, {"class", nullptr}, {"objectname", nullptr},
    {"sendbox", nullptr}, {"rebind", nullptr}, {"wobjectname", nullptr}, {"showconnections", nullptr}, {"bcut", nullptr}, {"bclr", nullptr},
    {"bcopy", nullptr}, {"bpaste", nullptr}, {"bpastepic", nullptr}, {"bundo", nullptr}, {"bselected", nullptr}, {"findwindow", nullptr},
    {"freplace", nullptr}, {"pstate", nullptr}, {"boxclip", nullptr}, {"frgb", nullptr}, {"brgb", nullptr}, {"bhilite", nullptr},
    {"onecopy", nullptr}, {"connectcolor", nullptr}, {"sendtoback", nullptr}, {"bringtofront", nullptr}, {"rawtitle", nullptr}, {"global", nullptr},
    {"showpalette", nullptr}, {"rgb2", nullptr}, {"rgb3", nullptr}, {"com", nullptr}, {"offsetfrom", nullptr}, {"pastereplace", nullptr},
    {"pvar", nullptr}, {"modulo", nullptr}, {"save2", nullptr}, {"setfont", nullptr}, {"macintosh", nullptr}, {"windows", nullptr},
    {"linux", nullptr}, {"ia32", nullptr}, {"x64", nullptr}, {"arm64", nullptr}, {"cursor", nullptr}, {"widle", nullptr},
    {"showimages", nullptr}, {"wobjectimage", nullptr}, {"objectimage", nullptr}, {"imagefilename", nullptr}, {"imagesettings", nullptr}, {"redoitem", nullptr},
    {"redo", nullptr}, {"getimage", nullptr}, {"setimage", nullptr}, {"bfixwidth", nullptr}, {"input1", nullptr}, {"input2", nullptr},
    {"bidleout", nullptr}, {"cursorout", nullptr}, {"encapsulate", nullptr}, {"deencapsulate", nullptr}, {"linecount", nullptr}, {"poly~", nullptr},
    {"parentpatcher", nullptr}, {"inletinfo", nullptr}, {"monitor", nullptr}, {"plus", nullptr}, {"minus", nullptr}, {"times", nullptr},
    {"div", nullptr}, {"greaterthan", nullptr}, {"greaterthaneq", nullptr}, {"lessthan", nullptr}, {"lessthaneq", nullptr}, {"equals", nullptr},
    {"notequals", nullptr}, {"bitand", nullptr}, {"bitor", nullptr}, {"logand", nullptr}, {"logor", nullptr}, {"shiftleft", nullptr},
    {"shiftright", nullptr}, {"a", nullptr}, {"b", nullptr}, {"c", nullptr}, {"d", nullptr}, {"e", nullptr},
    {"f", nullptr}, {"", nullptr},
};
// clang-format on

std::atomic<bool> s_ready{false};
std::once_flag s_initonce;

// The current table (a slot's mark read with acquire, written with release).
std::atomic<_symtable *> s_table{nullptr};

// The table's lock: taken once for each new name, and held for long only
// while the table grows. It is given back by a plain store, with no
// read-modify-write: such an instruction waits until every store before it
// has reached the cache, and the record, text and slot just written are
// usually on lines not yet there, so a general mutex's unlock stalled each new
// name for most of a memory round trip. A thread that finds it held spins a
// little, then yields, then naps, which costs nothing while it is free.
class table_lock
{
  public:
    void lock()
    {
        if (m_word.exchange(1, std::memory_order_acquire) != 0)
            contended();
    }
    void unlock() { m_word.store(0, std::memory_order_release); }

  private:
    [[gnu::noinline]] void contended()
    {
        for (unsigned k = 0;; ++k) {
            if (m_word.load(std::memory_order_relaxed) == 0 &&
                m_word.exchange(1, std::memory_order_acquire) == 0)
                return;
            if (k < 64) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else if (k < 256) {
                std::this_thread::yield();
            } else {
                // A table being grown holds the lock for milliseconds.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }
    std::atomic<int> m_word{0};
};

// Everything below is written only under s_mutex.
table_lock s_mutex;
std::size_t s_used = 0;    // filled slots of the current table
std::size_t s_records = 0; // records made at run time

// Record number n lives at s_chunks[n >> k_chunk_shift][n & (k_chunk_records - 1)],
// except in chunk 0, which is the pre-made array. A reader reaches a chunk only
// through a slot published after the chunk's pointer was written.
t_symbol *s_chunks[k_max_chunks];
// The hash of each record, by number, which only growing reads: slots hold
// the number alone, so that a table of a million names spans half the pages.
std::uint32_t *s_hashchunks[k_max_chunks];
std::uint32_t s_statichash[k_symbols_static_count];
bool s_staticplaced[k_symbols_static_count]; // false for a text listed twice
std::size_t s_next_record = k_chunk_records;
char *s_textblock = nullptr;
std::size_t s_textused = 0;

// Context numbering for names beginning with three hyphens.
std::atomic<long> s_usecontext{0};
std::atomic<long> s_contextnumber{0};

// A name matches a text of `length` interned bytes when they agree up to the
// longest text a record can hold: a longer text then finds the record of its
// truncated form, so the same long text always gives the same record. The
// text has no terminator in its first `length` bytes, so when they agree the
// name has a byte at `length` too.
inline bool same_text(const char *name, const char *text, std::size_t length)
{
    return std::strncmp(name, text, length) == 0 && name[length] == '\0';
}

// Length as interned: never more than SYMBOL_MAXLENGTH.
inline std::size_t interned_length(const char *text)
{
    return ::strnlen(text, SYMBOL_MAXLENGTH);
}

// Seven bits of the hash that the slot's place does not already tell, and a
// bit that is never 0.
inline std::uint8_t mark_of(std::uint32_t hash)
{
    return std::uint8_t(0x80 | (hash >> 25));
}

// A slot's word is written before its mark, and read after it.
inline std::uint8_t load_mark(const std::uint8_t &mark)
{
    return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t &>(mark)).load(std::memory_order_acquire);
}

inline std::uint32_t load_slot(const std::uint32_t &slot)
{
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t &>(slot)).load(std::memory_order_relaxed);
}

inline void publish(_symtable *table, std::size_t i, std::uint32_t word, std::uint32_t hash)
{
    std::atomic_ref<std::uint32_t>(table->slots[i]).store(word, std::memory_order_relaxed);
    std::atomic_ref<std::uint8_t>(table->marks[i]).store(mark_of(hash), std::memory_order_release);
}

// The pre-made records are found without reading the chunk list, which keeps
// the commonest hits one load shorter.
inline t_symbol *record_at(std::uint32_t word)
{
    const std::size_t n = std::size_t(word) - 1;
    if (n < k_chunk_records)
        return s_static + n;
    return s_chunks[n >> k_chunk_shift] + (n & (k_chunk_records - 1));
}

// The hash that places every record: every interned byte counts, so that
// names sharing a long beginning (paths, numbered names) spread over the
// table instead of crowding one run of slots.
[[gnu::always_inline]] inline std::uint32_t text_hash(const char *text, std::size_t n)
{
    // Eight bytes at a step, each step mixed, then the rest with the length.
    // The rest is read in at most two loads that stay inside the text: the
    // last eight bytes when there were eight or more (overlapping bytes
    // already mixed is harmless, as the length is mixed in too), else two
    // overlapping halves or single bytes; a byte at a time cost as much as
    // all the rest of the hash for names of ordinary length.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    std::uint64_t w = 0;
    if (i < n) {
        if (n >= 8) {
            std::memcpy(&w, text + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, text, 4);
            std::memcpy(&hi, text + n - 4, 4);
            w = std::uint64_t(lo) | std::uint64_t(hi) << 32;
        } else {
            const auto *u = reinterpret_cast<const unsigned char *>(text);
            w = std::uint64_t(u[0]) | std::uint64_t(u[n >> 1]) << 8 | std::uint64_t(u[n - 1]) << 16;
        }
    }
    h = (h ^ w ^ (std::uint64_t(n) << 56)) * 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 29;
    h *= 0xff51afd7ed558ccdULL;
    return std::uint32_t(h ^ (h >> 32));
}

// The record of `text` in `table`, or null; then *empty is the slot where it
// would go.
[[gnu::always_inline]] inline t_symbol *probe(const _symtable *table, const char *text, std::size_t length,
                                              std::uint32_t hash, std::size_t *empty)
{
    const std::uint8_t want = mark_of(hash);
    for (std::size_t i = hash & table->mask;; i = (i + 1) & table->mask) {
        const std::uint8_t mark = load_mark(table->marks[i]);
        if (!mark) {
            *empty = i;
            return nullptr;
        }
        if (mark != want)
            continue;
        // One slot in 128 whose text differs has the same mark, so a name is
        // compared only where it nearly always is the text.
        t_symbol *s = record_at(load_slot(table->slots[i]));
        if (same_text(s->name, text, length))
            return s;
    }
}

// Zeroed memory for the table's lifetime allocations that hold no pointers to
// the heap (slots and texts), which are never freed: taken from the system
// with its pages already present, which costs far less than a fault on each
// page as a growing table or a fresh block is written.
void *fresh_pages(std::size_t bytes)
{
    void *p =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Faults in at once the pages of a heap block that will be written in full,
// instead of one fault for each page as records are cut from it: the kernel
// maps a range in one call for a fraction of what the faults cost.
// Best effort: where it is refused, the pages come as they are written.
void populate(void *block, std::size_t bytes)
{
    const std::uintptr_t page = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
}

_symtable *new_table(std::size_t count)
{
    const std::size_t slots = sizeof(_symtable) + (count - 1) * sizeof(std::uint32_t);
    auto *t = static_cast<_symtable *>(fresh_pages(slots + count));
    if (t) {
        t->mask = count - 1;
        t->marks = reinterpret_cast<std::uint8_t *>(t) + slots;
    }
    return t;
}

// Places a record in a table no reader has yet: the first empty slot from its home.
void place(_symtable *table, std::uint32_t word, std::uint32_t hash)
{
    std::size_t i = hash & table->mask;
    while (table->marks[i])
        i = (i + 1) & table->mask;
    table->slots[i] = word;
    table->marks[i] = mark_of(hash);
}

// Moves every slot into a table of twice the size; under s_mutex. A lookup
// probing the old table may miss a record made after the move; the miss is
// then settled under the lock, in the new table.
void grow(_symtable *old)
{
    _symtable *grown = new_table((old->mask + 1) * 2);
    if (!grown)
        return; // longer probes, still correct, until the table is full
    grown->retired = old;
    // By record number, which reads the hashes in order.
    for (std::size_t k = 0; k < k_symbols_static_count; ++k) {
        if (s_staticplaced[k])
            place(grown, std::uint32_t(k + 1), s_statichash[k]);
    }
    for (std::size_t n = k_chunk_records; n < s_next_record; ++n)
        place(grown, std::uint32_t(n + 1), s_hashchunks[n >> k_chunk_shift][n & (k_chunk_records - 1)]);
    s_table.store(grown, std::memory_order_release);
}

// The current table, made with the pre-made symbols in it when there is none
// yet (at start-up, or later when start-up could not allocate it); under s_mutex.
_symtable *current_table()
{
    if (_symtable *t = s_table.load(std::memory_order_relaxed))
        return t;
    _symtable *t = new_table(k_slots_initial);
    if (!t)
        return nullptr;
    for (std::size_t k = 0; k < k_symbols_static_count; ++k) {
        const char *name = s_static[k].name;
        const std::size_t length = interned_length(name);
        const std::uint32_t hash = text_hash(name, length);
        std::size_t empty;
        // A text listed twice keeps its first record.
        s_statichash[k] = hash;
        s_staticplaced[k] = !probe(t, name, length, hash, &empty);
        if (s_staticplaced[k]) {
            place(t, std::uint32_t(k + 1), hash);
            ++s_used;
        }
    }
    s_table.store(t, std::memory_order_release);
    return t;
}

// Makes the record under the table lock, unless another thread made it since
// the lock-free probe, which found the text missing from `seen` with `empty`
// the slot where it would go. Slots are only ever filled, and a text always
// goes to the first empty slot on its way, so while that table is current and
// that slot still empty no thread can have made the text since, and the
// probe need not be repeated.
t_symbol *make(const char *text, std::size_t length, std::uint32_t hash, const _symtable *seen,
               std::size_t empty)
{
    std::lock_guard<table_lock> lock(s_mutex);
    _symtable *table = current_table();
    if (!table) {
        cpost("no space for new symbol\n");
        return nullptr;
    }
    if (table != seen || table->marks[empty]) {
        if (t_symbol *s = probe(table, text, length, hash, &empty))
            return s;
    }
    if (s_used >= table->mask) {
        // Full, and growing failed: keep one slot empty so that probes end.
        cpost("no space for new symbol\n");
        return nullptr;
    }

    const std::size_t number = s_next_record;
    const std::size_t chunk = number >> k_chunk_shift;
    if (chunk >= k_max_chunks) {
        cpost("no space for new symbol\n");
        return nullptr;
    }
    if (!s_chunks[chunk]) {
        // From the heap, not fresh_pages: records point at the objects bound to
        // them, which a leak checker must see as reachable.
        auto *block = static_cast<t_symbol *>(sysmem_newptr(long(k_chunk_records * sizeof(t_symbol))));
        if (!block) {
            cpost("no space for new symbol\n");
            return nullptr;
        }
        populate(block, k_chunk_records * sizeof(t_symbol));
        auto *hashes = static_cast<std::uint32_t *>(fresh_pages(k_chunk_records * sizeof(std::uint32_t)));
        if (!hashes) {
            sysmem_freeptr(block);
            cpost("no space for new symbol\n");
            return nullptr;
        }
        s_chunks[chunk] = block;
        s_hashchunks[chunk] = hashes;
    }
    const std::size_t n = length + 1;
    if (!s_textblock || k_text_block - s_textused < n) {
        auto *block = static_cast<char *>(fresh_pages(std::max(k_text_block, n)));
        if (!block) {
            cpost("no space for new string\n");
            return nullptr;
        }
        s_textblock = block;
        s_textused = 0;
    }
    char *copy = s_textblock + s_textused;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    s_textused += n;

    t_symbol *s = s_chunks[chunk] + (number & (k_chunk_records - 1));
    s->name = copy;
    s->thing = nullptr;
    ++s_next_record;
    s_hashchunks[chunk][number & (k_chunk_records - 1)] = hash;
    publish(table, empty, std::uint32_t(number + 1), hash);
    ++s_records;
    if (++s_used * 4 > (table->mask + 1) * 3)
        grow(table);
    return s;
}

t_symbol *intern(const char *text)
{
    const std::size_t length = interned_length(text);
    const std::uint32_t hash = text_hash(text, length);
    const _symtable *table = s_table.load(std::memory_order_acquire);
    std::size_t empty = 0;
    if (table) {
        // The slot the text lands in, or is found in, is nearly always on
        // the line of its home slot; asked for now, that line arrives while
        // the mark is read, instead of after it.
        __builtin_prefetch(&table->slots[hash & table->mask]);
        if (t_symbol *s = probe(table, text, length, hash, &empty))
            return s;
    }
    return make(text, length, hash, table, empty);
}

t_symbol *find_static(const char *text)
{
    for (t_symbol &s : s_static) {
        if (std::strcmp(s.name, text) == 0)
            return &s;
    }
    return nullptr;
}

// Rewrites ---rest as the three context digits followed by rest, into `buf`
// (cut to the room the context buffer has behind the digits).
void context_text(const char *rest, char *buf)
{
    long number = s_contextnumber.load(std::memory_order_relaxed);
    unsigned long magnitude =
        number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    unsigned long digits = magnitude % 1000;
    buf[0] = char('0' + digits / 100);
    buf[1] = char('0' + (digits / 10) % 10);
    buf[2] = char('0' + digits % 10);
    std::size_t length = ::strnlen(rest, k_context_remainder - 1);
    std::memcpy(buf + 3, rest, length);
    buf[3 + length] = '\0';
}

} // namespace

t_symbol *ps_int, *ps_bang, *ps_float, *ps_list, *ps_set, *ps_in1, *ps_in2, *ps_ft1, *ps_ft2, *ps_assist,
    *ps_anything, *ps_dblclick, *ps_click, *ps_enable, *ps_update, *ps_, *ps_symbol, *ps_monitor;

std::uint64_t symbols_rawhash(const char *text)
{
    const char *p = text;
    if (std::strncmp(text, "obj:", 4) == 0) {
        std::size_t length = interned_length(text);
        if (length > k_hash_chars)
            p = text + length - k_hash_chars;
    }
    std::uint64_t h = 1;
    for (std::size_t i = 0; i < k_hash_chars; ++i) {
        // Characters count as signed bytes; the arithmetic wraps.
        auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(p[i])));
        if (!c)
            break;
        h = (h + c) * c;
    }
    return h;
}

t_symbol *symbols_static(std::size_t index)
{
    return index < k_symbols_static_count ? &s_static[index] : nullptr;
}

bool symbols_ready()
{
    return s_ready.load(std::memory_order_acquire);
}

void symbols_prefetch(const char *text, std::size_t length)
{
    const _symtable *table = s_table.load(std::memory_order_acquire);
    if (!table || !text)
        return;
    const std::uint32_t hash = text_hash(text, std::min<std::size_t>(length, SYMBOL_MAXLENGTH));
    __builtin_prefetch(&table->marks[hash & table->mask]);
    __builtin_prefetch(&table->slots[hash & table->mask]);
}

bool symbols_isstatic(const t_symbol *s)
{
    return s >= s_static && s < s_static + k_symbols_static_count;
}

t_symbol *gensym(const char *text)
{
    if (!text)
        return nullptr;
    if (!s_ready.load(std::memory_order_acquire))
        mess_init();
    if (text[0] == '-' && text[1] == '-' && text[2] == '-' && text[3] != '-' &&
        s_usecontext.load(std::memory_order_relaxed)) {
        const char *rest = text + 3;
        const std::size_t need = 3 + ::strnlen(rest, k_context_remainder - 1) + 1;
        char small[256];
        char *buf = need <= sizeof(small) ? small : static_cast<char *>(sysmem_newptr(long(need)));
        if (!buf)
            return nullptr;
        context_text(rest, buf);
        t_symbol *s = intern(buf);
        if (buf != small)
            sysmem_freeptr(buf);
        return s;
    }
    return intern(text);
}

void symbols_init(void)
{
    struct binding {
        t_symbol **global;
        const char *text;
    };
    static const binding bindings[] = {
        {&ps_int, "int"},           {&ps_bang, "bang"},
        {&ps_float, "float"},       {&ps_list, "list"},
        {&ps_set, "set"},           {&ps_in1, "in1"},
        {&ps_in2, "in2"},           {&ps_ft1, "ft1"},
        {&ps_ft2, "ft2"},           {&ps_assist, "assist"},
        {&ps_anything, "anything"}, {&ps_dblclick, "dblclick"},
        {&ps_click, "click"},       {&ps_enable, "enable"},
        {&ps_update, "update"},     {&ps_, ""},
        {&ps_symbol, "symbol"},     {&ps_monitor, "monitor"},
    };
    for (const binding &b : bindings)
        *b.global = find_static(b.text);
}

void mess_init(void)
{
    std::call_once(s_initonce, [] {
        {
            std::lock_guard<table_lock> lock(s_mutex);
            if (!current_table())
                cpost("no space for symtab\n");
        }
        symbols_init();
        s_ready.store(true, std::memory_order_release);

        common_symbols_init();
    });
}

t_atom_long symtab_total(void)
{
    post("%lld static symbols", static_cast<long long>(k_symbols_static_count));
    std::lock_guard<table_lock> lock(s_mutex);
    return t_atom_long(k_symbols_static_count) + t_atom_long(s_records);
}

void utils_setcontext(void *, long n)
{
    s_contextnumber.store(n, std::memory_order_relaxed);
}

long utils_usecontext(long flag)
{
    return s_usecontext.exchange(flag ? 1 : 0, std::memory_order_relaxed);
}

long utils_contextinuse(void)
{
    return s_usecontext.load(std::memory_order_relaxed);
}

long utils_getcontextnumber(void)
{
    return s_contextnumber.load(std::memory_order_relaxed);
}

long symbol_compare(t_symbol *a, t_symbol *b)
{
    const char *x = a ? a->name : "";
    const char *y = b ? b->name : "";
    return std::strcmp(x, y) <= 0 ? 1 : 0;
}

t_symbol *symbol_stripquotes(t_symbol *s)
{
    if (!s || !s->name)
        return s;
    const std::size_t length = std::strlen(s->name);
    if (length == 0 || s->name[0] != '"' || s->name[length - 1] != '"')
        return s;
    if (length == 1)
        return ps_;
    char *copy = static_cast<char *>(sysmem_newptr(long(length - 1)));
    if (!copy)
        return s;
    std::memcpy(copy, s->name + 1, length - 2);
    copy[length - 2] = '\0';
    t_symbol *result = gensym(copy);
    sysmem_freeptr(copy);
    return result ? result : s;
}

t_symbol *getdollsym(t_symbol *s, long argc, t_atom *argv)
{
    if (!s || !s->name || argc <= 0 || !argv)
        return nullptr;
    const char c = s->name[0];
    if (c < '0' || c > '9')
        return nullptr;
    const long d = c - '0';
    if (d > argc)
        return nullptr;
    char text[k_dollsym_text];
    std::size_t n = atom_text_write(&argv[d], text, sizeof(text));
    const char *rest = s->name + 1;
    std::size_t restlength = ::strnlen(rest, sizeof(text) - 1 - n);
    std::memcpy(text + n, rest, restlength);
    text[n + restlength] = '\0';
    return gensym(text);
}

t_kiv_err symbolarray_sort(long n, t_symbol **array)
{
    if (n <= 0)
        return KIV_ERR_NONE;
    if (!array)
        return KIV_ERR_INVALID_PTR;
    t_linklist *list = linklist_new();
    if (!list)
        return KIV_ERR_GENERIC;
    // The list only borrows the symbols.
    linklist_flags(list, CONTAINER_FLAG_DATA);
    for (long i = 0; i < n; ++i) {
        if (linklist_append(list, array[i]) < 0) {
            linklist_chuck(list);
            return KIV_ERR_GENERIC;
        }
    }
    linklist_sort(list, [](void *a, void *b) -> t_atom_long {
        return symbol_compare(static_cast<t_symbol *>(a), static_cast<t_symbol *>(b));
    });
    linklist_makearray(list, reinterpret_cast<void **>(array), n);
    linklist_chuck(list);
    return KIV_ERR_NONE;
}
