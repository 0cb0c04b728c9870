// A patcher document becomes a patcher in three steps: the file is
// recognised and read as text, the text is parsed into a dictionary, and the
// dictionary's "patcher" entry, completed with the load's arguments, file
// name, folder and class namespace, is handed to the patcher class. A parse
// cache that lives for one outermost load (or a bulk load) lets an
// abstraction used many times be read and parsed once.

#include "model/document/patcher_load.h"

#include "kernel/data/json_reader_internal.h"
#include "kernel/seams/patcher_services.h"
#include "kiv_atomarray.h"
#include "kiv_dialog.h"
#include "kiv_dictionary.h"
#include "kiv_eventcontext.h"
#include "kiv_fileformat.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_json.h"
#include "kiv_loader.h"
#include "kiv_memory.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_sysfile.h"
#include "kiv_translation.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/jpatcher_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The patcher class's document writer, when the writer is linked in.
extern "C" void jpatcher_write_init(void) __attribute__((weak));
// The messages of a patcher's files, names, dependencies and projects.
extern "C" void jpatcher_files_init(void) __attribute__((weak));

long g_jpatcher_loaddepth = 0;

namespace
{
long s_frombuffer_depth = 0;
}

namespace
{

// Documents larger than this are refused before they are read: a text of
// that size is no patcher this system wrote, and reading it whole would
// hold several times its size in memory.
constexpr long long k_max_document_bytes = 32LL * 1024 * 1024;

constexpr t_fourcc k_okpf = KIV_FOURCC('o', 'k', 'p', 'f');
constexpr t_fourcc k_ptch = KIV_FOURCC('p', 't', 'c', 'h');
constexpr t_fourcc k_kvac = KIV_FOURCC('k', 'v', '@', 'c');

struct t_loadstate {
    t_hashtab *cache = nullptr; // key "%s+%d" -> parsed document
    bool bulk = false;
    long parses = 0;
};

t_loadstate &st()
{
    static t_loadstate s;
    return s;
}

const char *tr(const char *text)
{
    return str_tr(text);
}

t_symbol *cache_key(const char *name, short id)
{
    char key[523];
    std::snprintf(key, sizeof key, "%s+%d", name ? name : "", int(id));
    return gensym(key);
}

t_hashtab *cache_new()
{
    t_hashtab *h = hashtab_new(0);
    if (h)
        hashtab_readonly(h, 1);
    return h;
}

void cache_free()
{
    if (st().cache)
        object_free(st().cache); // frees the cached dictionaries
    st().cache = nullptr;
}

t_dictionary *cache_lookup(const char *name, short id)
{
    t_object *d = nullptr;
    if (!st().cache || hashtab_lookup(st().cache, cache_key(name, id), &d) != 0)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(d);
}

t_symbol *effective_namespace(t_symbol *ns)
{
    return (!ns || ns == gensym("")) ? gensym("box") : ns;
}

// The device kind as a number, its four bytes most significant first.
t_atom_long fourcc_number(const unsigned char *b)
{
    return (t_atom_long(b[0]) << 24) | (t_atom_long(b[1]) << 16) | (t_atom_long(b[2]) << 8) |
           t_atom_long(b[3]);
}

// The version check of a device's patcher: nonzero when kiv refuses it.
long check_version(const char *text, long length)
{
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return 0;
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_long = 0;
    long refused = 0;
    if (jsonreader_parse_len(reader, text, length, &result) == 0 && atom_gettype(&result) == A_OBJ) {
        auto *doc = static_cast<t_object *>(atom_getobj(&result));
        if (doc && object_classname(doc) == gensym("dictionary")) {
            t_object *patcher = nullptr, *version = nullptr;
            auto *d = reinterpret_cast<t_dictionary *>(doc);
            if (dictionary_getdictionary(d, gensym("patcher"), &patcher) == 0 &&
                dictionary_getdictionary(reinterpret_cast<t_dictionary *>(patcher), gensym("appversion"),
                                         &version) == 0) {
                auto *v = reinterpret_cast<t_dictionary *>(version);
                t_atom_long major = 5, minor = 1, revision = 8;
                dictionary_getdeflong(v, gensym("major"), &major, 5);
                dictionary_getdeflong(v, gensym("minor"), &minor, 1);
                dictionary_getdeflong(v, gensym("revision"), &revision, 8);
                t_object *kiv = gensym("kiv")->thing;
                if (kiv && zgetfn(kiv, gensym("checkpatcherversion")))
                    refused = reinterpret_cast<t_atom_long>(
                        object_method(kiv, gensym("checkpatcherversion"), reinterpret_cast<void *>(major),
                                      reinterpret_cast<void *>(minor), reinterpret_cast<void *>(revision)));
            }
        }
        if (doc)
            object_free(doc);
    }
    object_free(reader);
    return refused;
}

// ---------------------------------------------------------------- the kernel loader's entries

long seam_isjpatcher(const char *name, short path)
{
    return jpatcher_dictionaryfile_isjpatcher(name, path);
}

// The loader hands the box that will hold the patcher; documents are read
// in the box namespace.
t_object *seam_load_namespace(const char *name, short path, long argc, t_atom *argv, t_object *)
{
    return jpatcher_load_namespace(name, path, argc, argv, gensym("box"));
}

t_object *seam_load_device(const char *name, short path, long, t_atom *)
{
    t_dictionary *info = dictionary_new();
    if (!info)
        return nullptr;
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_OKVD, nullptr,
                       reinterpret_cast<t_object *>(info));
    t_handle data = nullptr;
    t_object *x = nullptr;
    if (loader_loadokvd_tohandle(name, path, &data) == 0 && data) {
        t_hashtab *table = hashtab_new(0);
        if (table) {
            hashtab_storeflags(table, gensym("###pluginvol###"), reinterpret_cast<t_object *>(intptr_t(path)),
                               CONTAINER_FLAG_DATA);
            hashtab_storeflags(table, gensym("###pluginfilename###"),
                               reinterpret_cast<t_object *>(gensym(name)), CONTAINER_FLAG_DATA);
            hashtab_storeflags(table, gensym("##attributedefiner##"), nullptr, CONTAINER_FLAG_DATA);
            dictionary_appendsym(info, gensym("name"), gensym(name));
            x = lowload_jpatcher_fromokvd_data(name, *data, sysmem_handlesize(data), table);
            object_free(table);
        }
        sysmem_freehandle(data);
    }
    eventcontext_end();
    object_free(info);
    return x;
}

