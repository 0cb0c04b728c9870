// Text files: reading with line-break conversion, encoding detection and
// conversion to UTF-8, and writing with a chosen line break.

#include "kernel/files/charset_internal.h"
#include "kiv_memory.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

constexpr long k_block = 4096;
constexpr long k_breaks =
    TEXTFILE_BREAKS_NATIVE | TEXTFILE_BREAKS_CR | TEXTFILE_BREAKS_CRLF | TEXTFILE_BREAKS_LF;

// The break text of the first break flag; "\n" when there is none.
const char *break_text(long flags)
{
    if (flags & TEXTFILE_BREAKS_NATIVE)
        return "\n";
    if (flags & TEXTFILE_BREAKS_CR)
        return "\r";
    if (flags & TEXTFILE_BREAKS_CRLF)
        return "\r\n";
    return "\n";
}

// Turns every line break of the input (CR, LF or CR LF) into `brk`. The
// CR state carries across calls, so that a CR LF split between two blocks
// is still one break.
struct break_converter {
    std::string brk;
    bool after_cr = false;

    void feed(const char *in, long n, std::string &out)
    {
        for (long i = 0; i < n; i++) {
            char c = in[i];
            if (c == '\r') {
                out += brk;
                after_cr = true;
            } else if (c == '\n') {
                if (!after_cr)
                    out += brk;
                after_cr = false;
            } else {
                out += c;
                after_cr = false;
            }
        }
    }
};

// Resizes `h` to at least `need` bytes; false when it cannot grow.
bool ensure(char **h, long need, long slack)
{
    if (sysmem_handlesize(h) >= need)
        return true;
    return sysmem_resizehandle(h, need + slack) == 0;
}

long remaining(t_filehandle fh, long limit)
{
    t_atom_long size = 0, pos = 0;
    if (sysfile_geteof(fh, &size) != 0)
        size = 0;
    if (sysfile_getpos(fh, &pos) == 0 && pos > 0)
        size = size > pos ? size - pos : 0;
    if (limit > 0 && limit < size)
        size = limit;
    return (long)size;
}

// Puts `text` into the handle, with a terminator when asked for.
bool store(char **h, const std::string &text, bool terminate)
{
    long n = (long)text.size() + (terminate ? 1 : 0);
    if (sysmem_resizehandle(h, n) != 0)
        return false;
    if (!text.empty())
        memcpy(*h, text.data(), text.size());
    if (terminate)
        (*h)[text.size()] = 0;
    return true;
}

// Detects the encoding of the handle's bytes and converts them to UTF-8 in
// place, without a byte-order mark. 0 or -1 (binary data, or a conversion
// that failed; the handle then keeps its bytes).
t_kiv_err to_utf8(char **h)
{
    long n = sysmem_handlesize(h);
    if (n == 0)
        return 0;
    t_symbol *enc = charset_whichencoding(*h, n, nullptr);
    const char *bom = "\xEF\xBB\xBF";
    if (enc == gensym("binary"))
        return -1;
    if (enc == gensym("utf-8")) {
        if (n > 2 && memcmp(*h, bom, 3) == 0) {
            memmove(*h, *h + 3, (size_t)(n - 3));
            sysmem_resizehandle(h, n - 3);
        }
        return 0;
    }
    iconv_t cd = charset_open(enc, gensym("utf-8"));
    if (cd == (iconv_t)-1)
        return -1;
    char *out = nullptr;
    long outn = 0;
    t_kiv_err err = n ? charset_run(cd, *h, n, &out, &outn) : 0;
    iconv_close(cd);
    if (err)
        return -1;
    long skip = (outn > 2 && memcmp(out, bom, 3) == 0) ? 3 : 0;
    bool ok = sysmem_resizehandle(h, outn - skip) == 0;
    if (ok && outn - skip > 0)
        memcpy(*h, out + skip, (size_t)(outn - skip));
    sysmem_freeptr(out);
    return ok ? 0 : -1;
}

} // namespace

