// The JSON reader. Objects become dictionaries, arrays atom arrays, strings
// string objects (or the message atoms ";", ",", "$n"), numbers longs or
// floats. Every document of the system is read here, so a direct loop reads
// each value where it starts, in place where it can; a text it does not take
// as it stands (a malformed one above all) is read again by a table-driven
// state machine over character classes, one table lookup per byte, which
// alone tells where and why a text is refused.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/byte_order_mark.h"
#include "kernel/data/data_classes.h"
#include "kernel/data/dictionary_internal.h"
#include "kernel/data/json_reader_internal.h"
#include "kernel/data/string_internal.h"
#include "kernel/object/symbols.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// Modes of the stack entries; the names are those of the messages.
enum { MODE_DONE = 1, MODE_DICTIONARY = 2, MODE_KEY = 3, MODE_DICTVALUE = 5, MODE_ARRAY = 9 };

// Why a parse failed, beyond what the state tells.
enum {
    REASON_NONE = 0,
    REASON_NUMBER_RANGE,
    REASON_UTF8,
    REASON_SURROGATE,
    REASON_NUL,
    REASON_DEPTH,
    REASON_TOOLONG,
    REASON_MEMORY,
    REASON_UNFINISHED,
    REASON_CONTROL,
    REASON_ZERO,   // a zero byte before the end of a text of known length
    REASON_MARK,   // a byte-order mark of another encoding than UTF-8
    REASON_OBJECTS // more objects than the reader's bound
};

// Character classes.
enum {
    C_SPACE,
    C_WHITE,
    C_LCURB,
    C_RCURB,
    C_LSQRB,
    C_RSQRB,
    C_COLON,
    C_COMMA,
    C_QUOTE,
    C_BACKS,
    C_SLASH,
    C_PLUS,
    C_MINUS,
    C_POINT,
    C_ZERO,
    C_DIGIT,
    C_LOW_A,
    C_LOW_B,
    C_LOW_C,
    C_LOW_D,
    C_LOW_E,
    C_LOW_F,
    C_LOW_L,
    C_LOW_N,
    C_LOW_R,
    C_LOW_S,
    C_LOW_T,
    C_LOW_U,
    C_ABCDF,
    C_E,
    C_ETC,
    NR_CLASSES
};

// States.
enum {
    S_GO,
    S_OBJECT,
    S_ARRAY,
    S_STRING,
    S_ESCAPE,
    S_U1,
    S_U2,
    S_U3,
    S_U4,
    S_VALUE,
    S_T1,
    S_T2,
    S_T3,
    S_F1,
    S_F2,
    S_F3,
    S_F4,
    S_N1,
    S_N2,
    S_N3,
    S_MINUS,
    S_ZERO,
    S_INT,
    S_FRAC,
    S_E,
    S_ESIGN,
    S_EXP,
    S_POINT,  // a point after integer digits: a digit must follow
    S_ZPOINT, // a point after a lone zero: "0.", as non-finite floats are written
    S_COLON,
    S_NEEDVALUE,
    S_NEEDKEY,
    NR_STATES
};

// Actions (negative targets).
enum {
    ACT_FAIL = -1,
    ACT_COLON = -2,
    ACT_COMMA = -3,
    ACT_QUOTE = -4,
    ACT_CLOSEARRAY = -5,
    ACT_OPENARRAY = -6,
    ACT_CLOSEVALUE = -7,
    ACT_OPENOBJECT = -8,
    ACT_CLOSEEMPTY = -9
};

struct Tables {
    signed char ascii_class[256];
    signed char transition[NR_STATES][NR_CLASSES];

    Tables()
    {
        for (int b = 0; b < 256; b++)
            ascii_class[b] = C_ETC;
        for (int b = 0; b < 32; b++)
            ascii_class[b] = -1;
        for (unsigned char b : {'\t', '\n', '\r'})
            ascii_class[b] = C_WHITE;
        ascii_class[int(' ')] = C_SPACE;
        const char *punct = "{}[]:,\"\\/+-.";
        for (int i = 0; punct[i]; i++)
            ascii_class[static_cast<unsigned char>(punct[i])] = static_cast<signed char>(C_LCURB + i);
        ascii_class[int('0')] = C_ZERO;
        for (int b = '1'; b <= '9'; b++)
            ascii_class[b] = C_DIGIT;
        const char *lower = "abcdeflnrstu";
        for (int i = 0; lower[i]; i++)
            ascii_class[static_cast<unsigned char>(lower[i])] = static_cast<signed char>(C_LOW_A + i);
        for (const char *u = "ABCDF"; *u; u++)
            ascii_class[static_cast<unsigned char>(*u)] = C_ABCDF;
        ascii_class[int('E')] = C_E;
        // Byte 160 is decided by its neighbours (see class_of); 161 up stay
        // "other".

        for (auto &row : transition)
            for (auto &t : row)
                t = ACT_FAIL;
        auto set = [this](int s, int c, int t) { transition[s][c] = static_cast<signed char>(t); };
        auto blanks = [&](int s, int t) {
            set(s, C_SPACE, t);
            set(s, C_WHITE, t);
        };
        auto ends_value = [&](int s) {
            blanks(s, S_VALUE);
            set(s, C_RCURB, ACT_CLOSEVALUE);
            set(s, C_RSQRB, ACT_CLOSEARRAY);
            set(s, C_COMMA, ACT_COMMA);
        };
        auto digits = [&](int s, int t) {
            set(s, C_ZERO, t);
            set(s, C_DIGIT, t);
        };
        auto exponent_mark = [&](int s) {
            set(s, C_LOW_E, S_E);
            set(s, C_E, S_E);
        };
        // The letters after the first of "true", "false" and "null", each
        // leading to the next state; the last ends the value.
        auto word = [&](int first, const char *rest) {
            for (int i = 0; rest[i]; i++)
                set(first + i, ascii_class[static_cast<unsigned char>(rest[i])],
                    rest[i + 1] ? first + i + 1 : S_VALUE);
        };
        auto hexdigits = [&](int s, int t) {
            digits(s, t);
            for (int c = C_LOW_A; c <= C_LOW_F; c++)
                set(s, c, t);
            set(s, C_ABCDF, t);
            set(s, C_E, t);
        };
        auto starts_value = [&](int s) {
            set(s, C_LCURB, ACT_OPENOBJECT);
            set(s, C_LSQRB, ACT_OPENARRAY);
            set(s, C_QUOTE, S_STRING);
            set(s, C_MINUS, S_MINUS);
            set(s, C_ZERO, S_ZERO);
            set(s, C_DIGIT, S_INT);
            set(s, C_LOW_F, S_F1);
            set(s, C_LOW_N, S_N1);
            set(s, C_LOW_T, S_T1);
        };

        blanks(S_GO, S_GO);
        set(S_GO, C_LCURB, ACT_OPENOBJECT);
        set(S_GO, C_LSQRB, ACT_OPENARRAY);

        blanks(S_OBJECT, S_OBJECT);
        set(S_OBJECT, C_RCURB, ACT_CLOSEEMPTY);
        set(S_OBJECT, C_QUOTE, S_STRING);

        blanks(S_ARRAY, S_ARRAY);
        starts_value(S_ARRAY);
        set(S_ARRAY, C_RSQRB, ACT_CLOSEARRAY);

        set(S_STRING, C_SPACE, S_STRING);
        for (int c = C_LCURB; c < NR_CLASSES; c++)
            set(S_STRING, c, S_STRING);
        set(S_STRING, C_QUOTE, ACT_QUOTE);
        set(S_STRING, C_BACKS, S_ESCAPE);

        for (int c : {C_QUOTE, C_BACKS, C_SLASH, C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T})
            set(S_ESCAPE, c, S_STRING);
        set(S_ESCAPE, C_LOW_U, S_U1);

        hexdigits(S_U1, S_U2);
        hexdigits(S_U2, S_U3);
        hexdigits(S_U3, S_U4);
        hexdigits(S_U4, S_STRING);

        blanks(S_VALUE, S_VALUE);
        set(S_VALUE, C_RCURB, ACT_CLOSEVALUE);
        set(S_VALUE, C_RSQRB, ACT_CLOSEARRAY);
        set(S_VALUE, C_COMMA, ACT_COMMA);

        word(S_T1, "rue");
        word(S_F1, "alse");
        word(S_N1, "ull");

        set(S_MINUS, C_ZERO, S_ZERO);
        set(S_MINUS, C_DIGIT, S_INT);

        ends_value(S_ZERO);
        set(S_ZERO, C_POINT, S_ZPOINT);
        exponent_mark(S_ZERO);

        ends_value(S_INT);
        set(S_INT, C_POINT, S_POINT);
        digits(S_INT, S_INT);
        exponent_mark(S_INT);

        digits(S_POINT, S_FRAC);

        // The writer's "0." for a value it cannot write stays readable; an
        // exponent after it does not.
        ends_value(S_ZPOINT);
        digits(S_ZPOINT, S_FRAC);

        ends_value(S_FRAC);
        digits(S_FRAC, S_FRAC);
        exponent_mark(S_FRAC);

        set(S_E, C_PLUS, S_ESIGN);
        set(S_E, C_MINUS, S_ESIGN);
        digits(S_E, S_EXP);

        digits(S_ESIGN, S_EXP);

        ends_value(S_EXP);
        digits(S_EXP, S_EXP);

        blanks(S_COLON, S_COLON);
        set(S_COLON, C_COLON, ACT_COLON);

        blanks(S_NEEDVALUE, S_NEEDVALUE);
        starts_value(S_NEEDVALUE);

        blanks(S_NEEDKEY, S_NEEDKEY);
        set(S_NEEDKEY, C_QUOTE, S_STRING);
    }
};

