// The text editor window ("jed"): a document of UTF-8 text shown in a
// window object's window, asking its owner for the syntax colouring and
// whether it may close, and telling it when the text was saved and when
// the editor goes away.
#include "ui/windows/JedComponent.h"
#include "ui/windows/jwind_juce.h"

#include "kernel/data/dict_seams.h"
#include "kiv_jdialog.h"
#include "kiv_jmenu.h"
#include "kiv_jwind.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace
{

struct t_jed {
    t_object ob;
    t_object *owner;
    t_symbol *title;
    char scratch;
    char visible;
    char dirty;
    t_object *wind;
    t_symbol *filename; // the file the text came from or went to, or empty
    short path;
    juce::CodeDocument *doc;
    JedComponent *component;
    juce::CodeDocument::Listener *watch;
    juce::String *sought; // what Find looked for last
};

t_kivclass *s_jed = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The editors that exist, so that a deferred free finds out whether its
// editor is still there.
std::set<t_jed *> &live()
{
    static std::set<t_jed *> s_live;
    return s_live;
}

bool owner_understands(t_jed *x, const char *msg)
{
    return x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, sym(msg));
}

// One UTF-8 decoder for text that claims to be UTF-8 and is not: every
// byte that starts no well-formed sequence becomes U+FFFD, so nothing of
// the text is dropped silently and the toolkit never sees bad UTF-8.
juce::String from_bad_utf8(const char *s, size_t n)
{
    std::u32string out;
    out.reserve(n);
    size_t i = 0;
    const auto *b = reinterpret_cast<const unsigned char *>(s);
    while (i < n) {
        const unsigned char c = b[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + size_t(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (b[i + size_t(k)] & 0xC0) == 0x80;
            cp = (cp << 6) | (b[i + size_t(k)] & 0x3F);
        }
        static const char32_t k_min[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= k_min[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        out.push_back(ok ? cp : char32_t(0xFFFD));
        i += ok ? size_t(len) : 1;
    }
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar *>(out.c_str())));
}

// Text in the named encoding (null or "utf-8": UTF-8) as a toolkit string.
juce::String decode(const char *text, long length, t_symbol *encoding)
{
    if (!text)
        return {};
    const size_t n = length >= 0 ? size_t(length) : std::strlen(text);
    const bool utf8 = !encoding || !*encoding->name || encoding == sym("utf-8") || encoding == sym("utf8");
    if (!utf8) {
        char *out = nullptr;
        long outbytes = 0;
        if (charset_convert(encoding, text, long(n), sym("utf-8"), &out, &outbytes) == 0 && out) {
            juce::String s = from_bad_utf8(out, std::strlen(out));
            sysmem_freeptr(out);
            return s;
        }
    }
    if (charset_isvalidutf8(text, long(n), nullptr))
        return juce::String::fromUTF8(text, int(n));
    return from_bad_utf8(text, n);
}

// Compressed patcher text decoded when the patcher model offers the
// decoder; any other text as it is.
juce::String decode_paste(const juce::String &clip)
{
    const std::string utf8 = clip.toStdString();
    t_handle h = sysmem_newhandleclear(1);
    if (!h)
        return clip;
    juce::String result = clip;
    if (dictseam_decompressjson(utf8.c_str(), long(utf8.size()), h) == 0 && *h && **h)
        result = juce::String::fromUTF8(*h);
    sysmem_freehandle(h);
    return result;
}

juce::String syntax_of(t_jed *x)
{
    t_symbol *syntax = nullptr;
    if (owner_understands(x, "getsyntax"))
        object_method(x->owner, sym("getsyntax"), &syntax);
    return syntax ? juce::String::fromUTF8(syntax->name) : juce::String();
}

// The window keeps the plain title (the Window menu and the save panel use
// it); its title bar shows unsaved changes with a leading "*", as a
// patcher's does. A scratch editor's text is its owner's to keep, never
// saved from the window, so it shows no mark.
void update_title(t_jed *x)
{
    const juce::String title = juce::String::fromUTF8(x->title ? x->title->name : "");
    jwind_settitle(x->wind, title);
    if (kiv::KivTopLevelWindow *w = jwind_getwindow(x->wind))
        w->setName(x->dirty && !x->scratch ? "*" + title : title);
}

void set_dirty(t_jed *x, bool dirty)
{
    if ((x->dirty != 0) == dirty)
        return;
    x->dirty = dirty ? 1 : 0;
    update_title(x);
}

void make_component(t_jed *x)
{
    kiv::KivTopLevelWindow *w = jwind_getwindow(x->wind);
    if (!w || x->component)
        return;
    x->component = new JedComponent(*x->doc, syntax_of(x));
    // Wide enough for the whole menu bar: a narrower window folds its last
    // menus (Help) away behind an overflow button.
    x->component->setSize(640, 400);
    x->component->onSave = [x] { object_method(x->wind, sym("save")); };
    x->component->transformPaste = [](const juce::String &clip) { return decode_paste(clip); };
    w->setContentNonOwned(x->component, true);
}

// ---------------------------------------------------------------- messages

void jed_settext(t_jed *x, const char *text, t_symbol *encoding)
{
    x->doc->replaceAllContent(decode(text, -1, encoding));
    x->doc->clearUndoHistory();
    x->doc->setSavePoint();
    set_dirty(x, false);
}

void jed_inserttext(t_jed *x, const char *text, t_symbol *encoding)
{
    const juce::String s = decode(text, -1, encoding);
    if (x->component)
        x->component->editor().insertTextAtCaret(s);
    else
        x->doc->insertText(x->doc->getNumCharacters(), s);
}

void jed_paste(t_jed *x)
{
    const juce::String clip = juce::SystemClipboard::getTextFromClipboard();
    if (clip.isEmpty())
        return;
    const juce::String s = decode_paste(clip);
    if (x->component)
        x->component->editor().insertTextAtCaret(s);
    else
        x->doc->insertText(x->doc->getNumCharacters(), s);
}

// The Edit menu's lines that act on the text the window shows; without a
// window there is no selection to act on.
void jed_cut(t_jed *x)
{
    if (x->component)
        x->component->editor().cutToClipboard();
}

void jed_copy(t_jed *x)
{
    if (x->component)
        x->component->editor().copyToClipboard();
}

void jed_selectall(t_jed *x)
{
    if (x->component)
        x->component->editor().selectAll();
}

// Edit > Undo and Redo: the document's own history, which the keys in the
// editor step through as well.
void jed_undo(t_jed *x)
{
    x->doc->undo();
}

void jed_redo(t_jed *x)
{
    x->doc->redo();
}

// The next place of the text sought after the selection, from the top
// again past the end, selected; the selection stays where it is not found.
void find_next(t_jed *x)
{
    if (!x->component || x->sought->isEmpty())
        return;
    juce::CodeEditorComponent &ed = x->component->editor();
    const juce::String all = x->doc->getAllContent();
    int at = all.indexOfIgnoreCase(ed.getHighlightedRegion().getEnd(), *x->sought);
    if (at < 0)
        at = all.indexOfIgnoreCase(*x->sought);
    if (at >= 0)
        ed.setHighlightedRegion({at, at + x->sought->length()});
}

// Edit > Find...: the text asked for (or given as the argument), then found.
void jed_find(t_jed *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == A_SYM) {
        *x->sought = juce::String::fromUTF8(atom_getsym(argv)->name);
    } else {
        char *text = nullptr;
        if (!jdialog_showtext("Find", x->sought->toRawUTF8(), 0, &text) || !text)
            return;
        *x->sought = juce::String::fromUTF8(text);
        sysmem_freeptr(text);
    }
    find_next(x);
}

