// Two small forms of dictionary content that are not JSON: the indented text
// the console and the patch-cord probe show for a dictionary, and blocks of
// bytes kept as a dictionary value in a 64-character text of the system's
// own, so that they survive a trip through a JSON file.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"

#include <cstring>
#include <string>

namespace
{

// ---------------------------------------------------------------- stringify

void dostringify(t_dictionary *d, std::string &out, long level);

// Appends nothing when the conversion fails. With size 0 and a null text, atom_gettext allocates
// the block itself, which is why it is freed here; the copy is there because the call takes a
// pointer to a non-const atom.
void atom_text(const t_atom &a, std::string &out)
{
    long size = 0;
    char *text = nullptr;
    t_atom copy = a;
    if (atom_gettext(1, &copy, &size, &text, 0) == 0 && text) {
        out += text;
        sysmem_freeptr(text);
    }
}

void dostringify(t_dictionary *d, std::string &out, long level)
{
    // Held from fetching the keys until they are freed, so that the key list and the values read
    // through it belong to the same state. Each nested dictionary takes its own lock in the
    // recursion.
    dictionary_transaction_lock(d);
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; i++) {
        // Three spaces for each level. With a holding 1 2 and b holding a dictionary with c as 3,
        // the text grows as "a: 1 2", "b: ", "   c: 3", each ended by a carriage return.
        out.append(size_t(3 * level), ' ');
        out += keys[i]->name;
        out += ": ";
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms_ext(d, keys[i], 0, &ac, &av);
        bool lastwasdict = false;
        for (long j = 0; j < ac; j++) {
            lastwasdict = false;
            if (av[j].type == A_OBJ && data_isdictionary(av[j].value.w_obj)) {
                // Nested lines are built with carriage returns like these
                // and all turned into line feeds at the end.
                out += '\r';
                dostringify(reinterpret_cast<t_dictionary *>(av[j].value.w_obj), out, level + 1);
                lastwasdict = true;
                continue;
            }
            atom_text(av[j], out);
            if (j + 1 < ac)
                out += ' ';
        }
        // A nested dictionary has ended its own last line, so a second line end here would leave a
        // blank line. The flag is reset for each atom, so only a dictionary in last place counts.
        if (!lastwasdict)
            out += '\r';
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    dictionary_transaction_unlock(d);
}

// ---------------------------------------------------------------- binary data

const char s_alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Index of every byte in the alphabet, -1 for the rest. Built once, before
// any thread can ask (a function-local static).
const signed char *inverse_alphabet()
{
    static const struct Table {
        signed char v[256];
        Table()
        {
            // Filling bytes with -1 gives -1 in each signed char. The loop stops at 64 so that the
            // terminating zero of s_alphabet does not become a valid character.
            std::memset(v, -1, sizeof v);
            for (int i = 0; i < 64; i++)
                v[static_cast<unsigned char>(s_alphabet[i])] = static_cast<signed char>(i);
        }
    } s_table;
    return s_table.v;
}

} // namespace

// *text is null only when memory runs out; a null or empty dictionary gives an empty text. The
// block comes from sysmem_newptr and is the caller's to free.
void dictionary_stringify(t_dictionary *d, char **text)
{
    if (!text)
        return;
    *text = nullptr;
    std::string out;
    if (d)
        dostringify(d, out, 0);
    // This also changes carriage returns that came in with a value, and the loop below then
    // removes the line ends at the very end of the text.
    for (char &c : out)
        if (c == '\r')
            c = '\n';
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    char *block = static_cast<char *>(sysmem_newptr(long(out.size() + 1)));
    if (!block)
        return;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *text = block;
}

// Bit 0 is the lowest bit of the first byte, and the first bit read becomes the lowest bit of the
// result. Bits beyond the data read as 0, which is what pads the last character of an encoded
// block.
t_atom_ulong getBitRange(const void *data, long bytes, long first, long count)
{
    if (!data || first < 0 || count <= 0)
        return 0;
    if (count > 64)
        count = 64;
    const auto *p = static_cast<const unsigned char *>(data);
    t_atom_ulong value = 0;
    for (long i = 0; i < count; i++) {
        long bit = first + i;
        long byte = bit / 8;
        if (byte >= bytes)
            break;
        if (p[byte] & (1u << (bit % 8)))
            value |= t_atom_ulong(1) << i;
    }
    return value;
}

