// The regular-expression object on PCRE2 (8-bit code units, UTF mode). A
// pattern is compiled once per "set" and given machine code where the
// library can make it; every match attempt runs under a match and a depth
// limit, so that a pattern that backtracks without end gives up with the
// library's error instead of holding the thread.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "kernel/data/atomarray_internal.h"
#include "kernel/data/data_classes.h"
#include "kernel/data/string_internal.h"
#include "kernel/data/string_utils.h"

#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_class.h"
#include "kiv_commonsyms.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_regexp.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace
{

constexpr size_t k_maxtext = 32767; // bytes of one match or group kept as an atom

std::atomic<t_kivclass *> s_class{nullptr};
std::once_flag s_once;

pcre2_code *code_of(void *p)
{
    return static_cast<pcre2_code *>(p);
}

// The library's message for an error code.
std::string message_of(int code)
{
    PCRE2_UCHAR text[256];
    if (pcre2_get_error_message(code, text, sizeof text) < 0)
        return "unknown error " + std::to_string(code);
    return reinterpret_cast<const char *>(text);
}

// Values gathered while matching: on the stack for the usual few, on the
// heap beyond, so that each array handed out is made once at its size.
template <class T, size_t N> class Gathered
{
  public:
    void push(const T &a)
    {
        if (m_count < N) [[likely]]
            m_inline[m_count++] = a;
        else
            spill(a);
    }
    // The n values at from, one after the other.
    void push_all(const T *from, size_t n)
    {
        if (m_count + n <= N) [[likely]] {
            std::memcpy(m_inline + m_count, from, n * sizeof(T));
            m_count += n;
            return;
        }
        for (size_t i = 0; i < n; i++)
            push(from[i]);
    }
    T *data() { return m_count > N ? m_heap.data() : m_inline; }
    long size() const { return long(m_count); }

  private:
    [[gnu::noinline]] void spill(const T &a)
    {
        if (m_count == N)
            m_heap.assign(m_inline, m_inline + N);
        m_heap.push_back(a);
        m_count++;
    }

    T m_inline[N];
    std::vector<T> m_heap;
    size_t m_count = 0;
};

// What one execution finds: per match its text, then a stand-in for the
// array of its groups when it has any (an object atom without an object);
// the groups of all matches one after the other, and how many each match
// has; and each match's start and end. The group arrays are made when the
// answer is, so that a failed execution has none to free.
struct Found {
    Gathered<t_atom, 16> matches;
    Gathered<t_atom, 16> groups;
    Gathered<long, 8> counts;
    Gathered<t_atom, 16> positions;
};

// Where the matches of one execution are, before any atom is made: per
// match its number of substrings and their start and end offsets (an unset
// group as the library leaves it).
struct Offsets {
    Gathered<long, 8> counts;
    Gathered<size_t, 48> pairs;

    // Records one match of `count` substrings; an empty match at the very
    // end of the subject is not recorded.
    void record(long count, const size_t *offsets, size_t length)
    {
        if (offsets[0] == offsets[1] && offsets[0] == length)
            return;
        counts.push(count);
        pairs.push_all(offsets, size_t(2 * count));
    }
};

// Bytes that leave a text one plain token under either lexer: no white
// space, quote, escape or separator.
struct PlainBytes {
    static constexpr unsigned char k_plain = 1, k_digit = 2; // a digit is plain too
    bool plain[256];
    unsigned char kind[256];
    PlainBytes()
    {
        for (int c = 0; c < 256; c++) {
            plain[c] = !(c < 128 && std::isspace(c)) && c != '"' && c != '\\' && c != ',' && c != ';';
            kind[c] = (plain[c] ? k_plain : 0) | (c >= '0' && c <= '9' ? k_plain | k_digit : 0);
        }
    }
};
const PlainBytes s_plain;

// The symbols of the words last read on this thread, made at its first
// word. A symbol is never freed nor renamed, so a kept one whose name is the
// text is the symbol the table gives for it; the context names ("---") are
// rewritten by the table and are never kept. Each entry keeps the first and
// last eight bytes of its name, which are the whole name up to 16 bytes. A
// word has four places, the one last filled first, so that a few words of
// one text that fall on the same places do not keep pushing each other out.
struct RecentSymbols {
    static constexpr int k_bits = 11;
    static constexpr int k_ways = 4;
    static constexpr int k_set_bits = k_bits - 2;
    struct Entry {
        t_symbol *symbol;
        size_t length;
        std::uint64_t head, tail;
    };
    Entry entries[size_t(1) << k_bits] = {};
};
// Read on every word, so a plain per-thread word; the table goes with its
// thread through the owner below.
constinit thread_local RecentSymbols *t_recent = nullptr;
struct RecentOwner {
    ~RecentOwner()
    {
        delete t_recent;
        t_recent = nullptr;
    }
};
thread_local RecentOwner t_recent_owner;

[[gnu::noinline]] RecentSymbols *make_recent()
{
    static_cast<void>(&t_recent_owner); // the owner starts with the table
    t_recent = new (std::nothrow) RecentSymbols;
    return t_recent;
}

// The first and last eight bytes of the n bytes at text as two words; a
// shorter text is both, its bytes put together one by one (read as one
// word where `room` says eight bytes can be read, which on a little-endian
// machine gives the same).
[[gnu::always_inline]] inline void ends_of(const char *text, size_t n, bool room, std::uint64_t &head,
                                           std::uint64_t &tail)
{
    if (n >= 8) {
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + n - 8, 8);
        return;
    }
    if (std::endian::native == std::endian::little && room) {
        std::memcpy(&head, text, 8);
        head &= (std::uint64_t(1) << (8 * n)) - 1;
    } else {
        head = 0;
        for (size_t i = 0; i < n; i++)
            head |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    tail = head;
}

// gensym of the n bytes at text, n from 1 to 255 (text need not end there).
[[gnu::noinline]] t_symbol *symbol_made(const char *text, size_t n)
{
    char copy[256];
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return gensym(copy);
}

// A word not at hand: made by the table, and kept first in the places of
// `set` when its name is the text.
[[gnu::noinline]] t_symbol *symbol_kept(const char *text, size_t n, RecentSymbols::Entry *set,
                                        std::uint64_t head, std::uint64_t tail)
{
    t_symbol *s = symbol_made(text, n);
    if (set && s && std::strlen(s->name) == n && std::memcmp(s->name, text, n) == 0) {
        for (int way = RecentSymbols::k_ways - 1; way > 0; way--)
            set[way] = set[way - 1];
        set[0] = {s, n, head, tail};
    }
    return s;
}

// The same, through the thread's recent words; `room` as for ends_of.
[[gnu::always_inline]] inline t_symbol *symbol_of(const char *text, size_t n, bool room)
{
    RecentSymbols *recent = t_recent;
    const bool context = n >= 3 && text[0] == '-' && text[1] == '-' && text[2] == '-';
    if (context || !recent) [[unlikely]] {
        if (context || !(recent = make_recent()))
            return symbol_made(text, n);
    }
    std::uint64_t head, tail;
    ends_of(text, n, room, head, tail);
    // Words that differ in their last bytes (numbered names) differ in the
    // high bytes of the two words, which the fold brings down before the
    // place is taken from the top bits.
    std::uint64_t mixed = (head * 0x9e3779b97f4a7c15ULL) ^ (tail * 0xff51afd7ed558ccdULL) ^ n;
    mixed = (mixed ^ (mixed >> 29)) * 0xbf58476d1ce4e5b9ULL;
    RecentSymbols::Entry *set =
        recent->entries + RecentSymbols::k_ways * (mixed >> (64 - RecentSymbols::k_set_bits));
    for (int way = 0; way < RecentSymbols::k_ways; way++) {
        const RecentSymbols::Entry &e = set[way];
        if (e.length == n && e.head == head && e.tail == tail && e.symbol &&
            (n <= 16 || std::memcmp(e.symbol->name + 8, text + 8, n - 16) == 0))
            return e.symbol;
    }
    return symbol_kept(text, n, set, head, tail);
}

// The atom of a plain token (see PlainBytes) not starting with a dollar, n
// bytes from 1 to 255 (text need not end there), as the lexer reads it:
// only a digit, a sign or a point can begin a number, and up to 18 digits
// are the decimal number they spell.
[[gnu::always_inline]] inline void atom_of_plain(const char *text, size_t n, bool room, t_atom *a)
{
    const char c = text[0];
    if (c >= '0' && c <= '9' && n <= 18) {
        t_atom_long v = 0;
        size_t i = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; i++)
            v = v * 10 + (text[i] - '0');
        if (i == n) {
            a->type = A_LONG;
            a->value.w_long = v;
            return;
        }
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        char copy[256];
        std::memcpy(copy, text, n);
        copy[n] = '\0';
        if (msgtext_number_atom(copy, n, a))
            return;
    }
    atom_setsym(a, symbol_of(text, n, room));
}