// Edit > Find Next: the last text sought, again.
void jed_findnext(t_jed *x)
{
    find_next(x);
}

// The menus ask the editor about each command of its window: what it takes
// can run (Find Next once something was sought), what it does not cannot.
void jed_updatecommand(t_jed *x, t_symbol *name, long *flag)
{
    if (!flag || !name)
        return;
    const t_jcommand *c = jcommand_lookup(name);
    t_symbol *message = c && c->message && c->message->name[0] ? c->message : name;
    if (message == sym("findnext"))
        *flag = x->sought->isNotEmpty() ? 1 : 0;
    else if (message == sym("undo"))
        *flag = x->doc->getUndoManager().canUndo() ? 1 : 0;
    else if (message == sym("redo"))
        *flag = x->doc->getUndoManager().canRedo() ? 1 : 0;
    else
        *flag = zgetfn(&x->ob, message) ? 1 : 0;
}

// File > Save and Save As...: the window asks for a name where it needs
// one and hands it to "saveto".
void jed_windsave(t_jed *x)
{
    object_method(x->wind, sym("save"));
}

void jed_windsaveas(t_jed *x)
{
    object_method(x->wind, sym("saveas"));
}

void jed_gettext(t_jed *x, char **out)
{
    if (!out)
        return;
    const std::string utf8 = x->doc->getAllContent().toStdString();
    *out = static_cast<char *>(sysmem_newptr(long(utf8.size() + 1)));
    if (*out)
        std::memcpy(*out, utf8.c_str(), utf8.size() + 1);
}

void jed_filename(t_jed *x, const char *name, short path)
{
    if (!name)
        return;
    x->filename = sym(name);
    x->path = path;
    x->title = x->filename;
    update_title(x);
    char full[MAX_PATH_CHARS];
    if (path_topotentialname(path, name, full, 0) == 0)
        object_attr_setsym(x->wind, sym("filepath"), sym(full));
}