const Tables &tables()
{
    static const Tables s_tables;
    return s_tables;
}

inline bool is_number_state(int s)
{
    return s >= S_MINUS && s <= S_ZPOINT;
}

// States that stay as they are on blanks and line ends.
inline bool blank_state(int s)
{
    return s <= S_ARRAY || s == S_VALUE || s >= S_COLON;
}

// Plain bytes of a string: stored as they are and leave the state alone.
// 160 is not among them, as it may be white space.
inline bool plain_string_byte(unsigned char b)
{
    return b >= 0x20 && b != '"' && b != '\\' && b != 160;
}

constexpr uint64_t s_ones = 0x0101010101010101ULL;
constexpr uint64_t s_highs = 0x8080808080808080ULL;

// Nonzero when one of the eight bytes of w may be c (no false negatives).
inline uint64_t has_byte(uint64_t w, unsigned char c)
{
    uint64_t v = w ^ (s_ones * c);
    return (v - s_ones) & ~v & s_highs;
}

// Nonzero when one of the eight bytes of w may end a run of plain bytes: a
// control byte, a quote, a backslash or 160. (A false alarm only sends the
// word through the byte-wise test.)
inline uint64_t word_stops(uint64_t w)
{
    uint64_t below_blank = (w - s_ones * 0x20) & ~w & s_highs;
    return below_blank | has_byte(w, '"') | has_byte(w, '\\') | has_byte(w, 0xa0);
}

// The end of the run of blanks and tabs from `from` on.
inline t_atom_long blank_run(const unsigned char *text, t_atom_long from, t_atom_long size)
{
    t_atom_long q = from;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    while (q + 16 <= size) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + q));
        unsigned m =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab))));
        if (m != 0xffff)
            return q + __builtin_ctz(~m);
        q += 16;
    }
#endif
    while (q < size && (text[q] == ' ' || text[q] == '\t'))
        q++;
    return q;
}

// The high bits of n bytes, so that only texts with bytes from 128 up are
// checked for UTF-8.
inline unsigned high_bits(const unsigned char *s, t_atom_long n)
{
    uint64_t acc = 0;
    t_atom_long i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        acc |= w;
    }
    for (; i < n; i++)
        acc |= s[i];
    return (acc & s_highs) ? 0x80 : 0;
}

// The end of the run of plain string bytes from `from` on; the high bits of
// the bytes of the run are ORed into *high.
inline t_atom_long plain_run(const unsigned char *text, t_atom_long from, t_atom_long size, unsigned *high)
{
    t_atom_long q = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time, the first stop found exactly.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i nbsp = _mm_set1_epi8(char(0xa0));
    const __m128i control = _mm_set1_epi8(0x1f);
    int highs = 0;
    while (q + 16 <= size) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + q));
        __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, nbsp), _mm_cmpeq_epi8(_mm_min_epu8(v, control), v)));
        int m = _mm_movemask_epi8(stop);
        int h = _mm_movemask_epi8(v);
        if (m) {
            int n = __builtin_ctz(unsigned(m));
            highs |= h & ((1 << n) - 1);
            q += n;
            if (highs)
                *high |= 0x80;
            return q;
        }
        highs |= h;
        q += 16;
    }
    if (highs)
        *high |= 0x80;
#else
    t_atom_long start = q;
    while (q + 8 <= size) {
        uint64_t w;
        std::memcpy(&w, text + q, 8);
        if (word_stops(w))
            break;
        q += 8;
    }
    *high |= high_bits(text + start, q - start);
#endif
    unsigned acc = 0;
    while (q < size && plain_string_byte(text[q]))
        acc |= text[q++];
    *high |= acc & 0x80;
    return q;
}

} // namespace

struct _jsonreader {
    t_object ob;
    const char *text;
    t_atom_long size;
    t_atom_long position;
    int32_t state;
    t_symbol *key;
    t_atom_long error;
    t_atom_long line;
    t_atom_long linestart;
    t_atom_long column;
    t_atom_long finalmode;
    char *token;
    t_atom_long tokenlength;
    t_atom_long tokencapacity;
    t_atom_long escaped;
    t_atom_long deep;
    // What made the last parse fail when the state alone does not say it.
    int32_t reason;
    // Whether the last parse was read by the direct loop.
    int32_t direct;
    // The UTF-8 mark skipped before the text: positions count from after
    // it, as an editor counts characters.
    t_atom_long skipped;
    // The encoding of the mark that refused the text (REASON_MARK).
    const char *mark;
    // The objects one parse may make (0: no bound), and those it made.
    t_atom_long maxobjects;
    t_atom_long objects;
};

namespace
{

// Made once under the set-up lock; registration is retried until the class
// namespaces exist, should one be made before the object system is up.
// What a reader holds before it reads a text (its token buffer aside).
void clear_reading(t_jsonreader *x)
{
    x->position = 0;
    x->state = S_GO;
    x->key = nullptr;
    x->error = 0;
    x->line = 1;
    x->linestart = 0;
    x->column = 1;
    x->finalmode = -1;
    x->tokenlength = 0;
    x->escaped = 0;
    x->deep = 0;
    x->reason = REASON_NONE;
    x->mark = nullptr;
    x->objects = 0;
}

json_class s_reader_class;

jsonreader_limits s_limits = {JSONREADER_MAXDEPTH, JSONREADER_MAXTOKEN};

// Byte 160 is white space in Latin-1 text, but inside a UTF-8 sequence it is
// a continuation byte, which its lead byte (up to three bytes back) tells.
inline int class_of(const unsigned char *text, t_atom_long p, unsigned char b, const Tables &tab)
{
    if (b != 160)
        return tab.ascii_class[b];
    unsigned char b1 = p >= 1 ? text[p - 1] : 0;
    if ((b1 & 0xe0) == 0xc0 || (b1 & 0xf0) == 0xe0 || (b1 & 0xf8) == 0xf0)
        return C_ETC;
    if ((b1 & 0xc0) == 0x80) {
        unsigned char b2 = p >= 2 ? text[p - 2] : 0;
        if ((b2 & 0xf0) == 0xe0 || (b2 & 0xf8) == 0xf0)
            return C_ETC;
        if ((b2 & 0xc0) == 0x80) {
            unsigned char b3 = p >= 3 ? text[p - 3] : 0;
            if ((b3 & 0xf8) == 0xf0)
                return C_ETC;
        }
    }
    return C_WHITE;
}

// Strict UTF-8 (see json_utf8_sequence).
bool valid_utf8(const unsigned char *s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            i++;
            continue;
        }
        const size_t len = json_utf8_sequence(s + i, n - i);
        if (!len)
            return false;
        i += len;
    }
    return true;
}

// A stack entry: its mode and where its atoms begin on the shared atom
// stack. The atoms of all entries lie in one array, so an entry's atoms are
// always the top of it and handing them to the parent costs nothing.
// A dictionary's entry also keeps a filter of the keys stored in it so far
// (a bit for each key's symbol): a key whose bit is clear is new there and
// is stored without looking for it first; any other takes the full store,
// which finds a repeated key. The two words in the entry serve a small
// dictionary; one with many keys would fill them within its first hundred
// and then look up every key, each lookup a walk through entries scattered
// over the heap, so it gets words of its own, about a byte for each key,
// with two bits of the same word for each.
struct Frame {
    int32_t mode;
    t_atom_long start;
    uint64_t keys[2];
    t_symbol *key; // the direct loop's key for the container open inside this one
    t_atom_long filter; // the first of its filter words, when it has them
    uint64_t filtermask; // their count less one; 0: the two words above
};

// Dictionaries of more keys than this get filter words of their own.
constexpr t_atom_long k_small_filter_keys = 128;

// What a scan of the object opened at `position` finds: the colons at its
// first level, and whether the nesting inside it goes past ten levels.
struct BraceCount {
    t_atom_long position;
    t_atom_long colons;
    bool deep;
};

// A growable array of trivially copyable records in kernel memory; growth
// failures are reported, never thrown.
template <class T> struct Stack {
    T *items = nullptr;
    t_atom_long count = 0;
    t_atom_long capacity = 0;

    ~Stack() { sysmem_freeptr(items); }

    bool reserve(t_atom_long n)
    {
        if (n <= capacity)
            return true;
        t_atom_long cap = capacity ? capacity * 2 : 64;
        while (cap < n)
            cap *= 2;
        T *grown = static_cast<T *>(sysmem_newptr(long(cap * t_atom_long(sizeof(T)))));
        if (!grown)
            return false;
        if (count)
            std::memcpy(static_cast<void *>(grown), items, size_t(count) * sizeof(T));
        sysmem_freeptr(items);
        items = grown;
        capacity = cap;
        return true;
    }
    bool push(const T &v)
    {
        if (count == capacity && !reserve(count + 1))
            return false;
        items[count++] = v;
        return true;
    }
    T &top() { return items[count - 1]; }
};

class Parser
{
  public:
    Parser(t_jsonreader *x, const unsigned char *text, t_atom_long size) : x_(x), text_(text), size_(size) {}

    t_kiv_err run(t_atom *result, bool machine_only);