t_kiv_err sysfile_readtextfile_low(t_filehandle fh, char **h, t_atom_long limit, long flags)
{
    if (!fh || !h)
        return 0;
    long waslocked = sysmem_lockhandle(h, 0);
    bool terminate = flags & TEXTFILE_TERMINATE;
    long size = remaining(fh, (long)limit);
    t_kiv_err result = 0;

    if (!(flags & k_breaks)) {
        if (sysmem_resizehandle(h, size + (terminate ? 1 : 0)) != 0) {
            result = -1;
        } else {
            t_atom_long n = size;
            if (size > 0 && sysfile_read(fh, &n, *h) != 0)
                result = -1;
            if (terminate)
                (*h)[n] = 0;
            if (!result && n != size)
                result = -1;
        }
        sysmem_lockhandle(h, waslocked);
        return result;
    }

    break_converter conv;
    conv.brk = break_text(flags);
    long slack = (terminate ? 1 : 0) + (conv.brk.size() == 2 ? 32 : 0);
    if (sysmem_resizehandle(h, size + (terminate ? 1 : 0)) != 0) {
        sysmem_lockhandle(h, waslocked);
        return -1;
    }
    long used = 0;
    long left = size;
    char block[k_block];
    std::string out;
    // The limit stops a converting read too, like a plain one.
    while (left > 0) {
        t_atom_long n = std::min<long>(k_block, left);
        sysfile_read(fh, &n, block);
        if (n <= 0)
            break;
        left -= (long)n;
        out.clear();
        conv.feed(block, (long)n, out);
        long need = used + (long)out.size() + (terminate ? 1 : 0);
        if (!ensure(h, need, slack)) {
            sysmem_lockhandle(h, waslocked);
            return -1;
        }
        memcpy(*h + used, out.data(), out.size());
        used += (long)out.size();
    }
    if (sysmem_resizehandle(h, used + (terminate ? 1 : 0)) != 0)
        result = -1;
    else if (terminate)
        (*h)[used] = 0;
    sysmem_lockhandle(h, waslocked);
    return result;
}

t_kiv_err sysfile_readtextfile(t_filehandle fh, char **h, t_atom_long limit, long flags)
{
    if (!fh || !h)
        return 0;
    if (flags & TEXTFILE_KEEP_ENCODING)
        return sysfile_readtextfile_low(fh, h, limit, flags);
    // The raw bytes are made UTF-8 first and their breaks converted after:
    // breaks of UTF-16 text are two bytes wide and would be torn apart.
    t_kiv_err err = sysfile_readtextfile_low(fh, h, limit, 0);
    if (err)
        return err;
    long waslocked = sysmem_lockhandle(h, 0);
    err = to_utf8(h);
    if (!err && (flags & (k_breaks | TEXTFILE_TERMINATE))) {
        std::string text(*h, (size_t)sysmem_handlesize(h));
        if (flags & k_breaks) {
            break_converter conv;
            conv.brk = break_text(flags);
            std::string out;
            out.reserve(text.size());
            conv.feed(text.data(), (long)text.size(), out);
            text.swap(out);
        }
        if (!store(h, text, flags & TEXTFILE_TERMINATE))
            err = -1;
    }
    sysmem_lockhandle(h, waslocked);
    return err;
}

t_kiv_err sysfile_writetextfile(t_filehandle fh, char **h, long flags)
{
    if (!fh || !h)
        return 0;
    long waslocked = sysmem_lockhandle(h, 1);
    long n = sysmem_handlesize(h);
    const char *text = *h;
    // A terminator is never written.
    if (n > 0 && text[n - 1] == 0)
        n--;
    t_kiv_err result = 0;
    if (flags == 0) {
        t_atom_long count = n;
        if (n > 0 && (sysfile_write(fh, &count, text) != 0 || count != n))
            result = -1;
    } else {
        std::string brk = break_text(flags);
        std::string buf;
        buf.reserve(k_block + 2);
        for (long i = 0; i < n && !result; i++) {
            char c = text[i];
            if (c == '\n') {
                buf += brk;
            } else if (c == '\r') {
                buf += brk;
                if (i + 1 < n && text[i + 1] == '\n')
                    i++;
            } else {
                buf += c;
            }
            if ((long)buf.size() > k_block - 1) {
                t_atom_long count = (t_atom_long)buf.size();
                if (sysfile_write(fh, &count, buf.data()) != 0 || count != (t_atom_long)buf.size())
                    result = -1;
                buf.clear();
            }
        }
        if (!result && !buf.empty()) {
            t_atom_long count = (t_atom_long)buf.size();
            if (sysfile_write(fh, &count, buf.data()) != 0 || count != (t_atom_long)buf.size())
                result = -1;
        }
    }
    if (!result) {
        t_atom_long pos = 0;
        if (sysfile_getpos(fh, &pos) != 0 || sysfile_seteof(fh, pos) != 0)
            result = -1;
    }
    sysmem_lockhandle(h, waslocked);
    return result;
}

short readtohandle(const char *name, int16_t path, char ***h, long *size)
{
    if (h)
        *h = nullptr;
    if (size)
        *size = 0;
    if (!name || !h)
        return 1;
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh) {
        error("%s: can't open", name);
        return 1;
    }
    t_atom_long eof = 0;
    if (sysfile_geteof(fh, &eof) != 0)
        eof = 0;
    char **mem = sysmem_newhandle((long)eof);
    if (!mem) {
        error("Not enough memory to open %s", name);
        sysfile_close(fh);
        return 1;
    }
    if (sysfile_readtextfile(fh, mem, 0, TEXTFILE_BREAKS_NATIVE) != 0) {
        error("%s: read failed", name);
        sysmem_freehandle(mem);
        sysfile_close(fh);
        return 1;
    }
    *h = mem;
    if (size)
        *size = sysmem_handlesize(mem);
    sysfile_close(fh);
    return 0;
}
