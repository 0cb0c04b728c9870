// The clipboard's text forms and the in-memory system clipboard that stands
// in until the window layer offers the real one.
#include "model/editing/clipboard.h"

#include "model/editing/clipboard_edits.h"
#include "model/editing/compressed_text.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_window.h"
#include "model/periphery/prototypes_templates.h"

#include "kernel/seams/builtin_services.h"
#include "kernel/seams/seam_table.h"
#include "kernel/seams/windows_services.h"
#include "kiv_jpatcher_api.h"
#include "kiv_json.h"
#include "kiv_undo.h"

#include <atomic>
#include <cstring>
#include <string>

namespace
{

// Reads the clipboard's text, works out which patcher form it has, and converts it to and from
// binbufs and dictionaries for short-lived "clipboard" objects. Access goes through clip(), which
// picks the published services or the in-process ones, and t_text holds a fetched copy for the
// length of one call. clipboard_textform sorts text by its content; the data types and the object
// count are cached until a change counter moves. The objects hold no clipboard state, so they
// share the caches. clipboard_initclass must run before one can be made.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// ---------------------------------------------------------------- the in-memory clipboard

std::string &memory_text()
{
    static std::string s;
    return s;
}
std::atomic<t_atom_long> s_memory_changes{0};
// Tells no text from empty text: setting "" leaves this true and memory_gettext returns an empty
// string, while setting null makes it false and the result null.
bool s_memory_has = false;

char *memory_gettext()
{
    if (!s_memory_has)
        return nullptr;
    const std::string &s = memory_text();
    // One byte more than the text, for its closing null. The block passes to the caller, which
    // frees it with sysmem_freeptr as t_text does.
    char *c = static_cast<char *>(sysmem_newptr(long(s.size()) + 1));
    if (c)
        std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}
t_kiv_err memory_settext(const char *text, long length)
{
    memory_text().assign(text ? text : "", text ? size_t(length) : 0);
    s_memory_has = text != nullptr;
    // Moves for a null text and for a repeat of the same text too, so cached types and counts go
    // stale after every setting.
    s_memory_changes++;
    return 0;
}
t_object *memory_getimage()
{
    return nullptr;
}
void memory_clear()
{
    // The system clipboard is not cleared on request (the layer gives no effect).
}
t_atom_long memory_changecount()
{
    return s_memory_changes.load();
}
t_atom_long memory_private()
{
    return 0;
}

const t_systemclip_services k_memory = {memory_gettext, memory_settext,     memory_getimage,
                                        memory_clear,   memory_changecount, memory_private};
// Until the windows layer publishes the system clipboard, copies stay in
// this process.
t_seam_table<t_systemclip_services> s_clip;

const t_systemclip_services &clip()
{
    const t_systemclip_services *t = s_clip.get();
    return t ? *t : k_memory;
}

struct t_cache {
    bool valid = false;
    t_atom_long changes = 0, privatechanges = 0;
    long value = 0;
    bool fresh() const
    {
        // The valid test matters because the stored counts start at 0, as the in-memory
        // clipboard's do: without it a cache not yet filled would pass for fresh.
        return valid && changes == clip().changecount() && privatechanges == clip().privatechangecount();
    }
    void store(long v)
    {
        valid = true;
        changes = clip().changecount();
        privatechanges = clip().privatechangecount();
        value = v;
    }
};
t_cache s_types, s_count;

// Fetches the text when declared and frees it at the end of the scope, on early returns too. p is
// null when there is no text. It must not be copied, as both copies would free the same block.
struct t_text {
    char *p = clip().gettext();
    ~t_text() { sysmem_freeptr(p); }
};

const char *skip_blanks(const char *t)
{
    while (*t == ' ' || *t == '\t' || *t == '\r' || *t == '\n')
        t++;
    return t;
}

bool starts(const char *t, const char *with)
{
    return std::strncmp(t, with, std::strlen(with)) == 0;
}

bool is_oldpatcher(const char *text)
{
    const char *t = skip_blanks(text);
    return starts(t, "kiv v2;") || starts(t, "#P") || starts(t, "#N");
}

// What follows "#P" in messages that make no box. The leading space is part of the match, because
// the comparison starts right behind those two characters.
const char *const k_nonbox[] = {" window setfont", " connect",    " pop",
                                " fasten",         " objectname", " window linecount"};

long old_objectcount(const char *text)
{
    if (const char *m = std::strstr(text, "window clipboard copycount")) {
        // The phrase has 26 characters, so m + 27 lies past the space after it: "window clipboard
        // copycount 5;" reads 5, which is returned as 2, meaning two or more. With nothing behind
        // the space the count is 0.
        const long n = std::strlen(m) > 27 ? std::atol(m + 27) : 0;
        return n > 2 ? 2 : n;
    }
    long n = 0;
    // Each search resumes behind the mark just found. "#P window setfont;#P newex;#P connect;"
    // holds one message that makes a box, so it gives 1.
    for (const char *p = std::strstr(text, "#P"); p; p = std::strstr(p + 2, "#P")) {
        bool boxless = false;
        for (const char *k : k_nonbox)
            boxless = boxless || std::strncmp(p + 2, k, std::strlen(k)) == 0;
        if (!boxless && ++n >= 2)
            return 2;
    }
    return n;
}

long json_objectcount(const char *text)
{
    // The key as the JSON writer lays it out; every text the system copies
    // comes from that writer.
    const char *key = std::strstr(text, "\"box\" :");
    if (!key)
        return 0;
    const char *open = std::strchr(key, '{');
    if (!open)
        return 1;
    // The search goes on behind the first box's whole object, so boxes nested inside it, as in a
    // subpatcher, do not make the result 2.
    const char *after = json_skipobject(open);
    if (after && std::strstr(after, "\"box\" :"))
        return 2;
    return 1;
}

long current_datatypes();

// ---------------------------------------------------------------- the class

t_kivclass *s_class = nullptr;

// ob must stay first, since the object system handles a pointer to this struct as a t_object. obex
// is found through the offset that clipboard_initclass gives.
struct t_clipboard {
    t_object ob;
    t_object *obex;
};

void *clipboard_new(t_symbol *, long, t_atom *)
{
    return object_alloc(s_class);
}

void clipboard_free(t_clipboard *) {}

t_atom_long clipboard_datatypes(t_clipboard *)
{
    return current_datatypes();
}

t_atom_long clipboard_hasdatatype(t_clipboard *, long bits)
{
    // One common bit is enough: with 1 | 4 on the clipboard, asking for 2 | 4 gives 1.
    return (current_datatypes() & bits) ? 1 : 0;
}

t_atom_long clipboard_objectcount(t_clipboard *)
{
    if (s_count.fresh())
        return s_count.value;
    t_text t;
    long n = 0;
    if (t.p) {
        const long form = clipboard_textform(t.p);
        if (form == CLIPBOARD_OLDPATCHER) {
            n = old_objectcount(t.p);
        } else if (form == CLIPBOARD_JSONBOXES) {
            if (compression_istextcompressedjson(t.p, long(std::strlen(t.p)))) {
                t_handle h = sysmem_newhandle(0);
                // Compressed text shows no "box" keys to search for, so it is unpacked into a
                // handle first. If that fails, n stays 0 and is cached as such.
                if (h && compression_decompressjson(t.p, long(std::strlen(t.p)), h) == 0)
                    n = json_objectcount(*h);
                if (h)
                    sysmem_freehandle(h);
            } else {
                n = json_objectcount(t.p);
            }
        }
    }
    s_count.store(n);
    return n;
}

// flag works both ways. Nonzero on entry asks for text without a header to be wrapped; on return
// it is 1 if the text had its own header, else 0. A null flag means no wrapping and no answer.
t_kiv_err clipboard_tobinbuf(t_clipboard *, t_binbuf *bb, int16_t *flag)
{
    t_text t;
    if (!t.p)
        return -1;
    if (!bb)
        return -1;
    std::string text = t.p;
    const bool header = text.find("kiv v2;") != std::string::npos;
    // Bare "#P" messages get a patcher opened before them and popped after them, so they read as a
    // complete patcher. header keeps its value, so flag still comes back as 0.
    if (!header && flag && *flag)
        text = "kiv v2;\r#N vpatcher 100 100 700 500;\r" + text + "#P pop;\r";
    if (flag)
        *flag = header ? 1 : 0;
    t_handle h = sysmem_newhandle(long(text.size()) + 1);
    if (!h)
        return -1;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    binbuf_text(bb, &h, long(text.size()));
    sysmem_freehandle(h);
    return 0;
}

t_kiv_err clipboard_frombinbuf(t_clipboard *, t_binbuf *bb)
{
    if (!bb)
        return -1;
    char **h = nullptr;
    long size = 0;
    if (binbuf_totext(bb, &h, &size) != 0 || !h)
        return -1;
    const t_kiv_err err = clip().settext(*h, size);
    sysmem_freehandle(h);
    return err;
}

t_kiv_err clipboard_todictionary(t_clipboard *, t_dictionary **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    t_text t;
    if (!t.p)
        return -1;
    // The text is parsed where it lies: a paste of thousands of boxes reads
    // megabytes, which a copy would only go over once more.
    const char *json = t.p;
    t_atom_long length = t_atom_long(std::strlen(t.p));
    // Frees the unpacked text on every way out. It has to outlive the parse and the error report,
    // because json may point into it.
    struct Held {
        t_handle h = nullptr;
        ~Held()
        {
            if (h)
                sysmem_freehandle(h);
        }
    } decompressed;
    if (compression_istextcompressedjson(t.p, long(length))) {
        decompressed.h = sysmem_newhandle(0);
        const t_kiv_err err =
            decompressed.h ? compression_decompressjson(t.p, long(length), decompressed.h) : -1;
        if (err != 0)
            return err;
        json = *decompressed.h;
        length = t_atom_long(std::strlen(json));
    }
    t_jsonreader *r = jsonreader_new();
    if (!r)
        return -1;
    t_atom result;
    atom_setobj(&result, nullptr);
    const t_kiv_err err = jsonreader_parse_len(r, json, length, &result);
    if (err != 0) {
        char buf[512] = {0};
        jsonreader_errorstring(r, json, buf);
        error("clipboard JSON conversion");
        error("%s", buf);
        object_free(r);
        return err;
    }
    object_free(r);
    t_object *o = atom_gettype(&result) == A_OBJ ? static_cast<t_object *>(atom_getobj(&result)) : nullptr;
    // Text can parse without being a dictionary. An object of another class is freed here, since
    // the caller gets no pointer to it; a dictionary passes to the caller, who frees it.
    if (!o || object_classname(o) != sym("dictionary")) {
        if (o)
            object_free(o);
        return -1;
    }
    *out = reinterpret_cast<t_dictionary *>(o);
    return 0;
}

t_kiv_err clipboard_fromdictionary_compress(t_clipboard *, t_dictionary *d, long compress)
{
    if (!d)
        return -1;
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return -1;
    t_handle h = nullptr;
    t_kiv_err err = jsonwriter_writedictionary(w, d);
    if (err == 0)
        err = jsonwriter_getoutput(w, &h);
    if (err == 0 && h) {
        const long n = long(std::strlen(*h));
        if (compress) {
            t_handle c = sysmem_newhandle(0);
            err = c ? compression_compressjson(*h, n, c) : -1;
            // The length is measured anew, because n counts the plain JSON and not its compressed
            // text.
            if (err == 0)
                err = clip().settext(*c, long(std::strlen(*c)));
            if (c)
                sysmem_freehandle(c);
        } else {
            err = clip().settext(*h, n);
        }
    }
    object_free(w);
    return err;
}

t_kiv_err clipboard_fromdictionary(t_clipboard *x, t_dictionary *d)
{
    return clipboard_fromdictionary_compress(x, d, 0);
}

t_kiv_err clipboard_getcopytext(t_clipboard *, t_handle out)
{
    t_text t;
    if (!t.p || !out || clipboard_textform(t.p) != CLIPBOARD_OLDPATCHER)
        return -1;
    const char *m = std::strstr(t.p, "window clipboard copytext");
    if (!m || std::strlen(m) < 26)
        return -1;
    const char *start = m + 26;
    const char *e = std::strstr(start, "#E");
    if (!e)
        return -1;
    if (*start == '"')
        start++;
    // Drops the one character before "#E", then a closing quote. With "hi";#E the start is already
    // past the first quote, so hi"; becomes hi" and then hi.
    const char *end = e > start ? e - 1 : start;
    std::string s(start, size_t(end - start));
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    if (sysmem_resizehandle(out, long(s.size()) + 1) != 0)
        return -1;
    std::memcpy(*out, s.c_str(), s.size() + 1);
    return 0;
}

t_kiv_err clipboard_clear(t_clipboard *)
{
    clip().clear();
    return 0;
}

t_atom_long clipboard_getdatasize(t_clipboard *, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return 0; // the layer gives no size for images
    t_text t;
    return t.p ? long(std::strlen(t.p)) : 0;
}

t_kiv_err clipboard_getdata(t_clipboard *, t_handle out, long type)
{
    if (!out)
        return -1;
    if (type == CLIPBOARD_IMAGE)
        return -1;
    t_text t;
    if (!t.p)
        return -1;
    const long n = long(std::strlen(t.p));
    if (sysmem_resizehandle(out, n + 1) != 0)
        return -1;
    std::memcpy(*out, t.p, size_t(n) + 1);
    return 0;
}

t_kiv_err clipboard_setdata(t_clipboard *, long length, long type, const char *text)
{
    if (type == CLIPBOARD_IMAGE || !text)
        return -1;
    // The type is not stored. What the clipboard reports later follows from the text, so JSON
    // boxes set as CLIPBOARD_TEXT still read as JSON boxes.
    return clip().settext(text, length);
}

t_object *clipboard_getimage(t_clipboard *)
{
    return clip().getimage();
}

// Brings functions of different signatures to the one type the class calls take. The compiler no
// longer checks them after this, so each signature must fit the arguments its callers send.
template <class F> method cm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void *>(f));
}

} // namespace