  private:
    t_jsonreader *x_;
    const unsigned char *text_;
    t_atom_long size_;
    Stack<Frame> frames_;
    Stack<t_atom> atoms_;
    t_atom_long depth_ = 0;  // containers open
    unsigned high_ = 0;      // OR of the token's bytes: tells whether it needs a UTF-8 check
    unsigned surrogate_ = 0; // a high surrogate escape waiting for its low half
    // Documents use few distinct keys over and over: the symbols of recent
    // short keys, by a hash of their text.
    // The hash is kept too: a key that only shares the slot is told apart
    // without reading the other symbol's text, which for the many distinct
    // keys of a large object lies anywhere in the symbol table.
    struct KeyCache {
        t_symbol *sym;
        size_t length;
        uint64_t hash;
    } keys_[256] = {};
    t_symbol *key_symbol(const char *s, size_t n);
    [[gnu::always_inline]] t_symbol *cached_key(const char *s, size_t n, uint64_t h);
    Stack<BraceCount> braces_;
    Stack<uint64_t> filters_; // the filter words of the large dictionaries open
    // The direct loop's members of plain values not yet stored: their keys,
    // as text in place or as a symbol, and their values on the atom stack,
    // the top ones. All belong to the innermost dictionary.
    struct HeldKey {
        const char *s;
        size_t n;
        t_symbol *sym;
        t_linklist *const *slot; // its slot in the dictionary, once asked for
    };
    Stack<HeldKey> held_;
    [[gnu::noinline]] bool hold_key(const char *s, size_t n);
    [[gnu::noinline]] bool store_held(Frame &f);   // the scans of every object, made in one pass
    t_atom_long nextbrace_ = -1; // -1: not made yet

    bool fail(int reason)
    {
        x_->reason = reason;
        return false;
    }

    // --- token
    bool token_reserve(t_atom_long extra)
    {
        t_atom_long need = x_->tokenlength + extra;
        if (need > s_limits.maxtoken)
            return fail(REASON_TOOLONG);
        if (need < x_->tokencapacity - 8)
            return true;
        t_atom_long cap = x_->tokencapacity;
        while (need >= cap - 8)
            cap *= 2;
        char *grown = static_cast<char *>(sysmem_resizeptr(x_->token, long(cap)));
        x_->token = grown;
        if (!grown) {
            x_->tokencapacity = 0;
            x_->tokenlength = 0;
            return fail(REASON_MEMORY);
        }
        x_->tokencapacity = cap;
        return true;
    }
    bool token_append(const unsigned char *from, t_atom_long n)
    {
        if (!token_reserve(n))
            return false;
        std::memcpy(x_->token + x_->tokenlength, from, size_t(n));
        x_->tokenlength += n;
        return true;
    }
    bool token_put(unsigned char b)
    {
        if ((x_->tokenlength >= x_->tokencapacity - 8 || x_->tokenlength >= s_limits.maxtoken) &&
            !token_reserve(1))
            return false;
        x_->token[x_->tokenlength++] = char(b);
        high_ |= b;
        return true;
    }
    bool token_put_codepoint(unsigned cp)
    {
        unsigned char buf[4];
        int n;
        if (cp < 0x80) {
            buf[0] = static_cast<unsigned char>(cp);
            n = 1;
        } else if (cp < 0x800) {
            buf[0] = static_cast<unsigned char>(0xc0 | (cp >> 6));
            buf[1] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
            n = 2;
        } else if (cp < 0x10000) {
            buf[0] = static_cast<unsigned char>(0xe0 | (cp >> 12));
            buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3f));
            buf[2] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
            n = 3;
        } else {
            buf[0] = static_cast<unsigned char>(0xf0 | (cp >> 18));
            buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3f));
            buf[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3f));
            buf[3] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
            n = 4;
        }
        for (int i = 0; i < n; i++)
            if (!token_put(buf[i]))
                return false;
        return true;
    }
    void token_begin()
    {
        x_->tokenlength = 0;
        x_->escaped = 0;
        high_ = 0;
        surrogate_ = 0;
    }

    // --- stack
    bool push_atom(const t_atom &a)
    {
        if (!atoms_.push(a)) {
            if (a.type == A_OBJ && a.value.w_obj)
                object_free(a.value.w_obj);
            return fail(REASON_MEMORY);
        }
        return true;
    }
    int top_mode() const { return frames_.count ? frames_.items[frames_.count - 1].mode : -1; }
    bool enter(int mode);
    bool leave(int mode);
    bool open_dictionary(t_atom_long at);
    bool store_entry(Frame &parent, t_symbol *key, t_atom &value);
    bool close_array(t_atom_long start);
    t_atom_long colons_at(t_atom_long at);
    void make_filter(Frame &f, t_atom_long keys);
    void drop_filter(const Frame &f)
    {
        if (f.filtermask)
            filters_.count = f.filter;
    }
    [[gnu::always_inline]] uint64_t &filter_word(Frame &f, const t_symbol *key, uint64_t *bits);
    bool count_braces();

    const char *terminated(const char *s, size_t n);
    bool end_number(int state);
    bool number_value(const char *s, const char *e, int state);
    bool end_string();
    bool string_value(const char *s, size_t n, bool key, bool escaped);
    bool escape_char(unsigned char b);
    bool hex_escape(t_atom_long p);

    bool direct(t_atom *result);
    bool direct_string(t_atom_long &p, const char **s, size_t *n, bool *escaped);
    t_kiv_err machine(t_atom *result);
    void free_partial();
};

bool Parser::enter(int mode)
{
    if (mode == MODE_DICTIONARY || mode == MODE_ARRAY) {
        if (depth_ >= s_limits.maxdepth)
            return fail(REASON_DEPTH);
        depth_++;
    }
    if (!frames_.push(Frame{mode, atoms_.count, {0, 0}, nullptr, 0, 0}))
        return fail(REASON_MEMORY);
    if (mode == MODE_DICTVALUE) {
        t_atom k;
        k.type = A_SYM;
        k.value.w_sym = x_->key;
        return push_atom(k);
    }
    if (mode == MODE_DICTIONARY)
        return open_dictionary(x_->position);
    return true;
}

// The dictionary of the object whose brace is at `at`, on the atom stack.
bool Parser::open_dictionary(t_atom_long at)
{
    // Each object costs far more memory than its few bytes of text.
    if (x_->maxobjects > 0 && ++x_->objects > x_->maxobjects)
        return fail(REASON_OBJECTS);
    // A small table is searched along one short chain: about six entries
    // to a slot, so that it makes few slot lists; in a large one every step
    // along a chain is a cache miss, so chains are kept shorter there.
    const t_atom_long colons = colons_at(at);
    const long slots = colons < 0 ? 0 : long(colons <= 64 ? colons / 6 : colons / 2) | 1;
    t_dictionary *d = dictionary_new_unlocked(slots);
    if (!d)
        return fail(REASON_MEMORY);
    t_atom a;
    a.type = A_OBJ;
    a.value.w_obj = reinterpret_cast<t_object *>(d);
    if (!push_atom(a))
        return false;
    if (colons > k_small_filter_keys)
        make_filter(frames_.top(), colons);
    return true;
}

// Filter words for a dictionary of about `keys` keys, eight bits for each.
// Without memory for them the two words of the entry serve, which only
// looks up more keys.
void Parser::make_filter(Frame &f, t_atom_long keys)
{
    t_atom_long words = 64;
    while (words * 8 < keys)
        words *= 2;
    const t_atom_long at = filters_.count;
    if (!filters_.reserve(at + words))
        return;
    std::memset(filters_.items + at, 0, size_t(words) * sizeof(uint64_t));
    filters_.count = at + words;
    f.filter = at;
    f.filtermask = uint64_t(words - 1);
}

// The filter word of key in the dictionary of f, and in *bits the bits of
// key there: all of them set when key may be stored in it already.
inline uint64_t &Parser::filter_word(Frame &f, const t_symbol *key, uint64_t *bits)
{
    const uint64_t h = (uint64_t(uintptr_t(key)) >> 4) * 0x9e3779b97f4a7c15ULL;
    if (f.filtermask) {
        *bits = (uint64_t(1) << (h >> 58)) | (uint64_t(1) << ((h >> 52) & 63));
        return filters_.items[f.filter + t_atom_long((h >> 24) & f.filtermask)];
    }
    *bits = uint64_t(1) << ((h >> 57) & 63);
    return f.keys[h >> 63];
}

// Stores value under key in the dictionary that is parent's first atom, which
// then owns it.
bool Parser::store_entry(Frame &parent, t_symbol *key, t_atom &value)
{
    uint64_t bits = 0;
    uint64_t &word = filter_word(parent, key, &bits);
    auto *d = reinterpret_cast<t_dictionary *>(atoms_.items[parent.start].value.w_obj);
    const t_kiv_err stored = (word & bits) == bits || !key ? dictionary_store_owned(d, key, &value)
                                                           : dictionary_store_new_owned(d, key, &value);
    word |= bits;
    if (stored != 0) {
        if (value.type == A_OBJ && value.value.w_obj)
            object_free(value.value.w_obj);
        return fail(REASON_MEMORY);
    }
    return true;
}

