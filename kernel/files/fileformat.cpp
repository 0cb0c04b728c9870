// The file-type registry: one row per suffix-and-type pair in registration
// order, the rows of each type, and the content sniffers in installation
// order. Rows are indexed by their lower-cased suffix as well, so that a
// lookup by suffix costs one probe however many rows there are.

#include "kernel/files/files_seams.h"
#include "kiv_atoms.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"
#include "kernel/platform/filetypes.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <wctype.h>

namespace
{

// Rows tie a suffix to a four-character type, and sniffers recognise a type from a file's first
// bytes. Lookups try the suffix first and read content only when the caller allows it and the
// suffix is unknown, missing or shared by several types. fileformat_init fills both tables once;
// additions trigger it themselves, but queries do not and find no rows before it. One shared lock
// guards the tables and is not recursive, so methods release it before calling others that take
// it, and before file access or posting.
struct Row {
    t_symbol *suffix;
    t_fourcc type;
    t_atom_long flags;
    t_symbol *description;
    short ambiguous;
};

// At most one per type, since fileformat_installsniffer ignores a second. The data pointer is not
// owned, so what it points to must live as long as the sniffer can run.
struct Sniffer {
    t_fourcc type;
    long bytes;
    t_filesniffer_fn fn;
    const void *data;
};

// Also the upper limit for a sniffer's byte count and for the length of a pattern from
// fileformat_definesniffer.
constexpr long k_sniffbuffer = 256;

// The vector owns the rows through unique_ptr, so the plain pointers in the two maps stay valid
// when it grows. A row must therefore be entered in all three.
struct Registry {
    std::vector<std::unique_ptr<Row>> rows;
    std::unordered_map<t_fourcc, std::vector<Row *>> bytype;
    std::unordered_map<std::string, std::vector<Row *>> bysuffix; // lower-cased suffix
};

// Rows are added on the main thread while lookups may come from any thread.
std::shared_mutex s_lock;
// Null before filling and again after fileformat_shutdown; code that takes the lock has to allow
// for both.
std::unique_ptr<Registry> s_registry;
std::vector<Sniffer> s_sniffers;
// Match data of the sniffers installed here and by "definesniffer"; never freed.
std::vector<std::unique_ptr<std::vector<uint16_t>>> s_patterns;
// Filling happens once per process. A later fileformat_init does not rebuild a registry that was
// shut down.
std::once_flag s_init;
// Set as filling starts, so that the additions made by the filling itself do
// not wait for it.
std::atomic<bool> s_filling{false};

void ensure_init()
{
    // fileformat_add and fileformat_installsniffer come through here while fileformat_init is
    // still inside call_once; entering the same once_flag again from there would deadlock.
    if (!s_filling.load())
        fileformat_init();
}

std::string lower(const char *s)
{
    std::string out = s ? s : "";
    // tolower needs a value in the range of unsigned char; a negative char would be undefined
    // behaviour.
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

const char *empty()
{
    return "";
}

// The first row for a suffix; the caller holds the lock.
const Row *first_row(const std::string &lsuffix)
{
    // Registration order decides: ".pat" is added as kivb before TEXT, so its first row is the
    // kivb one.
    if (!s_registry)
        return nullptr;
    auto it = s_registry->bysuffix.find(lsuffix);
    return it == s_registry->bysuffix.end() || it->second.empty() ? nullptr : it->second.front();
}

// The last dot and what follows; empty without a dot.
std::string suffix_of(const char *name)
{
    const char *dot = name ? strrchr(name, '.') : nullptr;
    return dot ? std::string(dot) : std::string();
}

// ".b.xml" for "a.b.xml": the suffix with the one before ".xml"; empty when
// the double-suffix rule does not apply.
std::string double_suffix(const char *name)
{
    std::string s = suffix_of(name);
    if (lower(s.c_str()) != ".xml")
        return {};
    std::string n = name;
    // For "a.b.xml" xml is 3, and the search backwards from index 2 finds the dot at 1, giving
    // ".b.xml". For "b.xml" there is no earlier dot, and for a bare ".xml" xml is 0, so both give
    // an empty result.
    size_t xml = n.size() - s.size();
    size_t dot = xml ? n.rfind('.', xml - 1) : std::string::npos;
    if (dot == std::string::npos)
        return {};
    return n.substr(dot);
}

// The form in which the platform's file-type layer asks the registry. A name without a suffix and
// an unknown suffix both give 0.
t_fourcc registry_suffixtype(const char *name)
{
    t_fourcc type = 0;
    fileformat_type(name, &type);
    return type;
}

// Elements are 16 bits wide so that 0xFFFF, which no byte can equal, can stand for "any byte".
std::vector<uint16_t> *pattern(std::initializer_list<int> values)
{
    auto p = std::make_unique<std::vector<uint16_t>>();
    for (int v : values)
        p->push_back((uint16_t)v);
    s_patterns.push_back(std::move(p));
    return s_patterns.back().get();
}

std::vector<uint16_t> *pattern_text(const char *text)
{
    auto p = std::make_unique<std::vector<uint16_t>>();
    for (const char *c = text; *c; c++)
        p->push_back(*c == '?' ? 0xFFFF : (uint16_t)(unsigned char)*c);
    s_patterns.push_back(std::move(p));
    return s_patterns.back().get();
}

// The byte count is the pattern's own length, which fileformat_matchdatasniffer depends on.
void install_pattern(t_fourcc type, std::vector<uint16_t> *p)
{
    fileformat_installsniffer(type, fileformat_matchdatasniffer, (long)p->size(), p);
}

// Reads from the file until the buffer holds `want` bytes (or the file ends).
struct SniffState {
    // Shared by all sniffers tried on one file, so bytes read for one are not read again for the
    // next.
    unsigned char buf[k_sniffbuffer];
    long have = 0;
    t_atom_long size = 0;
    t_filehandle fh = nullptr;
    bool opened = false;
    bool failed = false;
    const char *name = nullptr;
    int16_t path = 0;

    // False only when the file could not be opened. A file that is merely short gives true with
    // fewer bytes in the buffer.
    bool fill(long want)
    {
        want = std::min(want, k_sniffbuffer);
        if (!name) // memory: everything there is was copied in
            return true;
        // The file is opened at the first request, so a search that finds no sniffer to run never
        // touches it.
        if (!opened) {
            opened = true;
            if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh) {
                fh = nullptr;
                failed = true;
                return false;
            }
            sysfile_geteof(fh, &size);
        }
        if (failed)
            return false;
        // Only the missing part is read. With 4 bytes held and 12 wanted, 8 are read from position
        // 4; if the file is just 10 bytes long, 6 are.
        if (want > have && size > have) {
            t_atom_long n = std::min<t_atom_long>(want, size) - have;
            if (sysfile_setpos(fh, SYSFILE_FROMSTART, have) == 0 && sysfile_read(fh, &n, buf + have) == 0)
                have += (long)n;
            else if (n > 0)
                have += (long)n;
        }
        return true;
    }
    ~SniffState()
    {
        if (fh)
            sysfile_close(fh);
    }
};

short run_sniff(SniffState &st, t_fourcc *type, const t_fourcc *types, long count)
{
    // The sniffers run on a copy, so the lock is not held during file access and a sniffer
    // function may itself use the registry.
    std::vector<Sniffer> sniffers;
    {
        std::shared_lock g(s_lock);
        sniffers = s_sniffers;
    }
    auto apply = [&](const Sniffer &s) -> bool {
        if (!st.fill(s.bytes))
            return false;
        // A sniffer gets no more bytes than it asked for, even if an earlier one caused more to be
        // read, and fewer when the data is short.
        long offered = std::min(s.bytes, st.have);
        return s.fn(st.fh, st.buf, 0, offered, st.size, s.data) != 0;
    };
    // Without a type list, installation order decides and the first match wins. The text sniffer
    // is installed first, so it is asked first.
    if (count <= 0 || !types) {
        for (const Sniffer &s : sniffers) {
            if (apply(s)) {
                *type = s.type;
                return 1;
            }
            // A file that cannot be opened ends the search at once, since the remaining sniffers
            // would fail in the same way.
            if (st.failed)
                return 0;
        }
        return 0;
    }
    // With a list, the caller's order of types decides instead of installation order, and types
    // without a sniffer are passed over.
    for (long i = 0; i < count; i++) {
        for (const Sniffer &s : sniffers) {
            if (s.type != types[i])
                continue;
            if (apply(s)) {
                *type = s.type;
                return 1;
            }
            if (st.failed)
                return 0;
        }
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- sniffers

long fileformat_textsniffer(t_filehandle, const unsigned char *bytes, long, long count, t_atom_long,
                            const void *)
{
    // Bytes from 0x80 up are tested as wide characters of the same value, so the answer for them
    // depends on the locale. No bytes at all count as text, so an empty file matches.
    for (long i = 0; i < count; i++) {
        unsigned c = bytes[i];
        bool ok =
            c < 0x80 ? (isprint((int)c) || isspace((int)c)) : (iswprint((wint_t)c) || iswspace((wint_t)c));
        if (!ok)
            return 0;
    }
    return 1;
}

long fileformat_kivbsniffer(t_filehandle, const unsigned char *bytes, long, long count, t_atom_long,
                            const void *)
{
    if (count < 5)
        return 0;
    return (bytes[0] == 2 || bytes[0] == 3) && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
           bytes[4] == 0x70;
}

long fileformat_matchdatasniffer(t_filehandle, const unsigned char *bytes, long, long count, t_atom_long,
                                 const void *data)
{
    const auto *p = (const std::vector<uint16_t> *)data;
    if (!p || p->empty())
        return 0;
    // A file shorter than the pattern is not of its type: a one-byte file
    // "M" is no MIDI file.
    if (count < (long)p->size())
        return 0;
    // Runs over count, not over the pattern, so count must not exceed the pattern's length;
    // install_pattern ensures this by registering exactly that length.
    for (long i = 0; i < count; i++)
        if ((*p)[(size_t)i] != 0xFFFF && (*p)[(size_t)i] != bytes[i])
            return 0;
    return 1;
}

// ---------------------------------------------------------------- building

void fileformat_init(void)
{
    std::call_once(s_init, [] {
        s_filling = true;
        {
            // The registry must exist before the first fileformat_add below, which does nothing
            // without one. The lock is dropped again because the additions take it themselves.
            std::unique_lock g(s_lock);
            if (!s_registry)
                s_registry = std::make_unique<Registry>();
        }
        struct Def {
            const char *suffix, *type;
            long flags;
            const char *description, *kind;
        };
        static const Def k_rows[] = {
            {".txt", "TEXT", 0, "Text file", "textfile"},
            {".kvo", "iLaX", 0, "External object", "object"},
            {".kvx", "iLaF", 0, "Windows 32-bit external object", "object"},
            {".kvx64", "kv64", 0, "Windows 64-bit external object", "object"},
            {".app", "APPL", 0, "Application", "application"},
            {".pat", "kivb", 0, nullptr, "patcher"},
            {".kvb", "kivb", 0, nullptr, "patcher"},
            {".pat", "TEXT", 0, nullptr, "patcher"},
            {".kvf", "kv@c", 0, "Collective", "collective"},
            {".help", "kivb", 1, nullptr, "helpfile"},
            {".help", "TEXT", 1, nullptr, "helpfile"},
            {".kivpat", "JSON", 0, "Kiv 5 patcher", "patcher"},
            {".kivhelp", "JSON", 1, "Kiv 5 help file", "helpfile"},
            {".strings", "TEXT", 0, nullptr, "stringsfile"},
            {".okvd", "okvd", 0, "Kiv for Tarn device", "kivfortarn"},
            {".kivsnap", "kv@s", 0, "Kiv Snapshot", "kivsnapshot"},
        };
        // Order matters: for a suffix listed twice the first row gives the default type, and for a
        // type with several suffixes the first is the one fileformat_typetofirstsuffix returns,
        // such as ".pat" for kivb.
        for (const Def &d : k_rows) {
            fileformat_add(gensym(d.suffix), gensym(d.type), d.flags,
                           d.description ? gensym(d.description) : nullptr, gensym(d.kind));
            if (strcmp(d.suffix, ".app") == 0)
                filesseam_filekind_seticon(gensym("object"), "object_icon.png");
        }
        fileformat_installsniffer(KIV_FOURCC('T', 'E', 'X', 'T'), fileformat_textsniffer, 16, nullptr);
        fileformat_installsniffer(KIV_FOURCC('k', 'i', 'v', 'b'), fileformat_kivbsniffer, 16, nullptr);
        install_pattern(KIV_FOURCC('k', 'v', '@', 'c'), pattern_text("kv@c"));
        install_pattern(KIV_FOURCC('A', 'I', 'F', 'F'), pattern_text("FORM????AIF"));
        install_pattern(KIV_FOURCC('N', 'x', 'T', 'S'), pattern_text(".snd"));
        install_pattern(KIV_FOURCC('W', 'A', 'V', 'E'), pattern_text("RIFF????WAVE"));
        install_pattern(KIV_FOURCC('M', 'i', 'd', 'i'), pattern_text("MThd"));
        install_pattern(KIV_FOURCC('G', 'I', 'F', 'f'), pattern_text("GIF"));
        // Start-of-image marker and the first byte of the next marker; the
        // rest of the first ten bytes differs between the JFIF and Exif forms.
        install_pattern(KIV_FOURCC('J', 'P', 'E', 'G'),
                        pattern({0xFF, 0xD8, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
        install_pattern(KIV_FOURCC('M', 'o', 'o', 'V'), pattern_text("????moov"));
        // Done last, so that the platform layer gets the lookup only once the built-in rows are in
        // place.
        filetypes_setregistry(registry_suffixtype);
    });
}

void fileformat_shutdown(void)
{
    // The callback is withdrawn before the rows go. Afterwards lookups find nothing and
    // fileformat_add drops its rows, while the sniffers and their patterns remain.
    filetypes_setregistry(nullptr);
    std::unique_lock g(s_lock);
    s_registry.reset();
}

void fileformat_add(t_symbol *suffix, t_symbol *type, t_atom_long flags, t_symbol *description,
                    t_symbol *kind)
{
    if (!suffix || !type)
        return;
    ensure_init();
    t_fourcc code = 0;
    fileformat_symtofiletype(type, &code);
    t_symbol *desc = description ? description : gensym(empty());
    {
        std::unique_lock g(s_lock);
        if (!s_registry)
            return;
        std::string key = lower(suffix->name);
        std::vector<Row *> &same = s_registry->bysuffix[key];
        // Suffix and type together identify a row. Adding the pair again replaces only the
        // description; the first spelling of the suffix and the first flags stay.
        Row *existing = nullptr;
        for (Row *r : same)
            if (r->type == code)
                existing = r;
        if (existing) {
            existing->description = desc;
        } else {
            s_registry->rows.push_back(std::make_unique<Row>(Row{suffix, code, flags, desc, 0}));
            Row *row = s_registry->rows.back().get();
            same.push_back(row);
            s_registry->bytype[code].push_back(row);
        }
        // Marks are never cleared.
        if (same.size() > 1)
            for (Row *r : same)
                r->ambiguous = 1;
    }
    // Called after the lock is released, and also for a pair that was already known, so a further
    // kind can be attached to it.
    if (kind && kind->name[0])
        filesseam_filekind_add(kind, suffix, code, desc);
}

void fileformat_addmulti(t_symbol *suffix, t_symbol *type, t_atom_long flags, t_symbol *description,
                         long kindcount, t_symbol **kinds)
{
    fileformat_add(suffix, type, flags, description, kindcount > 0 && kinds ? kinds[0] : nullptr);
    t_fourcc code = 0;
    fileformat_symtofiletype(type, &code);
    // The first kind went in with the row itself; the others are only reported to the kind
    // registry and add no rows.
    for (long i = 1; i < kindcount && kinds; i++)
        if (kinds[i] && kinds[i]->name[0])
            filesseam_filekind_add(kinds[i], suffix, code, description ? description : gensym(empty()));
}

void fileformat_installsniffer(t_fourcc type, t_filesniffer_fn fn, long bytecount, void *data)
{
    if (!fn)
        return;
    ensure_init();
    std::unique_lock g(s_lock);
    // The first sniffer for a type wins, so a later definition cannot replace a built-in one.
    for (const Sniffer &s : s_sniffers)
        if (s.type == type)
            return;
    // The sniffing buffer holds 256 bytes; a longer sniffer sees those.
    s_sniffers.push_back(Sniffer{type, std::clamp(bytecount, 0L, k_sniffbuffer), fn, data});
}

// ---------------------------------------------------------------- queries

short fileformat_sniff(const char *name, int16_t path, t_fourcc *type, const t_fourcc *types, long count)
{
    if (!name || !type)
        return 0;
    // Opens the file only when a sniffer asks for bytes, and closes it in the destructor on every
    // return.
    SniffState st;
    st.name = name;
    st.path = path;
    return run_sniff(st, type, types, count);
}

short fileformat_sniffdata(const void *data, t_atom_long size, t_fourcc *type, const t_fourcc *types,
                           long count)
{
    if (!type || (!data && size > 0))
        return 0;
    // With no name set, fill never opens a file and the sniffers work on the copied bytes with a
    // null file handle. At most 256 bytes are copied, while size still reports the full length; a
    // negative size counts as 0.
    SniffState st;
    st.have = (long)std::clamp<t_atom_long>(size, 0, k_sniffbuffer);
    if (st.have)
        memcpy(st.buf, data, (size_t)st.have);
    st.size = size < 0 ? 0 : size;
    return run_sniff(st, type, types, count);
}

short fileformat_filetype_foldertest(const char *name, int16_t path, t_fourcc *type, const t_fourcc *types,
                                     long count, long sniff, long foldertest)
{
    if (!name || !type)
        return 0;
    {
        std::shared_lock g(s_lock);
        if (!s_registry)
            return 0;
    }
    std::string suffix = suffix_of(name);
    t_fourcc packagetype = 0;
    // A plain folder is answered here. A package folder goes on to the suffix lookup with sniffing
    // turned off, and its system type is used only if no row matches.
    if (foldertest) {
        t_fourcc systype = 0;
        bool folder = path_namesfolder(path, name, 0);
        if (folder && filetypes_ispackagename(name, &systype)) {
            packagetype = systype;
            sniff = 0;
        } else if (folder) {
            *type = KIV_FOURCC('f', 'o', 'l', 'd');
            return 1;
        }
    }
    if (suffix.empty())
        return sniff ? fileformat_sniff(name, path, type, types, count) : 0;
    // A double suffix replaces the single one completely: "a.b.xml" is looked up as ".b.xml", not
    // as ".xml".
    std::string dbl = double_suffix(name);
    if (!dbl.empty())
        suffix = dbl;
    std::string key = lower(suffix.c_str());
    // The types are copied out because fileformat_sniff takes the lock itself.
    std::vector<t_fourcc> candidates;
    bool found = false, ambiguous = false;
    {
        std::shared_lock g(s_lock);
        auto it = s_registry->bysuffix.find(key);
        if (it != s_registry->bysuffix.end() && !it->second.empty()) {
            found = true;
            ambiguous = it->second.front()->ambiguous != 0;
            for (Row *r : it->second)
                candidates.push_back(r->type);
        }
    }
    if (found) {
        *type = candidates.front();
        // Content is read only to choose between the types sharing this suffix; the caller's own
        // type list plays no part. For ".pat" the candidates are kivb and TEXT, and if neither
        // sniffer matches the first one, kivb, stays.
        if (sniff && ambiguous) {
            t_fourcc sniffed = 0;
            if (fileformat_sniff(name, path, &sniffed, candidates.data(), (long)candidates.size()))
                *type = sniffed;
        }
        return 1;
    }
    if (sniff)
        return fileformat_sniff(name, path, type, types, count);
    *type = packagetype;
    return 1;
}

short fileformat_filetype(const char *name, int16_t path, t_fourcc *type, const t_fourcc *types, long count,
                          long sniff)
{
    return fileformat_filetype_foldertest(name, path, type, types, count, sniff, 1);
}

short fileformat_type(const char *name, t_fourcc *type)
{
    std::string suffix = suffix_of(name);
    // The result says only whether the name has a suffix. An unknown one returns 1 with type 0.
    // Only the last suffix counts here, without the double-suffix rule.
    if (suffix.empty())
        return 0;
    std::shared_lock g(s_lock);
    const Row *r = first_row(lower(suffix.c_str()));
    if (type)
        *type = r ? r->type : 0;
    return 1;
}

t_fourcc fileformat_suffixtotype(t_symbol *suffix)
{
    if (!suffix)
        return 0;
    std::shared_lock g(s_lock);
    // The suffix is passed with its dot, as it was registered; case does not matter.
    const Row *r = first_row(lower(suffix->name));
    return r ? r->type : 0;
}

t_atom_long fileformat_getflags(const char *name)
{
    std::string suffix = suffix_of(name);
    std::shared_lock g(s_lock);
    // The flags come from the first row for the suffix; 0 can mean no flags, no suffix or an
    // unknown one.
    const Row *r = suffix.empty() ? nullptr : first_row(lower(suffix.c_str()));
    return r ? r->flags : 0;
}

long fileformat_subok(t_symbol *suffix)
{
    if (!suffix)
        return 0;
    std::shared_lock g(s_lock);
    const Row *r = first_row(lower(suffix->name));
    // An unknown suffix gives 0, just as a help file's does.
    return r && !(r->flags & FILEFORMAT_FLAG_HELP);
}

void fileformat_typetosuffix_description(t_fourcc type, t_symbol **suffixes, t_symbol **descriptions,
                                         long *count)
{
    long n = 0;
    std::shared_lock g(s_lock);
    if (s_registry) {
        auto it = s_registry->bytype.find(type);
        if (it != s_registry->bytype.end()) {
            // Rows come in registration order and stop at FILEFORMAT_MAXSUFFIXES, so each array
            // passed in must have room for that many. Either array may be null when only the other
            // or the count is wanted.
            for (Row *r : it->second) {
                if (n >= FILEFORMAT_MAXSUFFIXES)
                    break;
                if (suffixes)
                    suffixes[n] = r->suffix;
                if (descriptions)
                    descriptions[n] = r->description;
                n++;
            }
        }
    }
    if (count)
        *count = n;
}

void fileformat_typetosuffix(t_fourcc type, t_symbol **suffixes, long *count)
{
    fileformat_typetosuffix_description(type, suffixes, nullptr, count);
}

void fileformat_typetofirstsuffix(t_fourcc type, t_symbol **suffix)
{
    t_symbol *s[FILEFORMAT_MAXSUFFIXES];
    long n = 0;
    fileformat_typetosuffix(type, s, &n);
    if (suffix)
        *suffix = n ? s[0] : gensym(empty());
}

long fileformat_suffixcouldmap(const char *name, t_fourcc type)
{
    std::string suffix = lower(suffix_of(name).c_str());
    // A name without a suffix rules nothing out, so it fits every type.
    if (suffix.empty())
        return 1;
    t_symbol *s[FILEFORMAT_MAXSUFFIXES];
    long n = 0;
    fileformat_typetosuffix(type, s, &n);
    for (long i = 0; i < n; i++)
        if (lower(s[i]->name) == suffix)
            return 1;
    return 0;
}

void fileformat_typesuffix(const char *name, char *suffix, const t_fourcc *types, long count)
{
    // The buffer must hold 64 characters. It receives the lower-cased suffix if one of the types
    // has it, and is otherwise left empty except for the double-suffix case at the end.
    if (!suffix)
        return;
    suffix[0] = 0;
    if (!name)
        return;
    std::string dbl = double_suffix(name);
    std::string mine = lower((dbl.empty() ? suffix_of(name) : dbl).c_str());
    if (!mine.empty()) {
        for (long t = 0; t < count && types; t++) {
            t_symbol *s[FILEFORMAT_MAXSUFFIXES];
            long n = 0;
            fileformat_typetosuffix(types[t], s, &n);
            for (long i = 0; i < n; i++) {
                if (lower(s[i]->name) == mine) {
                    snprintf(suffix, 64, "%s", mine.c_str());
                    return;
                }
            }
        }
    }
    // A double suffix that none of the types has falls back to its last part: "a.b.xml" gives
    // ".xml", while "b.xml" gives nothing unless a type lists ".xml".
    if (!dbl.empty())
        strcpy(suffix, ".xml");
}

void fileformat_stripsuffixnosub(char *name, const t_fourcc *types, long count, long flag)
{
    if (!name)
        return;
    char suffix[64];
    fileformat_typesuffix(name, suffix, types, count);
    if (!suffix[0])
        return;
    // Only the length of the suffix is used for cutting, so its lower-casing does no harm:
    // "Patch.PAT" with type kivb loses 4 of its 9 characters and becomes "Patch".
    size_t len = strlen(name), slen = strlen(suffix);
    if (slen > len)
        return;
    if (count > 0 && strcmp(suffix, ".xml") == 0) {
        // With types given, a bare ".xml" is cut only when it is one of theirs.
        bool listed = false;
        for (long t = 0; t < count && types && !listed; t++)
            listed = fileformat_suffixcouldmap("x.xml", types[t]) != 0;
        if (!listed)
            return;
    }
    // Unless flag is set, a help suffix stays on the name, so "x.help" is returned unchanged. The
    // lock is taken only here because the calls above lock for themselves.
    if (!flag && strcmp(suffix, ".xml") != 0) {
        std::shared_lock g(s_lock);
        const Row *r = first_row(suffix);
        if (r && (r->flags & FILEFORMAT_FLAG_HELP))
            return;
    }
    name[len - slen] = 0;
}

void fileformat_stripsuffix(char *name, const t_fourcc *types, long count)
{
    fileformat_stripsuffixnosub(name, types, count, 0);
}

void fileformat_suffix(const char *name, char *suffix)
{
    if (!suffix)
        return;
    // Keeps the case of the name, unlike fileformat_typesuffix, and cuts at 63 characters.
    snprintf(suffix, 64, "%s", suffix_of(name).c_str());
}

void fileformat_divide(const char *name, char *suffix, char *base)
{
    const char *n = name ? name : "";
    const char *dot = strrchr(n, '.');
    // A name whose only dot comes first, such as ".profile", is all base and has no suffix,
    // whereas suffix_of would treat it as all suffix.
    if (!dot || dot == n) {
        if (base && base != n)
            strcpy(base, n);
        if (suffix)
            suffix[0] = 0;
        return;
    }
    // Both parts are copied before anything is written, because base or suffix may be the same
    // buffer as name. "a.b.txt" gives "a.b" and ".txt". The caller's buffers must be large enough,
    // as no length is checked.
    std::string b(n, (size_t)(dot - n)), s(dot);
    if (suffix)
        strcpy(suffix, s.c_str());
    if (base)
        strcpy(base, b.c_str());
}

// ---------------------------------------------------------------- four-character codes

void fileformat_symtofiletype(t_symbol *s, t_fourcc *type)
{
    if (!type)
        return;
    // Short names are padded with blanks and longer ones cut after four characters, so "GIF"
    // becomes the code 'G', 'I', 'F', blank. A null symbol gives four blanks.
    char c[4] = {' ', ' ', ' ', ' '};
    const char *n = s ? s->name : "";
    for (int i = 0; i < 4 && n[i]; i++)
        c[i] = n[i];
    *type = KIV_FOURCC(c[0], c[1], c[2], c[3]);
}

void fileformat_typetostring(t_fourcc type, char *text)
{
    if (!text)
        return;
    // The first character is in the highest byte. The buffer needs five characters, including the
    // terminator.
    for (int i = 0; i < 4; i++)
        text[i] = (char)(type >> (24 - 8 * i));
    text[4] = 0;
}

void fileformat_filetypetosym(t_fourcc type, t_symbol **s)
{
    if (!s)
        return;
    char text[5];
    fileformat_typetostring(type, text);
    // Trailing blanks go; the first character always stays.
    for (int i = 3; i > 0 && text[i] == ' '; i--)
        text[i] = 0;
    *s = gensym(text);
}

// ---------------------------------------------------------------- type lists

void typelist_make(t_fourcc *types, long flags, short *count)
{
    // The output follows the order of this table, not that of the flag bits: for flags 0x3, "iLaX"
    // comes before the eight types of 0x1. Unused places in a group are null and are skipped.
    static const struct {
        long flag;
        const char *types[8];
    } k_groups[] = {
        {0x2, {"iLaX"}},  {0x1, {"JSON", "kivb", "TEXT", "VekX", "kPrj", "kZip", "kLsn", "kPak"}},
        {0x4, {"kv@c"}},  {0x8, {"okvd"}},
        {0x10, {"kv@s"}}, {0x20, {"gDSP", "gVZT"}},
        {0x40, {"kSnp"}},
    };
    short n = 0;
    for (const auto &g : k_groups) {
        if (!(flags & g.flag))
            continue;
        for (const char *t : g.types) {
            // Types beyond TYPELIST_MAX are dropped and not counted. A null types array still
            // yields the count.
            if (!t || n >= TYPELIST_MAX)
                continue;
            if (types)
                types[n] = KIV_FOURCC(t[0], t[1], t[2], t[3]);
            n++;
        }
    }
    if (count)
        *count = n;
}

short typelist_included(t_fourcc type, const t_fourcc *types, short count)
{
    // No list means no restriction, so every type is included.
    if (count <= 0 || !types)
        return 1;
    for (short i = 0; i < count; i++)
        if (types[i] == type)
            return 1;
    return 0;
}

// ---------------------------------------------------------------- messages of `kiv`

void fileformat_message(long argc, t_atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return;
    t_atom_long flags = 0;
    t_symbol *description = nullptr;
    std::vector<t_symbol *> kinds;
    long i = 2;
    // After suffix and type, an integer is taken as flags and the next symbol as the description.
    // Both are optional, but a kind can only follow a description, since the first symbol is
    // always read as one.
    if (i < argc && atom_gettype(argv + i) == A_LONG)
        flags = atom_getlong(argv + i++);
    if (i < argc && atom_gettype(argv + i) == A_SYM)
        description = atom_getsym(argv + i++);
    for (; i < argc; i++)
        if (atom_gettype(argv + i) == A_SYM)
            kinds.push_back(atom_getsym(argv + i));
    fileformat_addmulti(atom_getsym(argv), atom_getsym(argv + 1), flags, description, (long)kinds.size(),
                        kinds.data());
}

void fileformat_definesniffer(long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return;
    t_fourcc type = 0;
    fileformat_symtofiletype(atom_getsym(argv), &type);
    auto p = std::make_unique<std::vector<uint16_t>>();
    // Each argument makes one pattern element: an integer its low byte, a symbol its first
    // character, and "*" or anything else a wildcard. So 77 "T" "*" matches 'M', 'T' and any third
    // byte; a literal star has to be given as 42.
    for (long i = 1; i < argc && (long)p->size() < k_sniffbuffer; i++) {
        const t_atom *a = argv + i;
        if (atom_gettype(a) == A_LONG) {
            p->push_back((uint16_t)(atom_getlong(a) & 0xFF));
        } else if (atom_gettype(a) == A_SYM && strcmp(atom_getsym(a)->name, "*") != 0 &&
                   atom_getsym(a)->name[0]) {
            p->push_back((uint16_t)(unsigned char)atom_getsym(a)->name[0]);
        } else {
            p->push_back(0xFFFF);
        }
    }
    if (p->empty())
        return;
    // The plain pointer survives the move into s_patterns, whose entries are never removed. The
    // lock is released before install_pattern, which takes it again.
    std::vector<uint16_t> *raw = p.get();
    {
        std::unique_lock g(s_lock);
        s_patterns.push_back(std::move(p));
    }
    install_pattern(type, raw);
}

void fileformat_formats(void)
{
    // The rows are copied so that posting happens without the lock.
    std::vector<Row> rows;
    {
        std::shared_lock g(s_lock);
        if (s_registry)
            for (const auto &r : s_registry->rows)
                rows.push_back(*r);
    }
    for (const Row &r : rows) {
        char type[5];
        fileformat_typetostring(r.type, type);
        post("%s -> %s, flags %ld, ambiguous %d", r.suffix->name, type, (long)r.flags, (int)r.ambiguous);
    }
}