// The atom a text spells (text[n] ends it): a number or a symbol that is the
// whole text stands for it, anything else is the text as a symbol.
void atom_of_text(const char *text, size_t n, t_atom *a)
{
    // Most matches are a word or a number: a plain token not starting with
    // a dollar is read here the way the lexer would read it, without it.
    size_t i = 0;
    if (n > 0 && text[0] != '$')
        while (i < n && s_plain.plain[static_cast<unsigned char>(text[i])])
            i++;
    if (n > 0 && i == n) {
        if (n < 256) {
            atom_of_plain(text, n, false, a);
        } else if (!msgtext_number_atom(text, n, a)) {
            atom_setsym(a, gensym(text));
        }
        return;
    }
    char *p = const_cast<char *>(text);
    long position = 0;
    const long length = long(n);
    // A text the lexer would read as a dollar argument stays the text.
    if (length > 0 &&
        readatom_flags(nullptr, &p, &position, length, a, READATOM_COMMA | READATOM_SEMICOLON) &&
        position >= length && (a->type == A_LONG || a->type == A_FLOAT || a->type == A_SYM))
        return;
    atom_setsym(a, gensym(text));
}

// The atom of subject[start, end), cut to the longest text an atom keeps;
// length is the subject's.
[[gnu::noinline]] void atom_of_any_piece(const char *subject, size_t length, size_t start, size_t end,
                                         t_atom *a)
{
    size_t n = end - start;
    if (n > k_maxtext)
        n = k_maxtext;
    if (n > 0 && n < 256) {
        // A plain piece is read where it lies; another is copied and read
        // as a whole text.
        const char *from = subject + start;
        bool plain = true;
        for (size_t i = 0; i < n; i++)
            plain &= s_plain.plain[static_cast<unsigned char>(from[i])];
        if (plain && from[0] != '$') {
            atom_of_plain(from, n, length - start >= 8, a);
            return;
        }
        char small[256];
        std::memcpy(small, from, n);
        small[n] = '\0';
        atom_of_text(small, n, a);
        return;
    }
    std::string text(subject + start, n);
    atom_of_text(text.c_str(), n, a);
}

