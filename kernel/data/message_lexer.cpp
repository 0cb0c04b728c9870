// The message-text lexer: reads one atom at a time from text, deciding what
// is a number, a symbol, a quoted string, a separator or a dollar argument.
// The old lexer survives for loading old text patcher files.
#include "kernel/data/string_utils.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_memory.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{

std::atomic<long> s_oldreadatom{0};

constexpr long k_maxtoken = READATOM_BUFSIZE - 1;

// White space is the C library's, for bytes below 128 only, so that UTF-8
// text passes through unchanged; a table keeps the token loop cheap.
struct SpaceTable {
    bool space[256];
    SpaceTable()
    {
        for (int c = 0; c < 256; c++)
            space[c] = c < 128 && std::isspace(c);
    }
};
const SpaceTable s_space;

// The bytes that end a run of ordinary token bytes: inside quotes only a
// quote and a backslash; outside also white space and the separators that
// the flags leave as separators (index: 1 commas, 2 semicolons).
struct StopTables {
    bool unquoted[4][256];
    bool quoted[256];
    StopTables()
    {
        for (int c = 0; c < 256; c++) {
            quoted[c] = c == '"' || c == '\\';
            for (int mode = 0; mode < 4; mode++)
                unquoted[mode][c] = quoted[c] || (c < 128 && std::isspace(c)) || (c == ',' && (mode & 1)) ||
                                    (c == ';' && (mode & 2));
        }
    }
};
const StopTables s_stops;

inline bool is_space(char c)
{
    return s_space.space[static_cast<unsigned char>(c)];
}

char *thread_buffer()
{
    thread_local char t_buffer[READATOM_BUFSIZE];
    return t_buffer;
}

// Where a token is collected: the caller's buffer, or with string objects a
// growing block of which the caller's buffer gets the first bytes.
class Token
{
  public:
    Token(char *buffer, bool grow) : m_buffer(buffer), m_grow(grow) {}
    ~Token() { sysmem_freeptr(m_block); }
    Token(const Token &) = delete;
    Token &operator=(const Token &) = delete;

    bool full() const { return !m_grow && m_length >= k_maxtoken; }
    long length() const { return m_length; }
    char *text() { return m_block ? m_block : m_buffer; }

    // False only when a growing block could not grow (the token ends there).
    bool push(char c)
    {
        if (!m_grow) {
            if (m_length >= k_maxtoken)
                return false;
            m_buffer[m_length++] = c;
            return true;
        }
        if (!m_block) {
            m_capacity = READATOM_BUFSIZE;
            m_block = static_cast<char *>(sysmem_newptr(m_capacity));
            if (!m_block)
                return fallback(c);
        }
        if (m_length + 1 >= m_capacity) {
            char *bigger = static_cast<char *>(sysmem_newptr(m_capacity * 2));
            if (!bigger)
                return false;
            std::memcpy(bigger, m_block, size_t(m_length));
            sysmem_freeptr(m_block);
            m_block = bigger;
            m_capacity *= 2;
        }
        m_block[m_length++] = c;
        return true;
    }

    // Appends as many of the n bytes as fit; the number appended.
    long append(const char *p, long n)
    {
        if (!m_grow) {
            long room = k_maxtoken - m_length;
            if (n > room)
                n = room;
            std::memcpy(m_buffer + m_length, p, size_t(n));
            m_length += n;
            return n;
        }
        for (long k = 0; k < n; k++)
            if (!push(p[k]))
                return k;
        return n;
    }

    void truncate(long length)
    {
        if (length < m_length)
            m_length = length;
    }

    void remove_at(long index)
    {
        char *t = text();
        std::memmove(t + index, t + index + 1, size_t(m_length - index - 1));
        m_length--;
    }

    // Terminates the token; the caller's buffer holds its first bytes.
    void finish()
    {
        if (m_block) {
            m_block[m_length] = '\0';
            long n = m_length < k_maxtoken ? m_length : k_maxtoken;
            std::memcpy(m_buffer, m_block, size_t(n));
            m_buffer[n] = '\0';
        } else {
            m_buffer[m_length] = '\0';
        }
    }

  private:
    // Without a block the token is limited to the caller's buffer.
    bool fallback(char c)
    {
        m_grow = false;
        return push(c);
    }