const t_patcher_services *kernel_table()
{
    static t_patcher_services s = [] {
        t_patcher_services t{};
        t.ispatcher = [](t_object *x) -> long { return x && jpatcher_is_patcher(x); };
        t.isnewex = [](t_object *x) -> long { return x && object_classname(x) == gensym("newobj"); };
        // Read through the box's attribute: any object may be asked.
        t.box_get_textfield = [](t_object *box) -> t_object * {
            return box ? jbox_get_textfield(box) : nullptr;
        };
        t.dictionaryfile_isjpatcher = seam_isjpatcher;
        t.load_namespace = seam_load_namespace;
        t.load_device = seam_load_device;
        return t;
    }();
    return &s;
}

} // namespace

t_jpatcher_loadbudget &jpatcher_loadbudget(void)
{
    static t_jpatcher_loadbudget budget;
    return budget;
}

extern "C" {

long jpatcher_dictionaryfile_isjpatcher(const char *name, short id)
{
    t_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, id, &fh, PATH_READ_PERM) != 0)
        return 0;
    char head[257] = {0};
    t_atom_long count = 256;
    // A document shorter than the head is read whole: the file layer calls
    // that short read an end of file, but a small patcher is still a patcher
    // (a failed read reads nothing).
    sysfile_read(fh, &count, head);
    sysfile_close(fh);
    if (count <= 0 || count > 256)
        return 0;
    head[count] = 0;
    // A zero byte in the head would end the search early; look past it.
    for (long i = 0; i < count; i++)
        if (!head[i])
            head[i] = ' ';
    return std::strstr(head, "\"patcher\"") ? 1 : 0;
}

t_object *jpatcher_load(const char *name, short id, long argc, t_atom *argv)
{
    return jpatcher_load_namespace(name, id, argc, argv, gensym("box"));
}