void jed_openwindow(t_jed *x)
{
    make_component(x);
    x->visible = 1;
    object_method(x->wind, sym("vis"));
}

void jed_wclose(t_jed *x)
{
    x->visible = 0;
    object_method(x->wind, sym("invis"));
}

// Asked by the window before it closes: the owner answers, preset to 3
// (close without asking) for a scratch editor.
void jed_okclose(t_jed *x, char *prompt, short *answer)
{
    if (!answer)
        return;
    *answer = x->scratch ? 3 : 0;
    if (owner_understands(x, "okclose"))
        object_method(x->owner, sym("okclose"), prompt, answer);
}

void free_later(t_jed *x)
{
    juce::MessageManager::callAsync([x] {
        if (live().count(x))
            object_free(x);
    });
}

// The window closed: an editor with an owner stays for it, one without
// goes away.
void jed_close(t_jed *x)
{
    jed_wclose(x);
    if (!x->owner)
        free_later(x);
}

// The window's save: the text written as a text file, then the owner told.
void jed_saveto(t_jed *x, const char *name, short path)
{
    if (!name)
        return;
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, path, KIV_FOURCC('T', 'E', 'X', 'T'), &fh) != 0 || !fh) {
        object_error(&x->ob, "can't create the file %s", name);
        return;
    }
    const std::string utf8 = x->doc->getAllContent().toStdString();
    t_handle h = sysmem_newhandle(long(utf8.size()));
    t_kiv_err err = h ? 0 : -1;
    if (h) {
        std::memcpy(*h, utf8.data(), utf8.size());
        err = sysfile_writetextfile(fh, h, TEXTFILE_BREAKS_NATIVE);
        sysmem_freehandle(h);
    }
    sysfile_close(fh);
    if (err) {
        object_error(&x->ob, "couldn't write the file %s", name);
        return;
    }
    x->doc->setSavePoint();
    x->dirty = 0;
    jed_filename(x, name, path);
    if (owner_understands(x, "eddidsave"))
        object_method(x->owner, sym("eddidsave"), const_cast<char *>(name), path);
}

t_kiv_err title_set(t_jed *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM) {
        x->title = atom_getsym(argv);
        update_title(x);
    }
    return 0;
}

t_kiv_err visible_set(t_jed *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv) {
        if (atom_getlong(argv))
            jed_openwindow(x);
        else
            jed_wclose(x);
    }
    return 0;
}

t_kiv_err dirty_set(t_jed *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv) {
        const bool dirty = atom_getlong(argv) != 0;
        if (!dirty)
            x->doc->setSavePoint();
        set_dirty(x, dirty);
    }
    return 0;
}

class DirtyWatch : public juce::CodeDocument::Listener
{
  public:
    explicit DirtyWatch(t_jed *x) : m_x(x) {}
    void codeDocumentTextInserted(const juce::String &, int) override { update(); }
    void codeDocumentTextDeleted(int, int) override { update(); }

  private:
    void update() { set_dirty(m_x, m_x->doc->hasChangedSinceSavePoint()); }
    t_jed *m_x;
};

void *jed_newobj(t_object *owner)
{
    auto *x = s_jed ? static_cast<t_jed *>(object_alloc(s_jed)) : nullptr;
    if (!x)
        return nullptr;
    x->owner = owner;
    x->scratch = 0;
    x->visible = 0;
    x->dirty = 0;
    x->filename = sym("");
    x->path = 0;
    x->component = nullptr;
    x->doc = new juce::CodeDocument;
    x->sought = new juce::String;
    x->watch = new DirtyWatch(x);
    x->doc->addListener(x->watch);
    x->title = jwind_nextuntitled();
    jwind_initclass();
    x->wind = static_cast<t_object *>(object_new(sym("nobox"), sym("jwind"), &x->ob));
    if (!x->wind) {
        object_free(x);
        return nullptr;
    }
    update_title(x);
    live().insert(x);
    return x;
}

void jed_free(t_jed *x)
{
    live().erase(x);
    if (owner_understands(x, "edclose")) {
        const std::string utf8 = x->doc->getAllContent().toStdString();
        t_handle h = sysmem_newhandle(long(utf8.size() + 1));
        if (h) {
            std::memcpy(*h, utf8.c_str(), utf8.size() + 1);
            object_method(x->owner, sym("edclose"), h, long(utf8.size()), x);
            sysmem_freehandle(h);
        }
    }
    if (kiv::KivTopLevelWindow *w = jwind_getwindow(x->wind))
        w->clearContentComponent();
    delete x->component;
    x->component = nullptr;
    if (x->wind)
        object_free(x->wind);
    x->wind = nullptr;
    x->doc->removeListener(x->watch);
    delete x->watch;
    delete x->doc;
    delete x->sought;
}

} // namespace

