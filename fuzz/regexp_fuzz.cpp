// Fuzzing regular expressions: any pattern, template and subject (the input
// cut at its first two NUL bytes) must compile or be refused, and a match
// must give positions in pairs inside the subject, one atom per match text
// (then its group array) that is the atom the message lexer reads from that
// text (the text as a symbol when the lexer reads more or other than it),
// and a substituted text when a template is set. The first match is the
// one the library finds by itself, under the same limits.
#include "kiv.h"

#include "kernel/object/startup.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr size_t k_maxtext = 32767; // as the regular expressions keep a match

// The atom of text as the lexer's reading decides it.
t_atom expected_atom(const std::string &text)
{
    t_atom a;
    char *p = const_cast<char *>(text.c_str());
    long position = 0;
    const long length = long(text.size());
    if (length > 0 &&
        readatom_flags(nullptr, &p, &position, length, &a, READATOM_COMMA | READATOM_SEMICOLON) &&
        position >= length && (a.type == A_LONG || a.type == A_FLOAT || a.type == A_SYM))
        return a;
    atom_setsym(&a, gensym(text.c_str()));
    return a;
}

void check_same(const t_atom &got, const std::string &text)
{
    const t_atom want = expected_atom(text);
    if (got.type != want.type)
        std::abort();
    switch (got.type) {
    case A_LONG:
        if (got.value.w_long != want.value.w_long)
            std::abort();
        return;
    case A_FLOAT:
        if (std::memcmp(&got.value.w_float, &want.value.w_float, sizeof got.value.w_float) != 0)
            std::abort();
        return;
    case A_SYM:
        if (got.value.w_sym != want.value.w_sym)
            std::abort();
        return;
    default:
        std::abort();
    }
}

std::string piece(const std::string &subject, t_atom_long start, t_atom_long end)
{
    size_t n = size_t(end - start);
    return subject.substr(size_t(start), n > k_maxtext ? k_maxtext : n);
}

// The library's first match agrees with the first recorded one (an empty
// match at the very end is not recorded), and its failure with the result.
void check_first_match(t_kivpcre *x, const std::string &subject, long rc, const t_atom *pos, long npos)
{
    pcre2_match_context *context = pcre2_match_context_create(nullptr);
    pcre2_match_data *data = pcre2_match_data_create(KIVPCRE_MAXSUBSTRINGS, nullptr);
    if (!context || !data)
        std::abort();
    pcre2_set_match_limit(context, KIVPCRE_MATCHLIMIT);
    pcre2_set_depth_limit(context, KIVPCRE_DEPTHLIMIT);
    const int lib =
        pcre2_match(static_cast<pcre2_code *>(x->pattern), reinterpret_cast<PCRE2_SPTR>(subject.c_str()),
                    subject.size(), 0, 0, data, context);
    if (lib >= 0) {
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data);
        if (!(ov[0] == ov[1] && ov[0] == subject.size()) &&
            (npos < 2 || atom_getlong(&pos[0]) != t_atom_long(ov[0]) ||
             atom_getlong(&pos[1]) != t_atom_long(ov[1])))
            std::abort();
    } else if (lib == PCRE2_ERROR_NOMATCH ? rc != -1 : rc != lib) {
        std::abort();
    }
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t cut = input.find('\0');
    const std::string pattern = input.substr(0, cut);
    std::string templ, subject;
    bool has_templ = false;
    if (cut != std::string::npos) {
        const size_t cut2 = input.find('\0', cut + 1);
        if (cut2 == std::string::npos) {
            subject = input.substr(cut + 1);
        } else {
            has_templ = true;
            templ = input.substr(cut + 1, cut2 - cut - 1);
            subject = input.substr(cut2 + 1);
            subject = subject.substr(0, subject.find('\0'));
        }
    }
    t_kivpcre *x = kivpcre_new(pattern.c_str(), has_templ ? templ.c_str() : nullptr);
    if (!x)
        std::abort();
    if (!x->pattern) {
        object_free(x);
        return 0;
    }
    t_atomarray *positions = atomarray_new(0, nullptr);
    t_atomarray *matches = nullptr;
    const long rc = kivpcre_do_execute(x, x->pattern, subject.c_str(), positions, &matches);
    long npos = 0, nmatch = 0;
    t_atom *pos = nullptr, *found = nullptr;
    atomarray_getatoms(positions, &npos, &pos);
    if (npos % 2 != 0)
        std::abort();
    check_first_match(x, subject, rc, pos, npos);
    if (rc == 0) {
        if (!matches)
            std::abort();
        atomarray_getatoms(matches, &nmatch, &found);
        long m = 0;
        for (long k = 0; k < npos; k += 2) {
            const t_atom_long start = atom_getlong(&pos[k]), end = atom_getlong(&pos[k + 1]);
            if (start < 0 || end < start || size_t(end) > subject.size() || m >= nmatch)
                std::abort();
            check_same(found[m++], piece(subject, start, end));
            if (m < nmatch && found[m].type == A_OBJ) {
                long ng = 0;
                t_atom *groups = nullptr;
                atomarray_getatoms(reinterpret_cast<t_atomarray *>(found[m].value.w_obj), &ng, &groups);
                for (long g = 0; g < ng; g++)
                    if (groups[g].type != A_LONG && groups[g].type != A_FLOAT && groups[g].type != A_SYM)
                        std::abort();
                m++;
            }
        }
        if (m != nmatch)
            std::abort();
        object_free(matches);
    } else if (matches) {
        std::abort();
    }
    object_free(positions);

    matches = nullptr;
    t_string *text = nullptr;
    const long rc2 = kivpcre_execute(x, subject.c_str(), &matches, has_templ ? &text : nullptr);
    if (rc2 != rc || (rc2 == 0 && !matches) || (rc2 == 0 && has_templ && !text))
        std::abort();
    if (matches)
        object_free(matches);
    if (text)
        object_free(text);
    object_free(x);
    return 0;
}