// The same, the usual pieces read here: a word that cannot begin a number,
// or up to 18 digits, which are the number they spell.
[[gnu::always_inline]] inline void atom_of_piece(const char *subject, size_t length, size_t start, size_t end,
                                                 t_atom *a)
{
    const size_t n = end - start;
    const char *from = subject + start;
    if (n > 0 && n < 256) [[likely]] {
        unsigned kind = PlainBytes::k_plain | PlainBytes::k_digit;
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
            kind &= s_plain.kind[static_cast<unsigned char>(from[i])] &
                    s_plain.kind[static_cast<unsigned char>(from[i + 1])] &
                    s_plain.kind[static_cast<unsigned char>(from[i + 2])] &
                    s_plain.kind[static_cast<unsigned char>(from[i + 3])];
        for (; i < n; i++)
            kind &= s_plain.kind[static_cast<unsigned char>(from[i])];
        if ((kind & PlainBytes::k_digit) && n <= 18) {
            t_atom_long v = 0;
            for (i = 0; i < n; i++)
                v = v * 10 + (from[i] - '0');
            a->type = A_LONG;
            a->value.w_long = v;
            return;
        }
        const char c = from[0];
        if (kind && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != '$') {
            a->type = A_SYM;
            a->value.w_sym = symbol_of(from, n, length - start >= 8);
            return;
        }
    }
    atom_of_any_piece(subject, length, start, end, a);
}

// Records one match of `count` substrings; an empty match at the very end
// of the subject is not recorded.
void add_match(long count, const size_t *offsets, const char *subject, size_t length, Found &found)
{
    size_t start = offsets[0], end = offsets[1];
    if (start == end && start == length)
        return;
    t_atom a;
    atom_setlong(&a, t_atom_long(start));
    found.positions.push(a);
    atom_setlong(&a, t_atom_long(end));
    found.positions.push(a);
    atom_of_piece(subject, length, start, end, &a);
    found.matches.push(a);
    if (count < 2)
        return;
    for (long g = 1; g < count; g++) {
        size_t s = offsets[2 * g], e = offsets[2 * g + 1];
        if (s == PCRE2_UNSET || e < s)
            atom_of_text("", 0, &a);
        else
            atom_of_piece(subject, length, s, e, &a);
        found.groups.push(a);
    }
    found.counts.push(count - 1);
    a.type = A_OBJ;
    a.value.w_obj = nullptr;
    found.matches.push(a);
}

// Puts an owning array of its groups in place of each match's stand-in,
// made apart; a match whose array cannot be made loses the stand-in.
void make_groups(Found &found)
{
    t_atom *av = found.matches.data();
    const t_atom *next = found.groups.data();
    const long *counts = found.counts.data();
    long kept = 0, k = 0;
    for (long i = 0; i < found.matches.size(); i++) {
        if (av[i].type == A_OBJ && !av[i].value.w_obj) {
            t_atomarray *array = atomarray_new(counts[k], const_cast<t_atom *>(next));
            next += counts[k++];
            if (!array)
                continue;
            atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
            atom_setobj(&av[i], array);
        }
        av[kept++] = av[i];
    }
    if (kept == found.matches.size())
        return;
    Gathered<t_atom, 16> rest;
    for (long i = 0; i < kept; i++)
        rest.push(av[i]);
    found.matches = std::move(rest);
}

// The owning array of what was found, handed to the caller: 0, or -1 when
// nothing was recorded or there is no memory (nothing is kept then).
long hand_out(Found &found, t_atomarray **matches)
{
    if (found.matches.size() == 0)
        return -1;
    t_atomarray *array = atomarray_new_nested(found.matches.size(), found.matches.data(), found.counts.size(),
                                              found.counts.data(), found.groups.data());
    if (!array) {
        make_groups(found);
        array = atomarray_new(found.matches.size(), found.matches.data());
        if (!array) {
            for (long i = 0; i < found.matches.size(); i++)
                if (found.matches.data()[i].type == A_OBJ && found.matches.data()[i].value.w_obj)
                    object_free(found.matches.data()[i].value.w_obj);
            return -1;
        }
        atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    }
    *matches = array;
    return 0;
}