// The atoms from start up become an array, which takes their place.
bool Parser::close_array(t_atom_long start)
{
    t_atom_long ac = atoms_.count - start;
    t_atomarray *a = atomarray_new(long(ac), atoms_.items + start);
    if (!a || atomarray_getsize(a) != ac) {
        if (a)
            object_free(a);
        return fail(REASON_MEMORY);
    }
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    atoms_.count = start;
    t_atom r;
    r.type = A_OBJ;
    r.value.w_obj = reinterpret_cast<t_object *>(a);
    return push_atom(r);
}

// A JSON string read as a key or a symbol: strings never need to be kept as
// string objects there.
inline t_symbol *atom_keysym(t_atom *a)
{
    if (a->type == A_SYM)
        return a->value.w_sym;
    if (a->type == A_OBJ && a->value.w_obj) {
        string_toatom(a);
        if (a->type == A_SYM)
            return a->value.w_sym;
    }
    return nullptr;
}

bool Parser::leave(int mode)
{
    if (top_mode() != mode)
        return false;
    if (frames_.count < 2 && mode != MODE_DONE)
        return false;
    Frame f = frames_.top();
    t_atom *av = atoms_.items + f.start;
    t_atom_long ac = atoms_.count - f.start;
    switch (mode) {
    case MODE_DICTIONARY:
        // The dictionary atom simply stays on the atom stack, where it is now
        // the parent's latest atom.
        if (ac != 1)
            post("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
        if (ac >= 1 && av->type == A_OBJ)
            dictionary_finish_unlocked(reinterpret_cast<t_dictionary *>(av->value.w_obj));
        drop_filter(f);
        depth_--;
        frames_.count--;
        return true;
    case MODE_KEY: {
        x_->key = ac ? atom_keysym(av) : nullptr;
        for (t_atom_long i = 1; i < ac; i++)
            if (av[i].type == A_OBJ && av[i].value.w_obj)
                object_free(av[i].value.w_obj);
        atoms_.count = f.start;
        frames_.count--;
        return true;
    }
    case MODE_DICTVALUE: {
        t_symbol *key = ac ? atom_keysym(av) : nullptr;
        t_atom value;
        value.type = A_NOTHING;
        value.value.w_long = 0;
        if (ac > 1)
            value = av[1];
        atoms_.count = f.start;
        frames_.count--;
        Frame &parent = frames_.top();
        t_atom *pa = atoms_.items + parent.start;
        if (atoms_.count <= parent.start || pa->type != A_OBJ) {
            post("jsonreader_pop: MODE_OBJECT: e1 is not an obj!");
            if (value.type == A_OBJ && value.value.w_obj)
                object_free(value.value.w_obj);
            return true;
        }
        return store_entry(parent, key, value);
    }
    case MODE_ARRAY:
        frames_.count--;
        depth_--;
        return close_array(f.start);
    case MODE_DONE:
        frames_.count--;
        atoms_.count = f.start;
        return true;
    default:
        return false;
    }
}

// An estimate of the keys of the object whose brace is at `at`, for the
// size of its table and filter: a quick count of the colons at its first
// level, following the nesting of braces and not looking at quotes; -1 for
// none. Once an object nests deeper than ten levels the estimate stops for
// good, so that deep documents are not rescanned at every level. The scans
// of all objects are made together in one pass over the text, the first
// time a dictionary needs one, and then looked up in the order the objects
// open.
t_atom_long Parser::colons_at(t_atom_long at)
{
    if (x_->deep)
        return -1;
    if (nextbrace_ < 0 && !count_braces())
        return -1;
    while (nextbrace_ < braces_.count && braces_.items[nextbrace_].position < at)
        nextbrace_++;
    if (nextbrace_ >= braces_.count || braces_.items[nextbrace_].position != at)
        return -1;
    const BraceCount &b = braces_.items[nextbrace_];
    if (b.deep) {
        x_->deep = 1;
        return -1;
    }
    return b.colons;
}

// The first position from p on, eight bytes at a time, that may hold one of
// the bytes the brace count looks at ('{', '}', ':' or a zero), or the last
// few bytes of the text: the caller looks at the bytes one by one from there.
// In each word the lowest flagged byte is exact (a borrow only ever flags
// bytes above a real match).
inline t_atom_long next_mark(const unsigned char *text, t_atom_long p, t_atom_long size)
{
    if constexpr (std::endian::native != std::endian::little)
        return p; // the lowest byte of a word must come first in the text
    while (p + 8 <= size) {
        uint64_t v;
        std::memcpy(&v, text + p, 8);
        const uint64_t m = has_byte(v, '{') | has_byte(v, '}') | has_byte(v, ':') | has_byte(v, 0);
        if (m)
            return p + t_atom_long(__builtin_ctzll(m) / 8);
        p += 8;
    }
    return p;
}

// One pass over the text with a stack of the objects open: a colon counts
// for the innermost, and the object ten levels below the innermost one is
// then nested more than ten deep. Without memory for the counts the
// estimate is simply not made.
bool Parser::count_braces()
{
    nextbrace_ = 0;
    static const struct Marks {
        bool m[256] = {};
        Marks() { m[int('{')] = m[int('}')] = m[int(':')] = m[0] = true; }
    } s_marks;
    Stack<t_atom_long> open; // indexes into braces_
    // 1: go on, 0: the text ends here (a zero byte), -1: no memory.
    auto mark = [&](t_atom_long p, unsigned char b) {
        if (b == ':') {
            if (open.count)
                braces_.items[open.items[open.count - 1]].colons++;
        } else if (b == '{') {
            if (!braces_.push(BraceCount{p, 0, false}) || !open.push(braces_.count - 1))
                return -1;
            if (open.count > 10)
                braces_.items[open.items[open.count - 11]].deep = true;
        } else if (b == '}') {
            if (open.count)
                open.count--;
        } else {
            return 0;
        }
        return 1;
    };
    t_atom_long p = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, every mark of a chunk taken from its bit mask.
    const __m128i lcurb = _mm_set1_epi8('{');
    const __m128i rcurb = _mm_set1_epi8('}');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i zero = _mm_setzero_si128();
    for (; p + 16 <= size_; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text_ + p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lcurb), _mm_cmpeq_epi8(v, rcurb)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, zero)));
        for (unsigned m = unsigned(_mm_movemask_epi8(hit)); m; m &= m - 1) {
            const t_atom_long at = p + __builtin_ctz(m);
            const int r = mark(at, text_[at]);
            if (r < 0) {
                braces_.count = 0;
                return false;
            }
            if (r == 0)
                return true;
        }
    }
#endif
    for (; p < size_; p++) {
        p = next_mark(text_, p, size_);
        while (p < size_ && !s_marks.m[text_[p]])
            p++;
        if (p >= size_)
            break;
        const int r = mark(p, text_[p]);
        if (r < 0) {
            braces_.count = 0;
            return false;
        }
        if (r == 0)
            break;
    }
    return true;
}