extern "C" {

void systemclip_services_set(const t_systemclip_services *s)
{
    s_clip.set(s);
    // The counters of two tables are unrelated: a value cached at change 3 of the old one would
    // look fresh if the new one also stood at 3.
    s_types.valid = s_count.valid = false;
}

long clipboard_textform(const char *text)
{
    if (!text)
        return 256;
    const char *t = skip_blanks(text);
    // Compressed and plain boxes share one result, so code that reads the content has to ask about
    // compression again, as clipboard_todictionary does.
    if (compression_istextcompressedjson(text, long(std::strlen(text))))
        return CLIPBOARD_JSONBOXES;
    if (*t == '{') {
        // Boxes win over attributes when both keys occur. The search runs over the whole text, so
        // a key inside a nested object counts too.
        if (std::strstr(t, "\"boxes\""))
            return CLIPBOARD_JSONBOXES;
        if (std::strstr(t, "\"attributes\""))
            return CLIPBOARD_JSONATTRIBUTES;
    }
    if (is_oldpatcher(text))
        return CLIPBOARD_OLDPATCHER;
    // Lies outside the data-type bits, which add up to 31, so it matches none of them;
    // current_datatypes reports such text as plain CLIPBOARD_TEXT.
    return 256;
}

} // extern "C"

namespace
{
long current_datatypes()
{
    if (s_types.fresh())
        return s_types.value;
    // Image and text are judged separately: an image beside JSON boxes gives 8 | 1 | 4 = 13.
    long bits = clip().getimage() ? CLIPBOARD_IMAGE : 0;
    t_text t;
    if (t.p) {
        if (is_oldpatcher(t.p)) {
            bits |= CLIPBOARD_TEXT | CLIPBOARD_OLDPATCHER;
        } else {
            const long form = clipboard_textform(t.p);
            bits |= form == CLIPBOARD_JSONATTRIBUTES ? (CLIPBOARD_TEXT | CLIPBOARD_JSONATTRIBUTES)
                    : form == CLIPBOARD_JSONBOXES    ? (CLIPBOARD_TEXT | CLIPBOARD_JSONBOXES)
                                                     : CLIPBOARD_TEXT;
        }
    }
    s_types.store(bits);
    return bits;
}
// A new untitled patcher: the default template, else an empty patcher,
// filled by `fill`, then named, unlocked, shown and sent loadbang. The
// windows layer names it and the built-in objects' loadbang queue is
// emptied, when the program has them.
t_object *new_untitled(void (*fill)(t_object *))
{
    t_object *patcher = templates_loaddefault(sym("box"));
    if (!patcher)
        patcher = static_cast<t_object *>(object_new(sym("nobox"), sym("jpatcher")));
    if (!patcher)
        return nullptr;
    // Runs before the loadbang below, so the boxes that fill puts in are already there when the
    // patcher gets it.
    if (fill)
        fill(patcher);
    if (t_symbol *name = windows_nextuntitled())
        object_method(patcher, sym("setname"), name);
    jpatcher_set_locked(patcher, 0);
    object_method(patcher, sym("vis"));
    jpatcher_loadbang(patcher);
    builtin_loadbang_clearqueue();
    return patcher;
}

// New From Clipboard: the clipboard's patcher content in a new untitled
// patcher, or its plain text in a new text editor.
void *clipboard_newfrom(t_clipboard *)
{
    builtin_loadbang_clearqueue();
    const t_atom_long types = current_datatypes();
    // JSON attributes count as mere text here and go to the editor. The result is null in that
    // case too, as no patcher was made.
    if (!(types & (CLIPBOARD_OLDPATCHER | CLIPBOARD_JSONBOXES))) {
        if (types & CLIPBOARD_TEXT)
            if (t_object *editor = windows_jed_open())
                object_method(editor, sym("paste"));
        return nullptr;
    }
    t_object *patcher = new_untitled([](t_object *p) {
        if (auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p))) {
            jpatchercontroller_begintransaction(c, "New From Clipboard");
            jpatchercontroller_paste(c);
            jpatchercontroller_endtransaction(c);
        }
    });
    if (patcher)
        jpatcher_set_dirty(patcher, 1);
    return patcher;
}

} // namespace