// The owning array of what was found, handed to the caller: 0, or -1 when
// nothing was recorded or there is no memory. A small answer is laid out
// at once and each atom made where it stays; a large one is gathered first.
long answer_of(Offsets &found, const char *subject, size_t length, t_atomarray **matches)
{
    const long nmatch = found.counts.size();
    if (nmatch == 0)
        return -1;
    const long *counts = found.counts.data();
    long child_at[256], child_count[256];
    long ac = 0, nchildren = 0;
    for (long m = 0; m < nmatch && ac <= 256; m++) {
        ac++;
        if (counts[m] >= 2 && ac < 256) {
            child_at[nchildren] = ac;
            child_count[nchildren++] = counts[m] - 1;
            ac++;
        } else if (counts[m] >= 2) {
            ac = 257; // too many for one block
        }
    }
    t_atomarray *answer =
        ac <= 256 ? atomarray_lay_out_nested(ac, nchildren, child_at, child_count) : nullptr;
    if (!answer) {
        Found gathered;
        const size_t *p = found.pairs.data();
        for (long m = 0; m < nmatch; m++) {
            add_match(counts[m], p, subject, length, gathered);
            p += 2 * counts[m];
        }
        return hand_out(gathered, matches);
    }
    const size_t *p = found.pairs.data();
    t_atom *av = answer->av;
    for (long m = 0; m < nmatch; m++) {
        atom_of_piece(subject, length, p[0], p[1], av++);
        if (counts[m] >= 2) {
            t_atom *group = reinterpret_cast<t_atomarray *>((av++)->value.w_obj)->av;
            for (long g = 1; g < counts[m]; g++, group++) {
                const size_t s = p[2 * g], e = p[2 * g + 1];
                if (s == PCRE2_UNSET || e < s)
                    atom_of_text("", 0, group);
                else
                    atom_of_piece(subject, length, s, e, group);
            }
        }
        p += 2 * counts[m];
    }
    *matches = answer;
    return 0;
}

// The limits every attempt runs under. A context the library only reads is
// shared by all objects and threads.
pcre2_match_context *limits()
{
    struct Limits {
        pcre2_match_context *context = pcre2_match_context_create(nullptr);
        Limits()
        {
            if (context) {
                pcre2_set_match_limit(context, KIVPCRE_MATCHLIMIT);
                pcre2_set_depth_limit(context, KIVPCRE_DEPTHLIMIT);
            }
        }
        ~Limits() { pcre2_match_context_free(context); }
    };
    static const Limits s_limits;
    return s_limits.context;
}

// The object's match record, made once: room for every substring recorded,
// whatever the pattern.
pcre2_match_data *record_of(t_kivpcre *x)
{
    if (!x->record)
        x->record = pcre2_match_data_create(KIVPCRE_MAXSUBSTRINGS, nullptr);
    return static_cast<pcre2_match_data *>(x->record);
}

void drop_record(t_kivpcre *x)
{
    pcre2_match_data_free(static_cast<pcre2_match_data *>(x->record));
    x->record = nullptr;
}

// Whether the n bytes at s are all ASCII.
bool is_ascii(const char *s, size_t n)
{
    std::uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        bits |= w;
    }
    for (; i < n; i++)
        bits |= static_cast<unsigned char>(s[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

// Whether a CR-LF pair counts as one newline under the pattern's convention.
bool crlf_is_newline(const pcre2_code *code)
{
    uint32_t newline = 0;
    if (pcre2_pattern_info(code, PCRE2_INFO_NEWLINE, &newline) != 0)
        return false;
    return newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;
}

// A result of 0 (more groups than recorded) is posted and read as the whole
// vector.
int counted(t_kivpcre *x, int rc)
{
    if (rc == 0) {
        object_error(reinterpret_cast<t_object *>(x), "too many substrings, max: %d\n",
                     KIVPCRE_MAXSUBSTRINGS - 1);
        rc = KIVPCRE_MAXSUBSTRINGS;
    }
    return rc;
}

// Runs one attempt.
[[gnu::noinline]] int match_once(t_kivpcre *x, const pcre2_code *code, const char *subject, size_t length,
                                 size_t start, uint32_t options, pcre2_match_data *data,
                                 pcre2_match_context *context)
{
    return counted(
        x, pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), length, start, options, data, context));
}

// A later attempt, on a subject the first one checked as UTF-8: straight
// into the pattern's machine code, which is what the library's own entry
// runs after its checks. An anchored attempt goes through that entry, which
// leaves it to the interpreter, as does a pattern without machine code.
[[gnu::always_inline]] inline int match_again(t_kivpcre *x, const pcre2_code *code, const char *subject,
                                              size_t length, size_t start, uint32_t options,
                                              pcre2_match_data *data, pcre2_match_context *context)
{
    if (!(options & PCRE2_ANCHORED)) {
        const int rc =
            pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(subject), length, start, options, data, context);
        if (rc != PCRE2_ERROR_JIT_BADOPTION)
            return counted(x, rc);
    }
    return match_once(x, code, subject, length, start, options, data, context);
}