// Powers of ten that a double holds exactly.
constexpr double s_exact_tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number of the grammar's form without an exponent whose digits, less the
// point, make an integer below 2^53 and that has at most 22 decimals: the
// integer and the power of ten are exact doubles, so their one quotient is
// the correctly rounded value, the very bits the C library reads from the
// text. False for anything else, which is left to the full conversion.
inline bool short_decimal(const char *s, const char *e, double *out)
{
    bool negative = *s == '-';
    if (negative)
        s++;
    uint64_t m = 0;
    int decimals = -1;
    int digits = 0;
    for (; s < e; s++) {
        char c = *s;
        if (c == '.') {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        // Leading zeros add nothing to the integer.
        if (m || c != '0')
            if (++digits > 15)
                return false;
        m = m * 10 + uint64_t(c - '0');
        if (decimals >= 0)
            decimals++;
    }
    if (decimals < 0 || decimals > 22)
        return false;
    double v = double(m) / s_exact_tens[decimals];
    *out = negative ? -v : v;
    return true;
}

bool Parser::end_number(int state)
{
    return number_value(x_->token, x_->token + x_->tokenlength, state == S_ZPOINT ? S_FRAC : state);
}

// The number in s..e, whose last state was `state`.
bool Parser::number_value(const char *s, const char *e, int state)
{
    t_atom a;
    if (state == S_ZERO || state == S_INT) {
        // Up to 18 digits cannot overflow: added up directly.
        if (e - s <= 18) {
            const char *d = s + (*s == '-');
            long long v = 0;
            for (; d < e; d++)
                v = v * 10 + (*d - '0');
            a.type = A_LONG;
            a.value.w_long = *s == '-' ? -v : v;
            return push_atom(a);
        }
        long long v = 0;
        auto r = std::from_chars(s, e, v);
        if (r.ec != std::errc() || r.ptr != e)
            return fail(REASON_NUMBER_RANGE);
        a.type = A_LONG;
        a.value.w_long = v;
    } else {
        double v = 0;
        if (state == S_FRAC && short_decimal(s, e, &v)) {
            a.type = A_FLOAT;
            a.value.w_float = v;
            return push_atom(a);
        }
        auto r = std::from_chars(s, e, v);
        if (r.ec != std::errc() || r.ptr != e) {
            // Underflow is a value (zero or subnormal, as the C library reads
            // it); only overflow is refused.
            const size_t n = size_t(e - s);
            const char *z = terminated(s, n);
            if (!z)
                return false;
            errno = 0;
            char *end = nullptr;
            v = std::strtod(z, &end);
            if (end != z + n || std::isinf(v))
                return fail(REASON_NUMBER_RANGE);
        }
        a.type = A_FLOAT;
        a.value.w_float = v;
    }
    return push_atom(a);
}

// The n bytes at s with a zero after them, for the calls that read up to one:
// the token itself, or a copy in it of text read in place.
const char *Parser::terminated(const char *s, size_t n)
{
    if (s != x_->token) {
        x_->tokenlength = 0;
        if (!token_append(reinterpret_cast<const unsigned char *>(s), t_atom_long(n)))
            return nullptr;
    }
    x_->token[n] = 0;
    return x_->token;
}

bool Parser::end_string()
{
    if (surrogate_)
        return fail(REASON_SURROGATE);
    const size_t n = size_t(x_->tokenlength);
    if ((high_ & 0x80) && !valid_utf8(reinterpret_cast<const unsigned char *>(x_->token), n))
        return fail(REASON_UTF8);
    return string_value(x_->token, n, top_mode() == MODE_KEY, x_->escaped != 0);
}

// The atom of a finished string of n checked bytes at s: a key only ever
// becomes a symbol; a value is a string object unless it is written as one
// of the message atoms (and no escape made it look like one).
bool Parser::string_value(const char *s, size_t n, bool key, bool escaped)
{
    t_atom a;
    if (key) {
        a.type = A_SYM;
        a.value.w_sym = key_symbol(s, n);
        if (!a.value.w_sym)
            return fail(REASON_MEMORY);
        return push_atom(a);
    }
    if (!escaped) {
        if (n == 1 && s[0] == ';') {
            a.type = A_SEMI;
            a.value.w_long = 0;
            return push_atom(a);
        }
        if (n == 1 && s[0] == ',') {
            a.type = A_COMMA;
            a.value.w_long = 0;
            return push_atom(a);
        }
        if (n >= 2 && s[0] == '$' && s[1] >= '1' && s[1] <= '9') {
            if (n == 2) {
                a.type = A_DOLLAR;
                a.value.w_long = s[1] - '0';
                return push_atom(a);
            }
            if (!(s[2] >= '1' && s[2] <= '9')) {
                const char *z = terminated(s, n);
                a.type = A_DOLLSYM;
                a.value.w_sym = z ? gensym(z + 1) : nullptr;
                if (!a.value.w_sym)
                    return fail(REASON_MEMORY);
                return push_atom(a);
            }
        }
    }
    t_string *str = string_new_len(s, n);
    if (!str)
        return fail(REASON_MEMORY);
    a.type = A_OBJ;
    a.value.w_obj = reinterpret_cast<t_object *>(str);
    return push_atom(a);
}

// The hash of a short key's text for the cache of recent keys, eight bytes
// at a time.
inline uint64_t key_hash(const char *s, size_t n)
{
    uint64_t h = n * 0x9e3779b97f4a7c15ULL;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdULL;
    }
    if (i < n) {
        uint64_t w = 0;
        std::memcpy(&w, s + i, n - i);
        h = (h ^ w) * 0xff51afd7ed558ccdULL;
    }
    return h;
}

// The symbol of a short key that the cache of recent keys holds, else null.
inline t_symbol *Parser::cached_key(const char *s, size_t n, uint64_t h)
{
    const KeyCache &slot = keys_[(h >> 56) & 255];
    if (slot.sym && slot.hash == h && slot.length == n && std::memcmp(slot.sym->name, s, n) == 0)
        return slot.sym;
    return nullptr;
}

t_symbol *Parser::key_symbol(const char *s, size_t n)
{
    // Texts that gensym may rewrite (three leading hyphens) are not kept.
    if (n >= 128 || (n >= 3 && s[0] == '-' && s[1] == '-' && s[2] == '-')) {
        const char *z = terminated(s, n);
        return z ? gensym(z) : nullptr;
    }
    const uint64_t h = key_hash(s, n);
    if (t_symbol *sym = cached_key(s, n, h))
        return sym;
    KeyCache &slot = keys_[(h >> 56) & 255];
    const char *z = terminated(s, n);
    if (!z)
        return nullptr;
    t_symbol *sym = gensym(z);
    if (sym && std::strlen(sym->name) == n) {
        slot.sym = sym;
        slot.length = n;
        slot.hash = h;
    }
    return sym;
}

bool Parser::escape_char(unsigned char b)
{
    if (surrogate_)
        return fail(REASON_SURROGATE);
    switch (b) {
    case 'b':
        return token_put(8);
    case 'f':
        return token_put(12);
    case 'n':
        return token_put(10);
    case 'r':
        return token_put(13);
    case 't':
        return token_put(9);
    default:
        return token_put(b); // " \ /
    }
}

// The fourth hex digit of a \u escape: the code point of this byte and the
// three before it. A surrogate pair is joined into its one character; half
// a pair is refused, as no UTF-8 text can hold it.
bool Parser::hex_escape(t_atom_long p)
{
    char hex[5] = {char(text_[p - 3]), char(text_[p - 2]), char(text_[p - 1]), char(text_[p]), 0};
    unsigned cp = unsigned(std::strtoul(hex, nullptr, 16));
    x_->escaped = 1;
    if (surrogate_) {
        if (cp < 0xdc00 || cp > 0xdfff)
            return fail(REASON_SURROGATE);
        cp = 0x10000 + ((surrogate_ - 0xd800) << 10) + (cp - 0xdc00);
        surrogate_ = 0;
        return token_put_codepoint(cp);
    }
    if (cp >= 0xd800 && cp <= 0xdbff) {
        surrogate_ = cp;
        return true;
    }
    if (cp >= 0xdc00 && cp <= 0xdfff)
        return fail(REASON_SURROGATE);
    // Texts and symbols end at a zero byte: taking one in would silently cut
    // the text there, and the next save would lose the rest.
    if (cp == 0)
        return fail(REASON_NUL);
    return token_put_codepoint(cp);
}

void Parser::free_partial()
{
    for (t_atom_long i = 0; i < atoms_.count; i++) {
        t_atom &a = atoms_.items[i];
        if (a.type == A_OBJ && a.value.w_obj)
            object_free(a.value.w_obj);
    }
    atoms_.count = 0;
    frames_.count = 0;
    filters_.count = 0;
    held_.count = 0;
}

// The members of a large dictionary are stored some at a time. A store into
// its table, and the lookup of a key that is new to the symbol table, reads
// memory that is anywhere by then; taking each step for all members of a batch before the
// next step lets those reads overlap, instead of each waiting for the one
// before. The batch is small enough that what its first step asked for is
// still at hand in the last.
constexpr t_atom_long k_held_members = 32;

// The key of a member whose value is being read: text in place is kept as it
// is; any other (in the token, which the next string overwrites, or one
// that key_symbol does not keep) becomes its symbol now.
bool Parser::hold_key(const char *s, size_t n)
{
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    if (u >= text_ && u < text_ + size_ && n < 128 && !(n >= 3 && s[0] == '-' && s[1] == '-' && s[2] == '-'))
        return held_.push(HeldKey{s, n, nullptr, nullptr});
    t_symbol *sym = key_symbol(s, n);
    return sym && held_.push(HeldKey{nullptr, 0, sym, nullptr});
}

// Stores the held members into the dictionary of f, in the order they were
// read.
bool Parser::store_held(Frame &f)
{
    const t_atom_long count = held_.count;
    if (!count)
        return true;
    HeldKey *keys = held_.items;
    t_atom *values = atoms_.items + atoms_.count - count;
    auto *d = reinterpret_cast<t_dictionary *>(atoms_.items[f.start].value.w_obj);
    // The symbols of the keys that documents repeat are found by the cache
    // of recent keys: only the rest is asked for ahead.
    for (t_atom_long j = 0; j < count; j++) {
        HeldKey &k = keys[j];
        if (!k.sym && !(k.sym = cached_key(k.s, k.n, key_hash(k.s, k.n))))
            symbols_prefetch(k.s, k.n);
    }
    bool ok = true;
    for (t_atom_long j = 0; j < count; j++) {
        if (!keys[j].sym && !(keys[j].sym = key_symbol(keys[j].s, keys[j].n))) {
            ok = fail(REASON_MEMORY);
            break;
        }
        keys[j].slot = dictionary_prefetch_slot(d, keys[j].sym);
        uint64_t bits;
        __builtin_prefetch(&filter_word(f, keys[j].sym, &bits));
    }
    if (ok) {
        for (int step = 1; step <= 2; step++)
            for (t_atom_long j = 0; j < count; j++)
                dictionary_prefetch_list(keys[j].slot, step);
    }
    t_atom_long j = 0;
    for (; ok && j < count; j++) {
        t_atom v = values[j];
        ok = store_entry(f, keys[j].sym, v);
    }
    // What was not stored is freed here (the value of a failed store is
    // freed by store_entry).
    for (; j < count; j++)
        if (values[j].type == A_OBJ && values[j].value.w_obj)
            object_free(values[j].value.w_obj);
    atoms_.count -= count;
    held_.count = 0;
    return ok;
}

// The direct loop: each value read where it starts, with no state per byte.
// It takes only texts that it reads exactly as the machine does, and hands
// everything else (any refusal, and the rare forms the machine allows, such
// as control bytes it skips or 160 as white space) back by returning false.

// Blanks and line ends from p on.
inline t_atom_long skip_blanks(const unsigned char *text, t_atom_long p, t_atom_long size)
{
    while (p < size) {
        const unsigned char b = text[p];
        if (b > ' ')
            return p;
        if (b == '\n' || b == '\r') {
            p++;
        } else if (b == ' ' || b == '\t') {
            p++;
            if (p < size && (text[p] == ' ' || text[p] == '\t'))
                p = blank_run(text, p, size);
        } else {
            return p;
        }
    }
    return p;
}