// The mirror of getBitRange, with the same bit order. Bits that are 0 in value are cleared, not
// skipped, and bits outside the range keep their state. Bits beyond the data are dropped, and so
// the padding of the last character disappears on decoding.
void setBitRange(void *data, long bytes, long first, long count, t_atom_ulong value)
{
    if (!data || first < 0 || count <= 0)
        return;
    if (count > 64)
        count = 64;
    auto *p = static_cast<unsigned char *>(data);
    for (long i = 0; i < count; i++) {
        long bit = first + i;
        long byte = bit / 8;
        if (byte >= bytes)
            break;
        const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
        if ((value >> i) & 1)
            p[byte] |= mask;
        else
            p[byte] &= static_cast<unsigned char>(~mask);
    }
}

// Stores three atoms under key: the byte count, the type and the text. The count is needed because
// the text alone does not give it exactly: two characters carry 12 bits for a single byte.
t_kiv_err binarydata_appendtodictionary(const void *data, long bytes, t_symbol *key, t_symbol *type,
                                        t_dictionary *d)
{
    if (!d || !key || bytes < 0 || (bytes > 0 && !data))
        return KIV_ERR_GENERIC;
    // Bits divided by 6 and rounded up: 1 byte gives 13 / 6 = 2 characters, 3 bytes give 29 / 6 =
    // 4. A single byte 0xFF becomes "+C", index 63 from its low six bits and index 3 from the two
    // left.
    const long chars = long((8 * (long long)bytes + 5) / 6);
    char *text = static_cast<char *>(sysmem_newptr(chars + 1));
    if (!text)
        return KIV_ERR_GENERIC;
    for (long i = 0; i < chars; i++)
        text[i] = s_alphabet[getBitRange(data, bytes, 6 * i, 6)];
    text[chars] = 0;
    // The arguments of a variadic call are not converted to the type the receiver reads, so the
    // null is cast to a pointer here, and the 3 below is written as a long.
    t_string *s =
        static_cast<t_string *>(object_new(gensym("nobox"), gensym("string"), static_cast<void *>(nullptr)));
    if (!s) {
        sysmem_freeptr(text);
        return KIV_ERR_GENERIC;
    }
    // The string takes the block over.
    string_setptr(s, text);
    t_atom atoms[3];
    atom_setlong(&atoms[0], bytes);
    atom_setsym(&atoms[1], type ? type : ps_);
    atom_setobj(&atoms[2], s);
    auto *array = static_cast<t_atomarray *>(object_new(gensym("nobox"), gensym("atomarray"), 3L, atoms));
    if (!array) {
        object_free(s);
        return KIV_ERR_GENERIC;
    }
    // The array owns the string, the dictionary the array.
    atomarray_flags(array, 1);
    // From here on, freeing the array frees the string and its text too, so one object_free cleans
    // up after a failure.
    if (dictionary_appendatomarray(d, key, reinterpret_cast<t_object *>(array)) != 0) {
        object_free(array);
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

// On success the caller owns *data and frees it with sysmem_freeptr. On failure the three results
// are left untouched. One character outside the alphabet rejects the whole text.
t_kiv_err atomarray_decodebinarydata(t_atomarray *a, char **data, long *bytes, t_symbol **type)
{
    if (!a || !data || !bytes || !type)
        return KIV_ERR_GENERIC;
    long ac = 0;
    t_atom *av = nullptr;
    if (atomarray_getatoms(a, &ac, &av) != 0 || ac < 3 || !av)
        return KIV_ERR_GENERIC;
    const t_atom_long count = atom_getlong(&av[0]);
    if (count < 1 || av[2].type != A_OBJ || !data_isstring(av[2].value.w_obj))
        return KIV_ERR_GENERIC;
    const char *text = string_getptr(reinterpret_cast<t_string *>(av[2].value.w_obj));
    if (!text)
        return KIV_ERR_GENERIC;
    // Cleared memory, because a text shorter than the count calls for does not reach the last
    // bytes, which then stay zero.
    char *block = static_cast<char *>(sysmem_newptrclear(long(count)));
    if (!block)
        return KIV_ERR_GENERIC;
    const signed char *inverse = inverse_alphabet();
    for (long i = 0; text[i]; i++) {
        // The cast keeps bytes from 0x80 up as indexes 128 to 255; as a signed char they would
        // index before the table.
        const signed char index = inverse[static_cast<unsigned char>(text[i])];
        if (index < 0) {
            sysmem_freeptr(block);
            return KIV_ERR_GENERIC;
        }
        setBitRange(block, long(count), 6 * i, 6, t_atom_ulong(index));
    }
    *data = block;
    *bytes = long(count);
    *type = atom_getsym(&av[1]);
    return KIV_ERR_NONE;
}