void release_pattern(t_kivpcre *x)
{
    pcre2_code_free(code_of(x->pattern));
    pcre2_maketables_free(nullptr, x->tables);
    x->pattern = x->study = nullptr;
    x->tables = nullptr;
}

// Where every match of subject (its `length` bytes) is, into found: 0, -1
// when nothing matched, else the library's error code (posted; what was
// found by then is kept in found).
long collect(t_kivpcre *x, const pcre2_code *re, const char *subject, size_t length, Offsets &found)
{
    pcre2_match_data *data = record_of(x);
    pcre2_match_context *context = limits();
    if (!data || !context)
        return -1;
    const size_t *ov = pcre2_get_ovector_pointer(data);
    long result = 0;
    // A subject of ASCII alone is UTF-8 and needs no check; any other is
    // checked by the first attempt, and later ones need not check it again.
    const uint32_t unchecked = PCRE2_NO_UTF_CHECK;
    int rc = is_ascii(subject, length) ? match_again(x, re, subject, length, 0, unchecked, data, context)
                                       : match_once(x, re, subject, length, 0, 0, data, context);
    if (rc < 0) {
        result = rc == PCRE2_ERROR_NOMATCH ? -1 : rc;
    } else {
        found.record(rc, ov, length);
        int crlf = -1; // asked of the pattern at the first empty match
        size_t start = ov[1];
        bool empty = ov[0] == ov[1];
        while (true) {
            uint32_t options = unchecked;
            if (empty) {
                if (start >= length)
                    break;
                options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
            }
            rc = match_again(x, re, subject, length, start, options, data, context);
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (!empty)
                    break;
                // After an empty match, try again one character further on.
                if (crlf < 0)
                    crlf = crlf_is_newline(re) ? 1 : 0;
                if (crlf && start + 1 < length && subject[start] == '\r' && subject[start + 1] == '\n') {
                    start += 2;
                } else {
                    start++;
                    while (start < length && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80)
                        start++;
                }
                empty = false;
                // An unanchored attempt from here may match empty again at
                // once, which is a new position and is recorded.
                continue;
            }
            if (rc < 0) {
                result = rc;
                break;
            }
            found.record(rc, ov, length);
            empty = ov[0] == ov[1];
            start = ov[1];
        }
    }
    if (result < -1) {
        // The interpreter keeps its backtracking memory in the record, and
        // a run stopped at a limit may have made it large: it is not kept.
        drop_record(x);
        object_error(reinterpret_cast<t_object *>(x), "PCRE match error %s", message_of(int(result)).c_str());
    }
    return result;
}

// The number of a reference as strtol reads it (base 0: 0x hexadecimal, a
// leading 0 octal); a few decimal digits, the usual case, are read here.
long group_number(const char *p, const char **after)
{
    if (p[0] >= '1' && p[0] <= '9') {
        long k = 0;
        int n = 0;
        while (n < 9 && p[n] >= '0' && p[n] <= '9')
            k = k * 10 + (p[n++] - '0');
        if (!(p[n] >= '0' && p[n] <= '9')) {
            *after = p + n;
            return k;
        }
    }
    char *end = nullptr;
    long k = std::strtol(p, &end, 0);
    *after = end;
    return k;
}

// Text built in place: on the stack up to a few hundred bytes, so that the
// substituted copy of a short subject allocates nothing but the result.
class Text
{
  public:
    void append(const char *s, size_t n)
    {
        if (!m_spilled && m_size + n < sizeof m_inline) [[likely]] {
            // Most runs are a few bytes, copied here rather than by a call.
            char *to = m_inline + m_size;
            if (n <= 16) {
                for (size_t i = 0; i < n; i++)
                    to[i] = s[i];
            } else {
                std::memcpy(to, s, n);
            }
            m_size += n;
            return;
        }
        spill(s, n);
    }
    // A text up to its zero byte, copied as it is read while it fits.
    void append(const char *s)
    {
        if (!m_spilled) [[likely]] {
            size_t at = m_size;
            while (*s && at + 1 < sizeof m_inline)
                m_inline[at++] = *s++;
            m_size = at;
            if (!*s)
                return;
        }
        append(s, std::strlen(s));
    }
    void push(char c) { append(&c, 1); }
    size_t size() const { return m_size; }
    // The text, a zero byte after it.
    const char *c_str()
    {
        if (m_spilled)
            return m_heap.c_str();
        m_inline[m_size] = '\0';
        return m_inline;
    }

  private:
    [[gnu::noinline]] void spill(const char *s, size_t n)
    {
        if (!m_spilled)
            m_heap.assign(m_inline, m_size);
        m_spilled = true;
        m_heap.append(s, n);
        m_size = m_heap.size();
    }

    char m_inline[512];
    std::string m_heap;
    size_t m_size = 0;
    bool m_spilled = false;
};

// A template read into runs of its text and references to groups. A
// reference keeps where the template's rest begins after its "%", which is
// what goes out in its place when the match has fewer groups; a reference
// to group 0 gives nothing and is left out.
struct Piece {
    size_t from, length;
    long group; // 0 for a run of text
};
struct Template {
    std::string text; // the template the pieces were read from
    std::vector<Piece> pieces;
};