inline bool hex_digit(unsigned char b)
{
    return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f');
}

// The string whose opening quote is at p: its bytes are left in *s and *n,
// in the text itself when it has no escapes, and p moves past its closing
// quote.
bool Parser::direct_string(t_atom_long &p, const char **s, size_t *n, bool *escaped)
{
    const t_atom_long start = p + 1;
    unsigned high = 0;
    t_atom_long q = plain_run(text_, start, size_, &high);
    // Kept well inside the token limit, whose exact edge the machine tells.
    const t_atom_long room = s_limits.maxtoken - 16;
    if (q < size_ && text_[q] == '"') {
        const t_atom_long len = q - start;
        if (len > room)
            return false;
        if (high && !valid_utf8(text_ + start, size_t(len)))
            return false;
        *s = reinterpret_cast<const char *>(text_ + start);
        *n = size_t(len);
        *escaped = false;
        p = q + 1;
        return true;
    }
    token_begin();
    high_ = high;
    for (t_atom_long from = start;;) {
        const t_atom_long run = q - from;
        if (run > 0 && (run > room || !token_append(text_ + from, run)))
            return false;
        if (q >= size_ || x_->tokenlength > room)
            return false;
        const unsigned char b = text_[q];
        if (b == '"')
            break;
        if (b == '\\') {
            if (q + 1 >= size_)
                return false;
            const unsigned char c = text_[q + 1];
            if (c == 'u') {
                if (q + 5 >= size_ || !hex_digit(text_[q + 2]) || !hex_digit(text_[q + 3]) ||
                    !hex_digit(text_[q + 4]) || !hex_digit(text_[q + 5]) || !hex_escape(q + 5))
                    return false;
                q += 6;
            } else if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
                       c == 't') {
                if (!escape_char(c))
                    return false;
                q += 2;
            } else {
                return false;
            }
        } else if (b == 160 && !surrogate_ && class_of(text_, q, b, tables()) == C_ETC) {
            // Part of a UTF-8 sequence.
            if (!token_put(b))
                return false;
            q++;
        } else {
            return false;
        }
        // After the first half of a surrogate pair only its second may come.
        from = q;
        if (!surrogate_) {
            unsigned h = 0;
            q = plain_run(text_, q, size_, &h);
            high_ |= h;
        }
    }
    if (surrogate_)
        return false;
    if ((high_ & 0x80) &&
        !valid_utf8(reinterpret_cast<const unsigned char *>(x_->token), size_t(x_->tokenlength)))
        return false;
    *s = x_->token;
    *n = size_t(x_->tokenlength);
    *escaped = x_->escaped != 0;
    p = q + 1;
    return true;
}

bool Parser::direct(t_atom *result)
{
    const unsigned char *text = text_;
    const t_atom_long size = size_;
    const t_atom_long room = s_limits.maxtoken - 16;
    t_atom_long p = skip_blanks(text, 0, size);
    t_symbol *key = nullptr;
    const char *s = nullptr;
    size_t n = 0;
    bool escaped = false;
    bool held = false; // the value just read is a held member's
    if (p >= size || (text[p] != '{' && text[p] != '['))
        return false;

open:
    // text[p] opens a container.
    if (depth_ >= s_limits.maxdepth)
        return false;
    depth_++;
    {
        const bool dictionary = text[p] == '{';
        if (!frames_.push(Frame{dictionary ? MODE_DICTIONARY : MODE_ARRAY, atoms_.count, {0, 0}, nullptr, 0, 0}) ||
            (dictionary && !open_dictionary(p)))
            return false;
        p = skip_blanks(text, p + 1, size);
        if (p < size && text[p] == (dictionary ? '}' : ']')) {
            p++;
            goto close;
        }
        if (dictionary)
            goto member;
        goto value;
    }

member:
    // A key, its colon, and on to its value. In a large dictionary the key
    // of a plain value is held with it; a container's is stored once the
    // container is read, after the members held before it.
    if (p >= size || text[p] != '"' || !direct_string(p, &s, &n, &escaped))
        return false;
    p = skip_blanks(text, p, size);
    if (p >= size || text[p] != ':')
        return false;
    p = skip_blanks(text, p + 1, size);
    held = frames_.top().filtermask && p < size && text[p] != '{' && text[p] != '[';
    if (held) {
        if (!hold_key(s, n))
            return false;
    } else {
        if (!(key = key_symbol(s, n)) || (held_.count && !store_held(frames_.top())))
            return false;
        frames_.top().key = key;
    }

value:
    if (p >= size)
        return false;
    switch (text[p]) {
    case '{':
    case '[':
        goto open;
    case '"':
        if (!direct_string(p, &s, &n, &escaped) || !string_value(s, n, false, escaped))
            return false;
        break;
    case 't':
    case 'f':
    case 'n': {
        static const char *const words[] = {"true", "false", "null"};
        const char *w = words[text[p] == 't' ? 0 : text[p] == 'f' ? 1 : 2];
        const t_atom_long len = t_atom_long(std::strlen(w));
        if (size - p < len || std::memcmp(text + p, w, size_t(len)) != 0)
            return false;
        t_atom a;
        if (text[p] == 'n') {
            a.type = A_NOTHING;
            a.value.w_long = 0;
        } else {
            a.type = A_LONG;
            a.value.w_long = text[p] == 't';
        }
        p += len;
        if (!push_atom(a))
            return false;
        break;
    }
    default: {
        // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, and a lone zero
        // with a point and nothing more ("0.", the writer's stand-in for a
        // value it cannot write).
        const t_atom_long first = p;
        if (text[p] == '-')
            p++;
        int state;
        if (p < size && text[p] == '0') {
            p++;
            state = S_ZERO;
        } else if (p < size && text[p] >= '1' && text[p] <= '9') {
            while (++p < size && text[p] >= '0' && text[p] <= '9')
                ;
            state = S_INT;
        } else {
            return false;
        }
        if (p < size && text[p] == '.') {
            const t_atom_long point = p;
            while (++p < size && text[p] >= '0' && text[p] <= '9')
                ;
            if (p == point + 1 && (state != S_ZERO || (p < size && (text[p] == 'e' || text[p] == 'E'))))
                return false;
            state = S_FRAC;
        }
        if (p < size && (text[p] == 'e' || text[p] == 'E')) {
            p++;
            if (p < size && (text[p] == '+' || text[p] == '-'))
                p++;
            if (p >= size || text[p] < '0' || text[p] > '9')
                return false;
            while (++p < size && text[p] >= '0' && text[p] <= '9')
                ;
            state = S_EXP;
        }
        if (p - first > room || !number_value(reinterpret_cast<const char *>(text + first),
                                              reinterpret_cast<const char *>(text + p), state))
            return false;
        break;
    }
    }

stored:
    // The value just read is the top atom: it goes to its container, and
    // a comma or the container's end follows.
    {
        Frame &f = frames_.top();
        const bool dictionary = f.mode == MODE_DICTIONARY;
        if (dictionary && held) {
            held = false;
            if (held_.count >= k_held_members && !store_held(f))
                return false;
        } else if (dictionary) {
            t_atom v = atoms_.items[--atoms_.count];
            if (!store_entry(f, f.key, v))
                return false;
        }
        p = skip_blanks(text, p, size);
        if (p < size && text[p] == ',') {
            p = skip_blanks(text, p + 1, size);
            if (dictionary)
                goto member;
            goto value;
        }
        if (p < size && text[p] == (dictionary ? '}' : ']')) {
            p++;
            goto close;
        }
        return false;
    }

close:
    // The top container ends just before p.
    {
        if (held_.count && !store_held(frames_.top()))
            return false;
        const Frame f = frames_.top();
        frames_.count--;
        depth_--;
        drop_filter(f);
        if (f.mode == MODE_DICTIONARY)
            dictionary_finish_unlocked(reinterpret_cast<t_dictionary *>(atoms_.items[f.start].value.w_obj));
        else if (!close_array(f.start))
            return false;
        if (frames_.count)
            goto stored;
    }
    // Only blanks may follow the document; the machine tells of anything
    // else, a zero byte too.
    p = skip_blanks(text, p, size);
    if (p < size)
        return false;
    *result = atoms_.items[0];
    atoms_.count = 0;
    return true;
}

t_kiv_err Parser::run(t_atom *result, bool machine_only)
{
    t_jsonreader *x = x_;
    clear_reading(x);
    x->tokencapacity = 8192;
    x->token = static_cast<char *>(sysmem_newptr(8192));

    t_kiv_err err = 0;
    x->direct = x->token && !machine_only && direct(result);
    if (!x->direct) {
        // The machine reads the text again from its start, with a parser of
        // its own, and alone tells where and why a text is refused.
        free_partial();
        clear_reading(x);
        err = Parser(x, text_, size_).machine(result);
    }
    x->error = err ? -1 : 0;
    sysmem_freeptr(x->token);
    x->token = nullptr;
    x->tokenlength = 0;
    x->tokencapacity = 0;
    return err;
}