    char *m_buffer;
    bool m_grow;
    char *m_block = nullptr;
    long m_capacity = 0;
    long m_length = 0;
};

// The number of bytes at the end of the n bytes at s that begin a UTF-8
// sequence without completing it (0 when the text ends on a whole one).
long incomplete_tail(const char *s, long n)
{
    for (long k = 1; k <= 3 && k <= n; k++) {
        auto c = static_cast<unsigned char>(s[n - k]);
        if ((c & 0xC0) == 0x80)
            continue;
        long need = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > k ? k : 0;
    }
    return 0;
}

// A token cut at the limit ends on a whole character: a sequence split by
// the cut goes to the next token, so the symbol stays valid UTF-8 and its
// written text reads back as the same symbol. The bytes move back only when
// they are the very bytes before the position (no quote between them), so
// the next call reads them in the state they were read in.
void cut_at_character(Token &tok, const char *t, long &i, long length)
{
    if (!tok.full() || i >= length || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80)
        return;
    long k = incomplete_tail(tok.text(), tok.length());
    if (k == 0 || k >= tok.length() || k > i ||
        std::memcmp(tok.text() + tok.length() - k, t + i - k, size_t(k)) != 0)
        return;
    tok.truncate(tok.length() - k);
    i -= k;
}

// Steps 6 to 8 of both lexers: dollar arguments, numbers, else a symbol (or
// a string object). `dollar`: the token's first byte in the text was "$".
void classify(Token &tok, bool dollar, bool strings, t_atom *a)
{
    tok.finish();
    const char *t = tok.text();
    long n = tok.length();
    if (dollar && n >= 2 && t[0] == '$' && t[1] >= '0' && t[1] <= '9') {
        if (n == 2) {
            a->type = A_DOLLAR;
            a->value.w_long = t[1] - '0';
            return;
        }
        if (!(t[2] >= '1' && t[2] <= '9')) {
            atom_setsym(a, gensym(t + 1));
            a->type = A_DOLLSYM;
            return;
        }
    }
    if (msgtext_number_atom(t, size_t(n), a))
        return;
    if (strings) {
        if (t_string *s = string_new(t)) {
            atom_setobj(a, s);
            return;
        }
    }
    atom_setsym(a, gensym(t));
}

} // namespace

bool msgtext_number_atom(const char *t, size_t n, t_atom *a)
{
    switch (msgtext_number_kind(t, n)) {
    case msgtext_decimal: {
        // Up to 18 digits cannot overflow, so they add up here as the C
        // library would; longer ones go to it for its saturation.
        const bool negative = t[0] == '-';
        const size_t digits = n - (negative ? 1 : 0);
        if (digits > 18) {
            atom_setlong(a, std::strtoll(t, nullptr, 10));
            return true;
        }
        t_atom_long v = 0;
        for (size_t i = negative ? 1 : 0; i < n; i++)
            v = v * 10 + (t[i] - '0');
        atom_setlong(a, negative ? -v : v);
        return true;
    }
    case msgtext_float:
        atom_setfloat(a, std::strtod(t, nullptr));
        return true;
    case msgtext_hex:
        atom_setlong(a, static_cast<t_atom_long>(std::strtoull(t + 2, nullptr, 16)));
        return true;
    case msgtext_not_number:
        break;
    }
    return false;
}

long cmdlex_setoldreadatom(long flag)
{
    return s_oldreadatom.exchange(flag);
}

long readatom(char *buffer, char **text, long *position, long length, t_atom *atom)
{
    return readatom_flags(buffer, text, position, length, atom, 0);
}

long readatom_flags(char *buffer, char **text, long *position, long length, t_atom *atom, unsigned long flags)
{
    if (s_oldreadatom.load(std::memory_order_relaxed))
        return readatom_old(buffer, text, position, length, atom);
    return readatom_new_flags(buffer, text, position, length, atom, flags);
}