// The pieces of the n bytes at templ: %N stands for group N (the number as
// strtol reads it with base 0), %% for %, and a % before anything else or
// at the end is itself.
void read_template(const char *templ, size_t n, std::vector<Piece> &pieces)
{
    auto run = [&pieces](size_t from, size_t length) {
        if (length == 0)
            return;
        if (!pieces.empty() && pieces.back().group == 0 && pieces.back().from + pieces.back().length == from)
            pieces.back().length += length;
        else
            pieces.push_back({from, length, 0});
    };
    size_t i = 0;
    for (; n >= 2 && i + 1 < n; i++) {
        if (templ[i] != '%') {
            // The text up to the next "%", the last byte left to the end.
            const void *mark = std::memchr(templ + i, '%', n - 1 - i);
            const size_t j = mark ? size_t(static_cast<const char *>(mark) - templ) : n - 1;
            run(i, j - i);
            i = j - 1; // the loop's step takes it to j
            continue;
        }
        const char next = templ[i + 1];
        if (next == '%') {
            run(i, 1);
            i++;
            continue;
        }
        if (next >= '0' && next <= '9') {
            const char *after = nullptr;
            const long k = group_number(templ + i + 1, &after);
            if (k != 0)
                pieces.push_back({i + 1, 0, k});
            i = size_t(after - templ) - 1;
            continue;
        }
        run(i, 2);
        i++;
    }
    if (i < n)
        run(i, n - i);
}

// The text of a group's atom.
[[gnu::always_inline]] inline void append_atom(const t_atom &a, Text &text)
{
    char number[400];
    if (a.type == A_SYM && a.value.w_sym) {
        text.append(a.value.w_sym->name);
    } else if (a.type == A_LONG) {
        const char *end = std::to_chars(number, number + sizeof number, a.value.w_long).ptr;
        text.append(number, size_t(end - number));
    } else if (a.type == A_FLOAT) {
        std::snprintf(number, sizeof number, "%f", a.value.w_float);
        text.append(number);
    }
}

// Appends the template (its n bytes at templ, read into pieces) with each
// reference replaced by its group of the ngroups groups: 0, or -1 after
// "only %d backreferences in result", the template's rest from the
// reference on going out as it is.
long expand(const char *templ, size_t n, const std::vector<Piece> &pieces, long ngroups, const t_atom *groups,
            Text &text)
{
    for (const Piece &p : pieces) {
        if (p.group == 0) {
            text.append(templ + p.from, p.length);
        } else if (p.group > ngroups) {
            error("only %ld backreferences in result\n", ngroups);
            text.append(templ + p.from, n - p.from);
            return -1;
        } else {
            append_atom(groups[p.group - 1], text);
        }
    }
    return 0;
}

// The object's template read into pieces, read again only when its text
// changed (the string is the caller's too); null without memory.
const Template *template_of(t_kivpcre *x)
{
    const char *templ = x->substitution ? string_getptr(x->substitution) : nullptr;
    if (!templ)
        templ = "";
    auto *t = static_cast<Template *>(x->prepared);
    if (t) [[likely]] {
        // A template is a few bytes: compared as it is read.
        const char *kept = t->text.c_str();
        size_t i = 0;
        while (kept[i] && kept[i] == templ[i])
            i++;
        if (i == t->text.size() && templ[i] == '\0')
            return t;
    }
    const size_t n = std::strlen(templ);
    try {
        if (!t) {
            t = new Template;
            x->prepared = t;
        }
        t->text.assign(templ, n);
        t->pieces.clear();
        read_template(t->text.data(), n, t->pieces);
    } catch (const std::bad_alloc &) {
        delete t;
        x->prepared = nullptr;
        return nullptr;
    }
    return t;
}

void drop_template(t_kivpcre *x)
{
    delete static_cast<Template *>(x->prepared);
    x->prepared = nullptr;
}

// The subject with each match (npos positions, two per match) replaced by
// the expanded template: 0, or -1 when the positions do not come in pairs.
long substitute_into(t_kivpcre *x, const char *subject, long npos, const t_atom *pos, long nmatch,
                     const t_atom *found, Text &text)
{
    if (npos % 2 != 0) {
        object_error(reinterpret_cast<t_object *>(x), "substring result array malformed\n");
        return -1;
    }
    const size_t length = std::strlen(subject);
    auto clamp = [length](const t_atom &a) {
        const t_atom_long v = a.type == A_LONG ? a.value.w_long : atom_getlong(&a);
        return v < 0 ? size_t(0) : size_t(v) > length ? length : size_t(v);
    };
    auto piece = [subject, &text](size_t from, size_t to) {
        size_t n = to > from ? to - from : 0;
        text.append(subject + from, n > k_maxtext ? k_maxtext : n);
    };
    static const Template s_none;
    const Template *t = x ? template_of(x) : &s_none;
    if (!t)
        return -1;
    size_t prev = 0;
    long m = 0; // index into found
    for (long k = 0; k + 1 < npos; k += 2) {
        size_t start = clamp(pos[k]), end = clamp(pos[k + 1]);
        long ngroups = 0;
        const t_atom *groups = nullptr;
        if (m + 1 < nmatch && found[m + 1].type == A_OBJ &&
            data_isatomarray(static_cast<const t_object *>(found[m + 1].value.w_obj))) {
            auto *array = reinterpret_cast<t_atomarray *>(found[m + 1].value.w_obj);
            ngroups = long(array->ac);
            groups = array->av;
            m += 2;
        } else {
            m += 1;
        }
        piece(prev, start);
        expand(t->text.data(), t->text.size(), t->pieces, ngroups, groups, text);
        prev = end > prev ? end : prev;
    }
    piece(prev, length);
    return 0;
}