t_object *jpatcher_load_namespace(const char *name, short id, long argc, t_atom *argv, t_symbol *ns)
{
    if (!jpatcher_dictionaryfile_isjpatcher(name, id))
        return nullptr;
    g_jpatcher_loaddepth++;
    if (t_dictionary *cached = cache_lookup(name, id)) {
        t_object *x = jpatcher_load_fromdictionary_namespace(name, id, cached, argc, argv, ns);
        g_jpatcher_loaddepth--;
        return x;
    }
    bool owner = false;
    if (!st().cache) {
        st().cache = cache_new();
        owner = st().cache != nullptr;
    }
    t_object *x = nullptr;
    t_filehandle fh = nullptr;
    const short err = path_opensysfile(name, id, &fh, PATH_READ_PERM);
    if (err) {
        error(tr("can't load patcher: error %d opening %s"), int(err), name);
    } else {
        t_atom_long size = 0;
        sysfile_geteof(fh, &size);
        if (size > k_max_document_bytes) {
            sysfile_close(fh);
            error("can't load patcher: %s is too large (%lld bytes)", name, static_cast<long long>(size));
        } else {
            t_handle text = sysmem_newhandle(0);
            const t_kiv_err rerr = text ? sysfile_readtextfile(fh, text, 0, 0) : t_kiv_err(-4);
            sysfile_close(fh);
            if (rerr) {
                error("can't load patcher: error %d reading %s", int(rerr), name);
            } else {
                const long length = sysmem_handlesize(text);
                // The reader stops at a zero byte; end the text with one.
                if (sysmem_resizehandle(text, length + 1) == 0) {
                    (*text)[length] = 0;
                    x = jpatcher_load_frombuffer_namespace(name, id, *text, length, argc, argv, ns);
                } else {
                    error("can't load patcher: out of memory reading %s", name);
                }
            }
            if (text)
                sysmem_freehandle(text);
        }
    }
    if (owner)
        cache_free();
    g_jpatcher_loaddepth--;
    return x;
}

namespace
{

// What the load in progress has built; the outermost build starts it anew.
struct t_loadspent {
    long depth = 0;
    long patchers = 0;
    long boxes = 0;
    t_atom_long objects = 0; // of the documents parsed
    bool refused = false;
};
t_loadspent s_spent;
long s_loadserial = 0;

long boxes_of(t_dictionary *patcher)
{
    t_object *boxes = nullptr;
    if (dictionary_getatomarray(patcher, gensym("boxes"), &boxes) != 0 || !boxes)
        return 0;
    return long(atomarray_getsize(reinterpret_cast<t_atomarray *>(boxes)));
}

// Ends the load in progress, saying why once.
void refuse(const char *name)
{
    const t_jpatcher_loadbudget &b = jpatcher_loadbudget();
    if (!s_spent.refused)
        error(
            "can't load patcher %s: the load would make more than %ld patchers, %ld boxes or %ld objects of "
            "document text (the files its boxes name multiply); nothing more is loaded",
            name ? name : "", b.maxpatchers, b.maxboxes, b.maxobjects);
    s_spent.refused = true;
}

// Whether the load may build one more patcher of `boxes` boxes; says once
// in the console why it may not.
bool within_budget(const char *name, long boxes)
{
    const t_jpatcher_loadbudget &b = jpatcher_loadbudget();
    if (!s_spent.refused && s_spent.patchers + 1 <= b.maxpatchers && s_spent.boxes + boxes <= b.maxboxes) {
        s_spent.patchers++;
        s_spent.boxes += boxes;
        return true;
    }
    refuse(name);
    return false;
}

// Counts a build in and out; the outermost one starts the load's count.
struct t_spending {
    t_spending()
    {
        if (s_spent.depth++ == 0) {
            s_spent = t_loadspent{1};
            s_loadserial++;
        }
    }
    ~t_spending() { s_spent.depth--; }
    t_spending(const t_spending &) = delete;
    t_spending &operator=(const t_spending &) = delete;
};

} // namespace

long jpatcher_loadserial(void)
{
    return s_spent.depth > 0 ? s_loadserial : 0;
}

t_object *jpatcher_load_frombuffer_namespace(const char *name, short id, const char *text, long length,
                                             long argc, t_atom *argv, t_symbol *ns)
{
    if (!text || length <= 0) {
        error(tr("error parsing patcher file %s"), name ? name : "");
        return nullptr;
    }
    t_spending spending;
    // A load past its bounds reads nothing more.
    if (s_spent.refused)
        return nullptr;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return nullptr;
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_long = 0;
    t_object *x = nullptr;
    st().parses++;
    // The objects of every document the load reads count together.
    jsonreader_setmaxobjects(reader,
                             std::max<t_atom_long>(1, jpatcher_loadbudget().maxobjects - s_spent.objects));
    const t_kiv_err parsed = jsonreader_parse_len(reader, text, length, &result);
    s_spent.objects += jsonreader_objects(reader);
    if (parsed != 0 && s_spent.objects > jpatcher_loadbudget().maxobjects) {
        refuse(name);
    } else if (parsed != 0) {
        char why[JSONREADER_ERRORSTRING_SIZE];
        jsonreader_errorstring(reader, text, why);
        error(tr("error parsing patcher file %s"), name ? name : "");
        error("%s", why);
    } else {
        auto *doc = atom_gettype(&result) == A_OBJ ? static_cast<t_object *>(atom_getobj(&result)) : nullptr;
        if (doc && object_classname(doc) == gensym("dictionary")) {
            auto *d = reinterpret_cast<t_dictionary *>(doc);
            x = jpatcher_load_fromdictionary_namespace(name, id, d, argc, argv, ns);
            // A document already cached under the key may be in use by the
            // load that cached it: keep that one.
            if (name && st().cache && !cache_lookup(name, id))
                hashtab_store(st().cache, cache_key(name, id), doc);
            else
                object_free(doc);
        } else {
            // A top-level array or a text of blanks holds no patcher.
            if (doc)
                object_free(doc);
            error(tr("patcher file %s missing patcher!"), name ? name : "");
        }
    }
    object_free(reader);
    return x;
}