long readatom_new_flags(char *buffer, char **text, long *position, long length, t_atom *atom,
                        unsigned long flags)
{
    if (!text || !*text || !position || !atom)
        return 0;
    const char *t = *text;
    long i = *position < 0 ? 0 : *position;
    const bool commas = !(flags & READATOM_COMMA), semis = !(flags & READATOM_SEMICOLON);
    while (i < length && is_space(t[i]))
        i++;
    if (i >= length) {
        *position = i;
        return 0;
    }
    if (t[i] == ';' && semis) {
        atom->type = A_SEMI;
        atom->value.w_long = 0;
        *position = i + 1;
        return 1;
    }
    if (t[i] == ',' && commas) {
        atom->type = A_COMMA;
        atom->value.w_long = 0;
        *position = i + 1;
        return 1;
    }
    const bool dollar = t[i] == '$';
    const bool strings = flags & READATOM_STRINGS;
    Token tok(buffer ? buffer : thread_buffer(), strings);
    bool quoting = false, quoted = false;
    const int mode = (commas ? 1 : 0) | (semis ? 2 : 0);
    while (i < length && !tok.full()) {
        // Ordinary bytes go in runs.
        const bool *stop = quoting ? s_stops.quoted : s_stops.unquoted[mode];
        long j = i;
        while (j < length && !stop[static_cast<unsigned char>(t[j])])
            j++;
        if (j > i) {
            long n = tok.append(t + i, j - i);
            bool partial = n < j - i;
            i += n;
            if (partial)
                break;
            continue;
        }
        char c = t[i];
        if (c == '\\') {
            // The escaped byte is stored whatever it is; a backslash at the
            // very end escapes nothing.
            if (++i >= length)
                break;
            if (!tok.push(t[i]))
                break;
            i++;
            continue;
        }
        if (c == '"') {
            quoting = !quoting;
            if (!quoting)
                quoted = true;
            i++;
            continue;
        }
        if (!quoting && (is_space(c) || (c == ';' && semis) || (c == ',' && commas)))
            break;
        if (!tok.push(c))
            break;
        i++;
    }
    cut_at_character(tok, t, i, length);
    // A quoted token that fills the buffer still owns its closing quote;
    // left behind, the quote would open a new run in the next call.
    if (quoting && tok.full() && i < length && t[i] == '"') {
        quoted = true;
        i++;
    }
    *position = i;
    if (quoted) {
        tok.finish();
        if (strings) {
            if (t_string *s = string_new(tok.text())) {
                atom_setobj(atom, s);
                return 1;
            }
        }
        atom_setsym(atom, gensym(tok.text()));
        return 1;
    }
    if (tok.length() == 0)
        return 0;
    classify(tok, dollar, strings, atom);
    return 1;
}

long readatom_old(char *buffer, char **text, long *position, long length, t_atom *atom)
{
    if (!text || !*text || !position || !atom)
        return 0;
    const char *t = *text;
    long i = *position < 0 ? 0 : *position;
    while (i < length && is_space(t[i]))
        i++;
    if (i >= length) {
        *position = i;
        return 0;
    }
    if (t[i] == ';' || t[i] == ',') {
        atom->type = t[i] == ';' ? A_SEMI : A_COMMA;
        atom->value.w_long = 0;
        *position = i + 1;
        return 1;
    }
    const bool dollar = t[i] == '$';
    Token tok(buffer ? buffer : thread_buffer(), false);
    bool quoting = false, runspace = false, quotekept = false;
    long runstart = 0, quoteat = 0;
    while (i < length && !tok.full()) {
        char c = t[i];
        if (c == '\\') {
            if (++i >= length)
                break;
            tok.push(t[i++]);
            continue;
        }
        if (c == ';' || c == ',') {
            // A separator right after an opening quote leaves a blank behind.
            if (quoting && quoteat == i - 1 && tok.push(' '))
                runspace = true;
            break;
        }
        if (c == '"') {
            if (!quoting) {
                quoting = true;
                runspace = false;
                runstart = tok.length();
                quoteat = i;
                quotekept = tok.push(c);
            } else {
                quoting = false;
                // A run with white space loses both quotes; one without keeps them.
                if (runspace && quotekept)
                    tok.remove_at(runstart);
                else
                    tok.push(c);
            }
            i++;
            continue;
        }
        if (is_space(c)) {
            if (!quoting)
                break;
            runspace = true;
        }
        tok.push(c);
        i++;
    }
    cut_at_character(tok, t, i, length);
    if (quoting && runspace && quotekept)
        tok.remove_at(runstart);
    *position = i;
    if (tok.length() == 0)
        return 0;
    classify(tok, dollar, false, atom);
    return 1;
}