// The same for an answer of execute (its matches where offsets has them),
// each match's groups read from its group array.
void substitute_answer(const char *subject, size_t length, const Offsets &found, const t_atomarray *answer,
                       const Template &t, Text &text)
{
    const long *counts = const_cast<Offsets &>(found).counts.data();
    const size_t *p = const_cast<Offsets &>(found).pairs.data();
    const t_atom *av = answer->av;
    size_t prev = 0;
    for (long m = 0, i = 0; m < const_cast<Offsets &>(found).counts.size(); m++) {
        const size_t start = p[0], end = p[1];
        p += 2 * counts[m];
        long ngroups = 0;
        const t_atom *groups = nullptr;
        if (counts[m] >= 2 && i + 1 < answer->ac && av[i + 1].type == A_OBJ) {
            auto *array = reinterpret_cast<const t_atomarray *>(av[i + 1].value.w_obj);
            ngroups = long(array->ac);
            groups = array->av;
            i += 2;
        } else {
            i += 1;
        }
        if (start > prev) {
            const size_t n = start - prev;
            text.append(subject + prev, n > k_maxtext ? k_maxtext : n);
        }
        expand(t.text.data(), t.text.size(), t.pieces, ngroups, groups, text);
        prev = end > prev ? end : prev;
    }
    const size_t n = length - prev;
    text.append(subject + prev, n > k_maxtext ? k_maxtext : n);
}

void define_class()
{
    t_kivclass *c = class_new("kivpcre", data_method(kivpcre_new), data_method(kivpcre_free),
                              long(sizeof(t_kivpcre)), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, data_method(kivpcre_execute), "execute", A_CANT, 0);
    class_addmethod(c, data_method(kivpcre_set_regex), "set", A_CANT, 0);
    class_addmethod(c, data_method(kivpcre_set_substitution_string), "set_substitution_string", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class.store(c, std::memory_order_release);
}

} // namespace

extern "C" {

void kivpcre_init(void)
{
    std::call_once(s_once, [] {
        common_symbols_init();
        define_class();
    });
}

t_kivpcre *kivpcre_new(const char *pattern, const char *substitution)
{
    kivpcre_init();
    t_kivclass *c = s_class.load(std::memory_order_acquire);
    auto *x = c ? static_cast<t_kivpcre *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->pattern = x->study = nullptr;
    x->substitution = nullptr;
    x->tables = nullptr;
    x->record = nullptr;
    x->prepared = nullptr;
    if (pattern) {
        kivpcre_set_regex(x, pattern);
        if (substitution)
            kivpcre_set_substitution_string(x, substitution);
    }
    return x;
}

void kivpcre_free(t_kivpcre *x)
{
    if (!x)
        return;
    release_pattern(x);
    drop_record(x);
    drop_template(x);
    if (x->substitution)
        object_free(x->substitution);
    x->substitution = nullptr;
}

long kivpcre_compile(t_kivpcre *x, const char *pattern, void **code, const unsigned char **tables)
{
    if (!x || !pattern || !code || !tables)
        return -1;
    *code = nullptr;
    *tables = nullptr;
    const unsigned char *made = pcre2_maketables(nullptr);
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    if (!made || !context) {
        pcre2_maketables_free(nullptr, made);
        pcre2_compile_context_free(context);
        object_error(reinterpret_cast<t_object *>(x), "PCRE compile error %s", "out of memory");
        return -1;
    }
    pcre2_set_character_tables(context, made);
    int err = 0;
    PCRE2_SIZE at = 0;
    pcre2_code *compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                         PCRE2_UTF, &err, &at, context);
    pcre2_compile_context_free(context);
    if (!compiled) {
        pcre2_maketables_free(nullptr, made);
        object_error(reinterpret_cast<t_object *>(x), "PCRE compile error %s", message_of(err).c_str());
        return -1;
    }
    *code = compiled;
    *tables = made;
    return 0;
}

void kivpcre_set_regex(t_kivpcre *x, const char *pattern)
{
    void *code = nullptr;
    const unsigned char *tables = nullptr;
    if (!x || kivpcre_compile(x, pattern, &code, &tables) != 0)
        return;
    release_pattern(x);
    x->pattern = code;
    x->tables = tables;
    // Machine code is an optimisation: without it the interpreter matches
    // the same way, so a failure to make it is no error.
    if (pcre2_jit_compile(code_of(code), PCRE2_JIT_COMPLETE) == 0)
        x->study = code;
}