t_object *jpatcher_newfromdictionary(t_dictionary *d)
{
    if (!d)
        return nullptr;
    t_atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

t_object *jpatcher_newwindowpatcher(t_dictionary *d, long lock, t_object *client)
{
    t_object *p = jpatcher_newfromdictionary(d);
    if (!p)
        return nullptr;
    // The attribute is read-only to messages: set through it, the lock the
    // windows asked for was never made.
    if (lock)
        jpatcher_set_locked(p, 1);
    object_attr_setlong(p, gensym("enablehscroll"), 0);
    object_attr_setlong(p, gensym("enablevscroll"), 0);
    if (client)
        object_attach_byptr_register(client, p, gensym("nobox"));
    return p;
}

t_object *jpatcher_load_frombuffer(const char *name, short id, const char *text, long length, long argc,
                                   t_atom *argv)
{
    if (!text || length <= 0)
        return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    return jpatcher_load_frombuffer_namespace(name, id, text, length, argc, argv, gensym("box"));
}

t_object *jpatcher_load_fromdictionary_namespace(const char *name, short id, t_dictionary *document,
                                                 long argc, t_atom *argv, t_symbol *ns)
{
    if (!document)
        return nullptr;
    t_object *sub = nullptr;
    if (dictionary_getdictionary(document, gensym("patcher"), &sub) != 0 || !sub) {
        error(tr("patcher file %s missing patcher!"), name ? name : "");
        return nullptr;
    }
    auto *p = reinterpret_cast<t_dictionary *>(sub);
    t_spending spending;
    if (!within_budget(name, boxes_of(p)))
        return nullptr;
    dictionary_deleteentry(p, gensym("arguments"));
    if (argc > 0 && argv)
        dictionary_appendatoms(p, gensym("arguments"), argc, argv);
    if (name && id) {
        dictionary_deleteentry(p, gensym("filename"));
        dictionary_appendsym(p, gensym("filename"), gensym(name));
        dictionary_deleteentry(p, gensym("vol"));
        dictionary_appendlong(p, gensym("vol"), id);
    }
    dictionary_deleteentry(p, gensym("classnamespace"));
    dictionary_appendsym(p, gensym("classnamespace"), effective_namespace(ns));
    t_atom a;
    atom_setobj(&a, sub);
    // The files its boxes name are built inside, and count against this load.
    return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
}

t_object *jpatcher_load_fromdictionary(const char *name, short id, t_dictionary *document, long argc,
                                       t_atom *argv)
{
    return jpatcher_load_fromdictionary_namespace(name, id, document, argc, argv, gensym("box"));
}

t_object *lowload_jpatcher_frombuffer(const char *text, long length)
{
    // As for a file: the outermost load starts with an empty loadbang queue
    // and runs loadbang once at its end. Loading is held suspended
    // meanwhile, so that the files the document loads (abstractions) do not
    // run theirs on their own.
    const bool nested = g_jpatcher_loaddepth > 0 || s_frombuffer_depth > 0;
    s_frombuffer_depth++;
    loadbang_suspend();
    t_object *x = jpatcher_load_frombuffer(nullptr, 0, text, length, 0, nullptr);
    loadbang_resume();
    s_frombuffer_depth--;
    lowload_postload(x, nested ? 1 : 0);
    return x;
}

t_object *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length, t_hashtab *table)
{
    t_hashtab *previous = jpatcher_setnextobexprototype(table);
    t_object *x = lowload_jpatcher_frombuffer(text, length);
    jpatcher_setnextobexprototype(previous);
    return x;
}

void jpatcher_bulk_load_begin(void)
{
    if (!st().cache)
        st().cache = cache_new();
    st().bulk = true;
}

void jpatcher_bulk_load_end(void)
{
    if (st().bulk)
        cache_free();
    st().bulk = false;
}

long jpatcher_documentparses(void)
{
    return st().parses;
}