// The byte-wise machine: every text, with the line and column of each byte.
t_kiv_err Parser::machine(t_atom *result)
{
    const Tables &tab = tables();
    t_jsonreader *x = x_;
    const unsigned char *text = text_;
    const t_atom_long size = size_;

    bool ok = x->token != nullptr;
    if (!ok)
        x->reason = REASON_MEMORY;
    if (ok)
        ok = enter(MODE_DONE);

    int state = S_GO;
    t_atom_long p = 0;
    t_atom_long column = 1;
    // A line end starts the next line and its column (the "\n" of a "\r\n"
    // pair counts no line of its own); false for any other byte.
    auto line_end = [&](unsigned char c) __attribute__((always_inline))
    {
        if (c != '\n' && c != '\r')
            return false;
        x->linestart = p;
        column = 1;
        if (c == '\r' || !(p > 0 && text[p - 1] == '\r'))
            x->line++;
        return true;
    };
    for (; ok && p < size; p++) {
        unsigned char b = text[p];
        column++;
        // Runs of blanks and line ends between tokens, in one go: they leave
        // the state alone and only move the line and column.
        if (blank_state(state)) {
            for (;;) {
                if (b == ' ' || b == '\t') {
                    // Indentation: the blanks that follow, many at a time.
                    const t_atom_long q = blank_run(text, p + 1, size);
                    column += q - p - 1;
                    p = q - 1;
                } else if (!line_end(b)) {
                    break;
                }
                if (++p >= size)
                    break;
                b = text[p];
                column++;
            }
            if (p >= size)
                break;
        }
        // The text's length is known: a zero byte before its end would
        // drop the rest without a word.
        if (!b) {
            x->position = p;
            fail(REASON_ZERO);
            ok = false;
            break;
        }
        int cls = class_of(text, p, b, tab);
        if (cls < 0) {
            // Skipped between tokens; inside a string it would be lost
            // without a word, so the text is refused.
            if (state < S_STRING || state > S_U4)
                continue;
            x->position = p;
            fail(REASON_CONTROL);
            ok = false;
            break;
        }
        line_end(b);
        int t = tab.transition[state][cls];

        if (is_number_state(state) && !is_number_state(t)) {
            x->position = p;
            // After a minus sign, a point or an exponent mark the number is
            // not complete: nothing to convert, and the byte that ended it
            // is a syntax error in the value.
            if (state == S_MINUS || state == S_POINT || state == S_E || state == S_ESIGN) {
                state = ACT_FAIL;
                ok = false;
                break;
            }
            if (!end_number(state)) {
                ok = false;
                break;
            }
            state = t;
        }
        if (t == S_VALUE && (state == S_T3 || state == S_F4 || state == S_N3)) {
            t_atom a;
            if (state == S_N3) {
                a.type = A_NOTHING;
                a.value.w_long = 0;
            } else {
                a.type = A_LONG;
                a.value.w_long = state == S_T3 ? 1 : 0;
            }
            state = S_VALUE;
            if (!push_atom(a)) {
                x->position = p;
                ok = false;
                break;
            }
            continue;
        }
        if (t < 0) {
            x->position = p;
            int mode = top_mode();
            // The next state, once the stack has taken the step.
            auto moved = [&state](bool stepped, int next) {
                if (stepped)
                    state = next;
                return stepped;
            };
            switch (t) {
            case ACT_OPENOBJECT:
                ok = moved(enter(MODE_DICTIONARY) && enter(MODE_KEY), S_OBJECT);
                break;
            case ACT_CLOSEEMPTY:
                ok = moved(leave(MODE_KEY) && leave(MODE_DICTIONARY), S_VALUE);
                break;
            case ACT_CLOSEVALUE:
                ok = moved(leave(MODE_DICTVALUE) && leave(MODE_DICTIONARY), S_VALUE);
                break;
            case ACT_OPENARRAY:
                ok = moved(enter(MODE_ARRAY), S_ARRAY);
                break;
            case ACT_CLOSEARRAY:
                ok = moved(leave(MODE_ARRAY), S_VALUE);
                break;
            case ACT_QUOTE:
                ok = end_string();
                if (ok) {
                    if (mode == MODE_KEY)
                        state = S_COLON;
                    else if (mode == MODE_DICTVALUE || mode == MODE_ARRAY)
                        state = S_VALUE;
                    else
                        ok = false;
                }
                break;
            case ACT_COMMA:
                if (mode == MODE_ARRAY) {
                    state = S_NEEDVALUE;
                } else if (mode == MODE_DICTVALUE) {
                    ok = moved(leave(MODE_DICTVALUE) && enter(MODE_KEY), S_NEEDKEY);
                } else {
                    ok = false;
                }
                break;
            case ACT_COLON:
                ok = moved(leave(MODE_KEY) && enter(MODE_DICTVALUE), S_NEEDVALUE);
                break;
            default:
                ok = false;
                break;
            }
            if (!ok)
                break;
            continue;
        }
        if (is_number_state(t) || t == S_STRING) {
            bool stored;
            if (state == S_ESCAPE) {
                stored = escape_char(b);
            } else if (state == S_U4) {
                stored = hex_escape(p);
            } else if (state == S_STRING || is_number_state(state)) {
                stored = surrogate_ ? fail(REASON_SURROGATE) : token_put(b);
            } else {
                token_begin();
                stored = b == '"' ? true : token_put(b);
            }
            // The run of plain bytes that follows inside a string, in one go.
            if (stored && t == S_STRING && !surrogate_) {
                unsigned high = 0;
                t_atom_long q = plain_run(text, p + 1, size, &high);
                t_atom_long run = q - p - 1;
                if (run > 0) {
                    stored = token_append(text + p + 1, run);
                    if (stored) {
                        high_ |= high;
                        column += run;
                        p = q - 1;
                    }
                }
            }
            // Likewise the digits that follow in a number.
            if (stored && (t == S_INT || t == S_FRAC || t == S_EXP)) {
                t_atom_long q = p + 1;
                while (q < size && text[q] >= '0' && text[q] <= '9')
                    q++;
                t_atom_long run = q - p - 1;
                if (run > 0) {
                    stored = token_append(text + p + 1, run);
                    if (stored) {
                        column += run;
                        p = q - 1;
                    }
                }
            }
            if (!stored) {
                x->position = p;
                ok = false;
                break;
            }
        }
        state = t;
    }

    x->position = p < size ? p : size;
    x->column = column;
    x->state = state;
    x->finalmode = top_mode();

    t_kiv_err err = 0;
    t_atom value;
    value.type = A_NOTHING;
    value.value.w_long = 0;
    if (ok) {
        if (state == S_VALUE) {
            Frame &f = frames_.top();
            if (top_mode() != MODE_DONE) {
                err = -1;
                x->reason = REASON_UNFINISHED;
            } else {
                if (atoms_.count - f.start != 1)
                    post("jsonreader_parse: done but e->s_argc != 1");
                if (atoms_.count - f.start >= 1)
                    value = atoms_.items[f.start];
                for (t_atom_long i = f.start + 1; i < atoms_.count; i++)
                    if (atoms_.items[i].type == A_OBJ && atoms_.items[i].value.w_obj)
                        object_free(atoms_.items[i].value.w_obj);
                leave(MODE_DONE);
            }
        } else if (state != S_GO) {
            // The text ended inside a value: what was read is not the
            // document, so none of it is handed out.
            err = -1;
            x->reason = REASON_UNFINISHED;
        }
    } else {
        err = -1;
    }
    if (err)
        free_partial();
    else
        *result = value;
    return err;
}

const char *mode_name(t_atom_long mode)
{
    static const char *const names[] = {"unknown",   "done",  "dictionary", "key",    "string",
                                        "dictvalue", "value", "number",     "string", "array"};
    return mode >= 0 && mode <= 9 ? names[mode] : "unknown";
}

// The key as shown in messages: cut, so that a description always fits the
// caller's buffer.
void key_text(t_jsonreader *x, char *buf, size_t size)
{
    const char *k = x->key && x->key->name ? x->key->name : "<unknown>";
    std::snprintf(buf, size, "%.120s", k);
}

// The descriptions that need no more than the reason (the second where the
// failure is in a key).
struct reason_text {
    int reason;
    const char *text;
    const char *inkey;
};
constexpr reason_text s_reason_texts[] = {
    {REASON_NUMBER_RANGE, "parsing number, number out of range", nullptr},
    {REASON_UTF8, "parsing string, invalid UTF-8 text", "parsing key, invalid UTF-8 text"},
    {REASON_SURROGATE, "parsing unicode escape, unpaired surrogate", nullptr},
    {REASON_NUL, "parsing unicode escape, null character not allowed", nullptr},
    {REASON_MEMORY, "out of memory", nullptr},
    {REASON_CONTROL, "parsing string, control character not allowed",
     "parsing key, control character not allowed"},
    {REASON_ZERO, "zero byte before the end of the text", nullptr},
};