extern "C" {

void clipboard_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("clipboard", cm(clipboard_new), cm(clipboard_free), sizeof(t_clipboard),
                              nullptr, A_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_clipboard, obex));
    class_addmethod(c, cm(clipboard_tobinbuf), "tobinbuf", A_CANT, 0);
    class_addmethod(c, cm(clipboard_frombinbuf), "frombinbuf", A_CANT, 0);
    class_addmethod(c, cm(clipboard_todictionary), "todictionary", A_CANT, 0);
    class_addmethod(c, cm(clipboard_fromdictionary), "fromdictionary", A_CANT, 0);
    class_addmethod(c, cm(clipboard_fromdictionary_compress), "fromdictionary_compress", A_CANT, 0);
    class_addmethod(c, cm(clipboard_getcopytext), "getcopytext", A_CANT, 0);
    class_addmethod(c, cm(clipboard_objectcount), "objectcount", A_CANT, 0);
    class_addmethod(c, cm(clipboard_clear), "clear", A_CANT, 0);
    class_addmethod(c, cm(clipboard_hasdatatype), "hasdatatype", A_CANT, 0);
    class_addmethod(c, cm(clipboard_datatypes), "datatypes", A_CANT, 0);
    class_addmethod(c, cm(clipboard_getdatasize), "getdatasize", A_CANT, 0);
    class_addmethod(c, cm(clipboard_getdata), "getdata", A_CANT, 0);
    class_addmethod(c, cm(clipboard_setdata), "setdata", A_CANT, 0);
    class_addmethod(c, cm(clipboard_getimage), "getimage", A_CANT, 0);
    class_addmethod(c, cm(clipboard_newfrom), "newfrom", A_CANT, 0);
    // The namespace and name must match those that new_clipboard in clipboard_edits.cpp asks for.
    class_register(sym("nobox"), c);
    s_class = c;
}

t_object *jpatcher_newdefault(void)
{
    return new_untitled(nullptr);
}

} // extern "C"