void jed_initclass(void)
{
    if (s_jed)
        return;
    t_kivclass *c = class_new("jed", meth(jed_newobj), meth(jed_free), sizeof(t_jed), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, meth(jed_settext), "settext", A_CANT, 0);
    class_addmethod(c, meth(jed_gettext), "gettext", A_CANT, 0);
    class_addmethod(c, meth(jed_inserttext), "inserttext", A_CANT, 0);
    class_addmethod(c, meth(jed_filename), "filename", A_CANT, 0);
    class_addmethod(c, meth(jed_openwindow), "openwindow", 0);
    class_addmethod(c, meth(jed_wclose), "wclose", 0);
    class_addmethod(c, meth(jed_paste), "paste", 0);
    class_addmethod(c, meth(jed_cut), "cut", 0);
    class_addmethod(c, meth(jed_copy), "copy", 0);
    class_addmethod(c, meth(jed_selectall), "selectall", 0);
    class_addmethod(c, meth(jed_undo), "undo", 0);
    class_addmethod(c, meth(jed_redo), "redo", 0);
    class_addmethod(c, meth(jed_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, meth(jed_find), "find", A_GIMME, 0);
    class_addmethod(c, meth(jed_findnext), "findnext", 0);
    class_addmethod(c, meth(jed_windsave), "windsave", 0);
    class_addmethod(c, meth(jed_windsaveas), "windsaveas", 0);
    class_addmethod(c, meth(jed_okclose), "okclose", A_CANT, 0);
    class_addmethod(c, meth(jed_close), "close", A_CANT, 0);
    class_addmethod(c, meth(jed_saveto), "saveto", A_CANT, 0);
    t_symbol *chr = sym("char");
    class_addattr(c, attr_offset_new("title", sym("symbol"), 0, nullptr, meth(title_set),
                                     long(offsetof(t_jed, title))));
    class_addattr(c, attr_offset_new("scratch", chr, 0, nullptr, nullptr, long(offsetof(t_jed, scratch))));
    class_addattr(
        c, attr_offset_new("visible", chr, 0, nullptr, meth(visible_set), long(offsetof(t_jed, visible))));
    class_addattr(c,
                  attr_offset_new("dirty", chr, 0, nullptr, meth(dirty_set), long(offsetof(t_jed, dirty))));
    class_addattr(c,
                  attr_offset_new("wind", sym("object"), 0, nullptr, nullptr, long(offsetof(t_jed, wind))));
    class_register(sym("nobox"), c);
    s_jed = c;
}

t_object *jed_new(const char *text, t_object *owner)
{
    jed_initclass();
    auto *x = static_cast<t_object *>(object_new(sym("nobox"), sym("jed"), owner));
    if (!x)
        return nullptr;
    if (text)
        object_method(x, sym("settext"), const_cast<char *>(text), sym("utf-8"));
    object_method(x, sym("openwindow"));
    return x;
}

// The old text editor calls, over this editor: made for an object, its
// text set from a block of bytes, its window shown.
t_object *ed_new(t_object *assoc)
{
    jed_initclass();
    return static_cast<t_object *>(object_new(sym("nobox"), sym("jed"), assoc));
}

void ed_settext(t_object *ed, char **text, long size)
{
    if (!ed || !text || !*text || size < 0)
        return;
    const std::string copy(*text, size_t(size));
    object_method(ed, sym("settext"), const_cast<char *>(copy.c_str()), sym("utf-8"));
}

void ed_vis(t_object *ed)
{
    if (ed)
        object_method(ed, sym("openwindow"));
}

t_object *jed_open(void)
{
    return jed_new(nullptr, nullptr);
}

t_object *jed_binbuf(struct _binbuf *b)
{
    char **h = nullptr;
    long length = 0;
    if (!b || binbuf_totext(b, &h, &length) != 0 || !h) {
        return jed_new(nullptr, nullptr);
    }
    std::string text(*h, size_t(length));
    sysmem_freehandle(h);
    return jed_new(text.c_str(), nullptr);
}

t_object *jed_openfile(const char *name, short path)
{
    t_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, path, &fh, 1) != 0 || !fh) {
        error("jed: can't open the file %s", name ? name : "");
        return nullptr;
    }
    t_handle h = sysmem_newhandle(0);
    const t_kiv_err err = h ? sysfile_readtextfile(fh, h, 0, TEXTFILE_BREAKS_LF | TEXTFILE_TERMINATE) : -1;
    sysfile_close(fh);
    if (err) {
        if (h)
            sysmem_freehandle(h);
        error("jed: can't read the file %s as text", name);
        return nullptr;
    }
    std::string text(*h ? *h : "", *h ? std::strlen(*h) : 0);
    sysmem_freehandle(h);
    t_object *x = jed_new(text.c_str(), nullptr);
    if (x)
        object_method(x, sym("filename"), const_cast<char *>(name), path);
    return x;
}