long jpatcher_parsecache_count(void)
{
    return st().cache ? long(hashtab_getsize(st().cache)) : -1;
}

// ---------------------------------------------------------------- device files

long loader_loadokvd_nextblock_oftype(t_filehandle file, t_fourcc *tag, long *length, t_handle *handle)
{
    if (!file || !tag)
        return -1;
    for (;;) {
        unsigned char head[8];
        t_atom_long count = 8;
        if (sysfile_read(file, &count, head) != 0 || count != 8)
            return -1;
        const t_fourcc found = KIV_FOURCC(head[0], head[1], head[2], head[3]);
        const uint32_t n = uint32_t(head[4]) | (uint32_t(head[5]) << 8) | (uint32_t(head[6]) << 16) |
                           (uint32_t(head[7]) << 24);
        if (*tag && found != *tag) {
            if (sysfile_setpos(file, SYSFILE_FROMMARK, t_atom_long(n)) != 0)
                return -1;
            continue;
        }
        t_atom_long size = 0, pos = 0;
        sysfile_geteof(file, &size);
        sysfile_getpos(file, &pos);
        // A length beyond the end of the file is a damaged block, not a
        // reason to allocate that much.
        if (t_atom_long(n) > size - pos || n > uint32_t(k_max_document_bytes))
            return -1;
        t_handle h = sysmem_newhandle(long(n));
        if (!h)
            return -1;
        t_atom_long want = n;
        if (n && (sysfile_read(file, &want, *h) != 0 || want != t_atom_long(n))) {
            sysmem_freehandle(h);
            return -1;
        }
        *tag = found;
        if (length)
            *length = long(n);
        if (handle)
            *handle = h;
        else
            sysmem_freehandle(h);
        return 0;
    }
}

long loader_loadokvd_tohandle(const char *name, short id, t_handle *handle)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    t_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, id, &fh, PATH_READ_PERM) != 0)
        return -1;
    t_fourcc tag = k_okpf;
    long length = 0;
    t_handle block = nullptr;
    long result = -1;
    if (loader_loadokvd_nextblock_oftype(fh, &tag, &length, &block) == 0) {
        if (length >= 4) {
            const auto *b = reinterpret_cast<const unsigned char *>(*block);
            const bool known =
                !std::memcmp(b, "aaaa", 4) || !std::memcmp(b, "iiii", 4) || !std::memcmp(b, "mmmm", 4);
            if (known)
                if (t_dictionary *info = fileutils_get_okvd_info())
                    dictionary_appendlong(info, gensym("okvdtype"), fourcc_number(b));
        }
        sysmem_freehandle(block);
        tag = k_ptch;
        t_handle data = nullptr;
        if (loader_loadokvd_nextblock_oftype(fh, &tag, &length, &data) == 0) {
            *handle = data;
            result = 0;
        }
    }
    sysfile_close(fh);
    return result;
}

t_object *lowload_jpatcher_fromokvd_data(const char *name, const char *data, long length, t_hashtab *table)
{
    if (!data || length <= 0)
        return nullptr;
    t_fourcc type = 0;
    const t_fourcc collective = k_kvac;
    if (fileformat_sniffdata(data, length, &type, &collective, 1) && type == k_kvac) {
        // Devices whose patcher travels in a collective come from the host
        // application, which does not exist on this platform.
        error("can't load device %s: its patcher is held in a collective", name ? name : "");
        return nullptr;
    }
    // The text need not end with a zero byte: parse a copy that does.
    char *text = static_cast<char *>(sysmem_newptr(length + 1));
    if (!text)
        return nullptr;
    std::memcpy(text, data, size_t(length));
    text[length] = 0;
    t_object *x = nullptr;
    if (!check_version(text, length)) {
        t_hashtab *own = table ? nullptr : hashtab_new(0);
        t_hashtab *use = table ? table : own;
        bool made_cache = false;
        if (!st().cache) {
            st().cache = cache_new();
            st().bulk = true;
            made_cache = true;
        }
        x = lowload_jpatcher_frombuffer_withobexprototype(text, length, use);
        if (made_cache && st().bulk) {
            cache_free();
            st().bulk = false;
        }
        if (own)
            object_free(own);
    }
    sysmem_freeptr(text);
    return x;
}

void patcher_load_init(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    patcher_services_set(kernel_table());
    if (s_jpatcher_class) {
        jpatcher_traverse_addmethods(s_jpatcher_class);
        jpatcher_window_addmethods(s_jpatcher_class);
        if (jpatcher_write_init)
            jpatcher_write_init();
        if (jpatcher_files_init)
            jpatcher_files_init();
    }
}

} // extern "C"