t_string *kivpcre_set_substitution_string(t_kivpcre *x, const char *text)
{
    if (!x)
        return nullptr;
    if (x->substitution)
        object_free(x->substitution);
    x->substitution = string_new(text ? text : "");
    return x->substitution;
}

void kivpcre_append_single_atom(const char *text, t_atomarray *array)
{
    if (!array)
        return;
    if (!text)
        text = "";
    t_atom a;
    atom_of_text(text, std::strlen(text), &a);
    atomarray_appendatom(array, &a);
}

void kivpcre_add_result(long count, const size_t *offsets, const char *subject, t_atomarray *positions,
                        t_atomarray *matches)
{
    if (count < 1 || !offsets || !subject || !positions || !matches)
        return;
    Found found;
    add_match(count, offsets, subject, std::strlen(subject), found);
    make_groups(found);
    atomarray_appendatoms(positions, found.positions.size(), found.positions.data());
    atomarray_appendatoms(matches, found.matches.size(), found.matches.data());
}

long kivpcre_matches(t_kivpcre *x, const char *subject)
{
    if (!x || !x->pattern || !subject)
        return 0;
    // One match record and context per thread, made once: a yes or no
    // needs only the whole match's pair.
    struct Scratch {
        pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
        pcre2_match_context *context = pcre2_match_context_create(nullptr);
        Scratch()
        {
            if (context) {
                pcre2_set_match_limit(context, KIVPCRE_MATCHLIMIT);
                pcre2_set_depth_limit(context, KIVPCRE_DEPTHLIMIT);
            }
        }
        ~Scratch()
        {
            pcre2_match_data_free(data);
            pcre2_match_context_free(context);
        }
    };
    thread_local Scratch scratch;
    if (!scratch.data || !scratch.context)
        return 0;
    const int rc = pcre2_match(code_of(x->pattern), reinterpret_cast<PCRE2_SPTR>(subject), std::strlen(subject), 0, 0,
                               scratch.data, scratch.context);
    // 0 means the record was too small for the groups: still a match.
    return rc >= 0 ? 1 : 0;
}

long kivpcre_do_execute(t_kivpcre *x, void *code, const char *subject, t_atomarray *positions,
                        t_atomarray **matches)
{
    if (!x || !code || !subject || !positions || !matches)
        return -1;
    const size_t length = std::strlen(subject);
    Offsets found;
    long rc = collect(x, code_of(code), subject, length, found);
    Gathered<t_atom, 16> pairs;
    const size_t *p = found.pairs.data();
    for (long m = 0; m < found.counts.size(); m++) {
        t_atom a;
        atom_setlong(&a, t_atom_long(p[0]));
        pairs.push(a);
        atom_setlong(&a, t_atom_long(p[1]));
        pairs.push(a);
        p += 2 * found.counts.data()[m];
    }
    atomarray_appendatoms(positions, pairs.size(), pairs.data());
    if (rc != 0)
        return rc;
    return answer_of(found, subject, length, matches);
}

long kivpcre_prepare_substitution_string(const char *templ, t_atomarray *groups, t_string **out)
{
    if (!out)
        return -1;
    *out = string_new("");
    if (!*out)
        return -1;
    if (!templ)
        templ = "";
    long ngroups = 0;
    t_atom *av = nullptr;
    if (groups)
        atomarray_getatoms(groups, &ngroups, &av);
    Text text;
    const size_t n = std::strlen(templ);
    std::vector<Piece> pieces;
    try {
        read_template(templ, n, pieces);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    long result = expand(templ, n, pieces, ngroups, av, text);
    string_replace(*out, text.c_str());
    return result;
}

long kivpcre_substitute(t_kivpcre *x, const char *subject, t_atomarray *positions, t_atomarray *matches,
                        t_string *out)
{
    if (!subject || !positions || !matches || !out)
        return -1;
    long npos = 0, nmatch = 0;
    t_atom *pos = nullptr, *found = nullptr;
    atomarray_getatoms(positions, &npos, &pos);
    atomarray_getatoms(matches, &nmatch, &found);
    Text text;
    if (substitute_into(x, subject, npos, pos, nmatch, found, text) != 0)
        return -1;
    string_replace(out, text.c_str());
    return 0;
}

long kivpcre_execute(t_kivpcre *x, const char *subject, t_atomarray **matches, t_string **result)
{
    if (result)
        *result = nullptr;
    if (!x || !x->pattern || !subject || !matches)
        return -1;
    const size_t length = std::strlen(subject);
    Offsets found;
    long rc = collect(x, code_of(x->pattern), subject, length, found);
    if (rc != 0)
        return rc;
    if (answer_of(found, subject, length, matches) != 0)
        return -1;
    if (result && x->substitution) {
        const Template *t = template_of(x);
        if (!t)
            return -1;
        Text text;
        substitute_answer(subject, length, found, *matches, *t, text);
        t_string *out = string_new_len(text.c_str(), text.size());
        if (!out)
            return -1;
        *result = out;
    }
    return 0;
}

} // extern "C"