// The descriptions that need no more than the state the reader stopped in,
// from first to last; "%s" stands for "text ended while " where the text
// ended there.
struct state_text {
    int first;
    int last;
    const char *format;
};
constexpr state_text s_state_texts[] = {
    {S_GO, S_GO, "parsing object, possible missing initial '{' character"},
    {S_OBJECT, S_OBJECT, "%sparsing object"},
    {S_ARRAY, S_ARRAY, "%sparsing array"},
    {S_U1, S_U4, "%sparsing unicode escape"},
    {S_NEEDKEY, S_NEEDKEY, "%skey expected, possible extra comma or missing '}'"},
    {ACT_CLOSEEMPTY, ACT_CLOSEEMPTY, "'}' character unexpected (empty)"},
    {ACT_OPENOBJECT, ACT_OPENOBJECT, "'{' character unexpected"},
    {ACT_CLOSEVALUE, ACT_CLOSEVALUE, "'}' character unexpected"},
    {ACT_OPENARRAY, ACT_OPENARRAY, "'[' character unexpected"},
    {ACT_CLOSEARRAY, ACT_CLOSEARRAY, "']' character unexpected"},
    {ACT_QUOTE, ACT_QUOTE, "'\"' character unexpected"},
    {ACT_COMMA, ACT_COMMA, "',' character unexpected"},
    {ACT_COLON, ACT_COLON, "':' character unexpected"},
    {S_T1, S_F4, "%sparsing boolean"},
    {S_N1, S_N3, "%sparsing null"},
    {S_MINUS, S_ZPOINT, "%sparsing number"},
};

void state_string(t_jsonreader *x, char *out, size_t size)
{
    char key[128];
    key_text(x, key, sizeof(key));
    bool inkey = x->finalmode == MODE_KEY;
    for (const reason_text &r : s_reason_texts) {
        if (r.reason == x->reason) {
            std::snprintf(out, size, "%s", inkey && r.inkey ? r.inkey : r.text);
            return;
        }
    }
    switch (x->reason) {
    case REASON_DEPTH:
        std::snprintf(out, size, "nesting deeper than %ld levels", long(s_limits.maxdepth));
        return;
    case REASON_OBJECTS:
        std::snprintf(out, size, "more than %ld objects", long(x->maxobjects));
        return;
    case REASON_TOOLONG:
        std::snprintf(out, size, "%s longer than %ld bytes", is_number_state(x->state) ? "number" : "string",
                      long(s_limits.maxtoken));
        return;
    case REASON_MARK:
        std::snprintf(out, size, "%s byte-order mark: only UTF-8 text is read", x->mark ? x->mark : "");
        return;
    default:
        break;
    }
    const char *unfinished = x->reason == REASON_UNFINISHED ? "text ended while " : "";
    switch (x->state) {
    case S_STRING:
    case S_ESCAPE:
        std::snprintf(out, size, "%sparsing %s, possible missing quote", unfinished,
                      inkey ? "key" : "string");
        return;
    case S_VALUE:
        if (x->finalmode == MODE_DICTVALUE)
            std::snprintf(out, size, "%s',' or '}' character expected after value for key '%s'", unfinished,
                          key);
        else if (x->finalmode == MODE_ARRAY)
            std::snprintf(out, size, "%s',' or ']' character expected in array", unfinished);
        else
            std::snprintf(out, size, "%s',' or ']' or '}' character expected", unfinished);
        return;
    case S_COLON:
        if (x->finalmode == MODE_DICTVALUE || x->finalmode == MODE_KEY)
            std::snprintf(out, size, "%s':' character expected after key", unfinished);
        else
            std::snprintf(out, size, "%s':' character expected", unfinished);
        return;
    case S_NEEDVALUE:
        if (x->finalmode == MODE_DICTVALUE)
            std::snprintf(out, size, "%svalue expected for key '%s'", unfinished, key);
        else if (x->finalmode == MODE_ARRAY)
            std::snprintf(out, size, "%svalue expected in array, possible extra comma or missing ']'",
                          unfinished);
        else
            std::snprintf(out, size, "%svalue expected, possible extra comma", unfinished);
        return;
    case ACT_FAIL:
        if (x->finalmode == MODE_DICTVALUE)
            std::snprintf(out, size, "syntax error in value for key '%s'", key);
        else
            std::snprintf(out, size, "syntax error in %s", mode_name(x->finalmode));
        return;
    default:
        break;
    }
    for (const state_text &t : s_state_texts) {
        if (x->state >= t.first && x->state <= t.last) {
            // The formats are the table's own; those without "%s" leave the
            // prefix unread.
            std::snprintf(out, size, t.format, unfinished);
            return;
        }
    }
    std::snprintf(out, size, "state=%d", int(x->state));
}

} // namespace

void json_class_init(json_class &k, const char *name, method mnew, method mfree, long size,
                     std::initializer_list<json_class_method> methods)
{
    std::lock_guard<std::mutex> guard(k.lock);
    if (!k.c) {
        t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, 0);
        if (!c)
            return;
        for (const json_class_method &m : methods)
            class_addmethod(c, m.fn, m.name, A_CANT, 0);
        k.c = c;
    }
    if (!k.registered)
        k.registered = class_register(gensym("nobox"), k.c) == 0;
}

void jsonreader_initclass()
{
    if (!s_reader_class.registered.load(std::memory_order_acquire))
        json_class_init(s_reader_class, "jsonreader", data_method(jsonreader_new),
                        data_method(jsonreader_free), long(sizeof(t_jsonreader)),
                        {{data_method(jsonreader_parse), "parse"},
                         {data_method(jsonreader_parse_len), "parse_len"},
                         {data_method(jsonreader_errorstring), "errorstring"}});
}

namespace
{

t_kiv_err parse_text(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result, bool machine_only)
{
    if (!x || !text || !result || length < 0)
        return -1;
    if (length > 0 && text[length - 1] == 0)
        length--;
    const byte_order_mark mark = byte_order_mark_of(text, size_t(length));
    text += mark.skip;
    length -= t_atom_long(mark.skip);
    x->skipped = t_atom_long(mark.skip);
    x->text = text;
    x->size = length;
    if (mark.refused) {
        clear_reading(x);
        x->reason = REASON_MARK;
        x->mark = mark.refused;
        x->error = -1;
        x->direct = 0;
        return -1;
    }
    Parser parser(x, reinterpret_cast<const unsigned char *>(text), length);
    return parser.run(result, machine_only);
}

} // namespace

t_kiv_err jsonreader_parse_machine(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result)
{
    return parse_text(x, text, length, result, true);
}

bool jsonreader_readdirectly(const t_jsonreader *x)
{
    return x && x->direct;
}

jsonreader_limits jsonreader_setlimits(jsonreader_limits limits)
{
    jsonreader_limits old = s_limits;
    s_limits = limits;
    return old;
}

extern "C" {

t_jsonreader *jsonreader_new(void)
{
    jsonreader_initclass();
    if (!s_reader_class.c)
        return nullptr;
    (void)tables();
    auto *x = static_cast<t_jsonreader *>(object_alloc(s_reader_class.c));
    if (!x)
        return nullptr;
    x->text = nullptr;
    x->size = 0;
    x->token = nullptr;
    x->tokencapacity = 0;
    x->direct = 0;
    x->skipped = 0;
    x->maxobjects = 0;
    clear_reading(x);
    return x;
}

void jsonreader_free(t_jsonreader *x)
{
    if (x && x->token) {
        sysmem_freeptr(x->token);
        x->token = nullptr;
    }
}

t_kiv_err jsonreader_parse(t_jsonreader *x, const char *text, t_atom *result)
{
    if (!x || !text || !result)
        return -1;
    return jsonreader_parse_len(x, text, t_atom_long(std::strlen(text)), result);
}

t_kiv_err jsonreader_parse_len(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result)
{
    return parse_text(x, text, length, result, false);
}

t_kiv_err jsonreader_errorstring(t_jsonreader *x, const char *text, char *buffer)
{
    if (!buffer)
        return -1;
    if (!x || x->error == 0) {
        std::snprintf(buffer, JSONREADER_ERRORSTRING_SIZE, "error: none");
        return 0;
    }
    char description[256];
    state_string(x, description, sizeof(description));

    // The text before the stop, up to and including the byte there, with
    // every run of blanks and line ends shown as one blank.
    char excerpt[80];
    size_t n = 0;
    if (text)
        text += x->skipped;
    // A text in another encoding shows nothing that reads as text.
    if (text && x->size > 0 && x->reason != REASON_MARK) {
        t_atom_long last = x->position < x->size ? x->position : x->size - 1;
        t_atom_long first = last - 64 > 0 ? last - 64 : 0;
        bool blank = false;
        for (t_atom_long i = first; i <= last && n < sizeof(excerpt) - 1; i++) {
            char c = text[i];
            if (!c)
                break;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!blank)
                    excerpt[n++] = ' ';
                blank = true;
                continue;
            }
            blank = false;
            excerpt[n++] = c;
        }
    }
    excerpt[n] = 0;
    std::snprintf(buffer, JSONREADER_ERRORSTRING_SIZE, "%s: line=%ld, char=%ld, text='...%s'", description,
                  long(x->line), long(x->column), excerpt);
    return 0;
}

const char *json_skipsection(const char *text, const char *open, const char *close)
{
    if (!text || !open || !close || !*open || !*close || *text != *open)
        return nullptr;
    long balance = 0;
    bool quoted = false;
    for (const char *p = text; *p; p++) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (*p == *open) {
            balance++;
        } else if (*p == *close) {
            if (--balance == 0)
                return p + 1;
        }
    }
    return nullptr;
}

const char *json_skipobject(const char *text)
{
    return json_skipsection(text, "{", "}");
}

} // extern "C"

void jsonreader_setmaxobjects(t_jsonreader *x, t_atom_long most)
{
    if (x)
        x->maxobjects = most > 0 ? most : 0;
}

t_atom_long jsonreader_objects(const t_jsonreader *x)
{
    return x ? x->objects : 0;
}
