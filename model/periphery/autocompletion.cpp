// Object box autocompletion: suggestions from a domain's own classes, or for
// the box namespace from the file database, the object-name table and the
// typed-text history; the token the caret is in; argument and attribute
// documentation. These run on every keystroke: the class list and the name
// table are in memory and the database is the only outside request.
#include "model/periphery/autocompletion.h"

#include "kernel/seams/seam_table.h"
#include "kiv_dictfiles.h"
#include "kiv_nametab.h"
#include "model/patcher/jpatcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_seam_table<t_autocomplete_services> s_table;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const t_autocomplete_services *services()
{
    return s_table.get();
}

t_dictionary *classdoc(t_symbol *classname)
{
    const t_autocomplete_services *t = services();
    return t && t->classdoc && classname ? t->classdoc(classname) : nullptr;
}

std::string doc_text(t_dictionary *d, const char *key)
{
    if (!d)
        return "";
    const char *s = nullptr;
    if (dictionary_getstring(d, sym(key), &s) == 0 && s)
        return s;
    t_symbol *v = nullptr;
    if (dictionary_getsym(d, sym(key), &v) == 0 && v)
        return v->name;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, sym(key), &ac, &av) == 0 && ac) {
        long size = 0;
        char *text = nullptr;
        std::string out;
        if (atom_gettext(ac, av, &size, &text, 0) == 0 && text)
            out = text;
        sysmem_freeptr(text);
        return out;
    }
    return "";
}

char *copy_text(const std::string &s)
{
    auto *p = static_cast<char *>(sysmem_newptr(static_cast<long>(s.size() + 1)));
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool begins_with(const char *name, const std::string &text)
{
    return std::strncmp(name, text.c_str(), text.size()) == 0;
}

struct t_result {
    std::vector<t_symbol *> names, kinds;
};

// The suggestions of a domain: its own classes, sorted.
void domain_query(t_symbol *ns, const std::string &text, long type, t_result &r)
{
    long n = 0;
    t_symbol **all = nullptr;
    if (class_namespace_getclassnames(ns, &n, &all) != 0 || n <= 0)
        return;
    symbolarray_sort(n, all);
    const size_t most = 1024;
    for (long i = 0; i < n && r.names.size() < most; i++) {
        const char *name = all[i]->name;
        const bool begins = begins_with(name, text);
        const bool contains = std::strstr(name, text.c_str()) != nullptr;
        bool keep = false;
        if (type == 0)
            keep = begins;
        else if (type == 1)
            keep = contains && !begins && text.size() >= 2;
        else if (type == 2)
            keep = text.size() >= 2 && !begins && !contains &&
                   doc_text(classdoc(all[i]), "digest").find(text) != std::string::npos;
        if (keep) {
            r.names.push_back(all[i]);
            r.kinds.push_back(sym("object"));
        }
    }
    sysmem_freeptr(all);
}

std::string sql_escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

t_dictionary *query(const std::string &field, const std::string &value, const char *kind, bool select,
                    const char *tags = nullptr)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, sym(field.c_str()), value.c_str());
    dictionary_appendsym(d, sym("_kind"), sym(kind));
    dictionary_appendsym(d, sym("_status"), sym(""));
    if (tags)
        dictionary_appendstring(d, sym("_tags"), tags);
    if (select) {
        t_atom a[2];
        atom_setsym(a, sym("_name"));
        atom_setsym(a + 1, sym("_kind"));
        dictionary_appendatoms(d, sym("select"), 2, a);
        dictionary_appendlong(d, sym("distinct"), 1);
    }
    return d;
}

std::vector<t_dictionary *> box_queries(const std::string &T, long type)
{
    std::vector<t_dictionary *> q;
    auto prefix = [&] {
        q.push_back(query("_name", T + "%", "object", true));
        q.push_back(query("_name", T + "%", "patcher", false, "%abstraction%"));
    };
    auto byname = [&] {
        q.push_back(query("_name", "%" + T + "%", "object", true));
        q.push_back(query("_name", "%" + T + "%", "patcher", false, "%abstraction%"));
    };
    auto desc = [&] {
        q.push_back(query("_desc", "%" + T + "%", "object", false));
        q.push_back(query("_desc", "%" + T + "%", "patcher", false, "%abstraction%"));
    };
    auto tags = [&] {
        q.push_back(query("_tags", "%" + T + "%", "object", true));
        t_dictionary *d = dictionary_new();
        t_atom a[2];
        atom_setsym(a, sym(("%" + T + "%").c_str()));
        atom_setsym(a + 1, sym("%abstraction%"));
        dictionary_appendatoms(d, sym("_tags"), 2, a);
        dictionary_appendsym(d, sym("_kind"), sym("patcher"));
        dictionary_appendsym(d, sym("_status"), sym(""));
        q.push_back(d);
    };
    auto dotted = [&] { q.push_back(query("_name", "%." + T + "%", "object", true)); };
    switch (type) {
    case 0:
        prefix();
        break;
    case 1:
        dotted();
        break;
    case 2:
        dotted();
        q.push_back(query("_name", "%" + T + "%", "object", true));
        desc();
        tags();
        break;
    default:
        if (T.size() == 1) {
            prefix();
        } else {
            byname();
            if (T.size() >= 3) {
                tags();
                desc();
            }
        }
    }
    return q;
}

void box_query(const std::string &text, long type, t_result &r)
{
    std::vector<std::string> taken;
    const std::string ltext = lower(text);
    auto take = [&](t_symbol *name, t_symbol *kind, bool skipprefix) {
        const std::string l = lower(name->name);
        if (skipprefix && l.compare(0, ltext.size(), ltext) == 0)
            return;
        if (std::find(taken.begin(), taken.end(), l) != taken.end())
            return;
        taken.push_back(l);
        r.names.push_back(name);
        r.kinds.push_back(kind);
    };
    const t_autocomplete_services *t = services();
    if (t && t->filedb_query) {
        std::vector<t_dictionary *> q = box_queries(sql_escape(text), type);
        t_dictionary *res = t->filedb_query(static_cast<long>(q.size()), q.data());
        for (t_dictionary *d : q)
            object_free(d);
        long n = 0;
        t_atom *av = nullptr;
        if (res && dictionary_getatoms(res, sym("results"), &n, &av) == 0) {
            for (long i = 0; i < n; i++) {
                auto *e = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
                const std::string name = doc_text(e, "_name"), kind = doc_text(e, "_kind");
                if (!name.empty())
                    take(sym(name.c_str()), sym(kind.empty() ? "object" : kind.c_str()), type != 0);
            }
        }
        if (res)
            object_free(res);
    }
    if (type == 0 || type == 1) {
        long n = 0;
        t_symbol **matches = nullptr;
        nametab_getmatches(text.c_str(), &n, &matches, type == 0 ? 1 : 0);
        for (long i = 0; i < n; i++)
            take(matches[i], sym("object"), type != 0);
        if (matches)
            sysmem_freeptr(matches);
    }
    if (type == 0 && !ltext.empty()) {
        // The classes a box can make, whether or not a file names them: the
        // built-in ones have no file in the database. In name order, so that
        // the proposals do not follow the class table's.
        long n = 0;
        t_symbol **names = nullptr;
        if (class_namespace_getclassnames(sym("box"), &n, &names) == 0 && n > 0 && names) {
            std::vector<t_symbol *> found;
            for (long i = 0; i < n; i++)
                if (names[i] && lower(names[i]->name).compare(0, ltext.size(), ltext) == 0)
                    found.push_back(names[i]);
            std::sort(found.begin(), found.end(),
                      [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
            for (t_symbol *f : found)
                take(f, sym("object"), false);
        }
        if (names)
            sysmem_freeptr(names);
    }
}

t_hashtab *history_of(const std::string &text)
{
    const t_autocomplete_services *t = services();
    if (!t || !t->history_search)
        return nullptr;
    t_symbol **texts = nullptr;
    t_atom_long *stamps = nullptr;
    const long n = t->history_search(sym("newobj"), text.c_str(), &texts, &stamps);
    t_hashtab *h = nullptr;
    if (n > 0 && texts && stamps) {
        h = hashtab_new(0);
        for (long i = 0; i < n; i++)
            hashtab_storelong(h, texts[i], stamps[i]);
    }
    sysmem_freeptr(texts);
    sysmem_freeptr(stamps);
    return h;
}

t_symbol *namespace_of_box(t_object *box)
{
    t_object *p = box ? jbox_get_patcher(box) : nullptr;
    t_symbol *ns = p ? reinterpret_cast<t_jpatcher *>(p)->classnamespace : nullptr;
    return ns && *ns->name ? ns : sym("box");
}

// ---------------------------------------------------------------- box messages

long m_query(t_object *box, const char *text, long type, long *count, t_symbol ***names, t_symbol ***kinds,
             t_hashtab **history)
{
    return autocomplete_query(namespace_of_box(box), text, type, count, names, kinds, history);
}

long m_tokenmode(t_object *, const char *text, long caret, long *start)
{
    return autocomplete_tokenmode(text, caret, start);
}

long m_replacenametext(t_object *, t_symbol *name, const char *text, void *, char **out, long *start, long *end)
{
    if (!out)
        return -1;
    *out = autocomplete_replacename(name ? name->name : "", text, start, end);
    return 0;
}

long m_getdescription(t_object *, t_symbol *classname, void *, char **out)
{
    t_dictionary *d = classdoc(classname);
    std::string text = doc_text(d, "description_xml");
    if (text.empty())
        text = doc_text(d, "description");
    if (out)
        *out = copy_text(text);
    return 0;
}

long m_getnametextandicon(t_object *, t_symbol *classname, t_symbol *kind, char **text, t_object **icon)
{
    std::string digest = doc_text(classdoc(classname), "digest");
    if (digest.empty() && classname) {
        char file[MAX_FILENAME_CHARS] = "";
        if (nametab_filename(file, classname) && file[0])
            digest = doc_text(classdoc(sym(file)), "digest");
    }
    if (text)
        *text = copy_text(digest);
    if (icon) {
        const t_autocomplete_services *t = services();
        *icon = t && t->kind_icon && kind ? t->kind_icon(kind) : nullptr;
    }
    return 0;
}

long m_getargumentinfo(t_object *box, t_symbol *classname, long *count, t_autocomplete_arginfo **records)
{
    return autocomplete_argumentinfo(namespace_of_box(box), classname, count, records);
}

long m_getattributeinfo(t_object *, t_symbol *classname, long *count, t_autocomplete_attrinfo **records)
{
    return autocomplete_attributeinfo(classname, count, records);
}

t_kivclass *find_class_nocase(t_symbol *ns, t_symbol *name)
{
    if (t_kivclass *c = class_findbyname(ns, name))
        return c;
    long n = 0;
    t_symbol **all = nullptr;
    t_kivclass *found = nullptr;
    if (class_namespace_getclassnames(ns, &n, &all) == 0 && n > 0) {
        const std::string want = lower(name->name);
        for (long i = 0; i < n && !found; i++)
            if (lower(all[i]->name) == want)
                found = class_findbyname(ns, all[i]);
        sysmem_freeptr(all);
    }
    return found;
}

} // namespace

void autocomplete_services_set(const t_autocomplete_services *s)
{
    s_table.set(s);
}

t_kiv_err autocomplete_query(t_symbol *classnamespace, const char *text, long type, long *count, t_symbol ***names,
                             t_symbol ***kinds, t_hashtab **history)
{
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    if (kinds)
        *kinds = nullptr;
    if (history)
        *history = nullptr;
    if (!count || !names || !kinds)
        return -1;
    const std::string t = text ? text : "";
    t_symbol *ns = classnamespace && *classnamespace->name ? classnamespace : sym("box");
    t_result r;
    if (ns != sym("box")) {
        domain_query(ns, t, type, r);
    } else {
        box_query(t, type, r);
        if (history)
            *history = history_of(t);
    }
    if (r.names.empty())
        return 0;
    const long n = static_cast<long>(r.names.size());
    *names = static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(sizeof(t_symbol *)) * n));
    *kinds = static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(sizeof(t_symbol *)) * n));
    if (!*names || !*kinds) {
        sysmem_freeptr(*names);
        sysmem_freeptr(*kinds);
        *names = *kinds = nullptr;
        return -1;
    }
    std::copy(r.names.begin(), r.names.end(), *names);
    std::copy(r.kinds.begin(), r.kinds.end(), *kinds);
    *count = n;
    return 0;
}

long autocomplete_tokenmode(const char *text, long caret, long *start)
{
    const std::string t = text ? text : "";
    size_t at = t.find_first_not_of(' ');
    if (at == std::string::npos)
        at = t.size();
    if (start)
        *start = static_cast<long>(at);
    const size_t blank = t.find(' ', at);
    if (blank == std::string::npos || caret < static_cast<long>(blank) + 1)
        return 0;
    size_t word = t.find_first_not_of(' ', blank);
    while (word != std::string::npos) {
        if (t[word] == '@')
            return 2;
        const size_t next = t.find(' ', word);
        word = next == std::string::npos ? next : t.find_first_not_of(' ', next);
    }
    return 1;
}

char *autocomplete_replacename(const char *newname, const char *text, long *start, long *end)
{
    const std::string t = text ? text : "", name = newname ? newname : "";
    const size_t at = t.find_first_not_of(' ');
    const size_t blank = at == std::string::npos ? std::string::npos : t.find(' ', at);
    const std::string out = blank == std::string::npos ? name : name + t.substr(blank);
    if (start)
        *start = static_cast<long>(name.size());
    if (end)
        *end = static_cast<long>(name.size());
    return copy_text(out);
}

long autocomplete_argumentinfo(t_symbol *classnamespace, t_symbol *classname, long *count,
                               t_autocomplete_arginfo **records)
{
    *count = 0;
    *records = nullptr;
    if (!classname)
        return 0;
    t_kivclass *c = find_class_nocase(classnamespace ? classnamespace : sym("box"), classname);
    if (c && class_is_ui(c))
        return 1;
    t_dictionary *doc = classdoc(classname);
    t_object *args = nullptr;
    if (!doc || dictionary_getdictionary(doc, sym("objargs"), &args) != 0 || !args)
        return 0;
    auto *a = reinterpret_cast<t_dictionary *>(args);
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(a, &n, &keys) != 0 || n <= 0)
        return 0;
    *records = static_cast<t_autocomplete_arginfo *>(sysmem_newptr(static_cast<long>(sizeof(**records)) * n));
    for (long i = 0; *records && i < n; i++) {
        t_object *entry = nullptr;
        dictionary_getdictionary(a, keys[i], &entry);
        auto *e = reinterpret_cast<t_dictionary *>(entry);
        t_atom_long optional = 1;
        if (e)
            optional = dictionary_getlong(e, sym("optional"), &optional) == 0 ? (optional != 0) : 0;
        (*records)[i] = {keys[i],
                         copy_text(doc_text(e, "fullname")),
                         copy_text(doc_text(e, "type")),
                         copy_text(doc_text(e, "digest")),
                         copy_text(doc_text(e, "description")),
                         optional};
        (*count)++;
    }
    dictionary_freekeys(a, n, keys);
    return *count;
}

long autocomplete_attributeinfo(t_symbol *classname, long *count, t_autocomplete_attrinfo **records)
{
    *count = 0;
    *records = nullptr;
    t_dictionary *doc = classdoc(classname);
    t_object *attrs = nullptr;
    if (!doc || dictionary_getdictionary(doc, sym("attributes"), &attrs) != 0 || !attrs)
        return 0;
    auto *a = reinterpret_cast<t_dictionary *>(attrs);
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(a, &n, &keys) != 0 || n <= 0)
        return 0;
    *records = static_cast<t_autocomplete_attrinfo *>(sysmem_newptr(static_cast<long>(sizeof(**records)) * n));
    for (long i = 0; *records && i < n; i++) {
        t_object *entry = nullptr;
        dictionary_getdictionary(a, keys[i], &entry);
        auto *e = reinterpret_cast<t_dictionary *>(entry);
        t_atom_long set = 1, size = 0;
        if (e && dictionary_getlong(e, sym("set"), &set) == 0 && set == 0)
            continue; // read-only
        if (e)
            dictionary_getlong(e, sym("size"), &size);
        (*records)[(*count)++] = {keys[i],
                                  copy_text(doc_text(e, "type")),
                                  copy_text(doc_text(e, "description")),
                                  copy_text(doc_text(e, "digest")),
                                  0,
                                  size,
                                  copy_text(doc_text(e, "default_value"))};
    }
    dictionary_freekeys(a, n, keys);
    if (!*count) {
        sysmem_freeptr(*records);
        *records = nullptr;
    }
    return *count;
}

void autocomplete_freearginfo(long count, t_autocomplete_arginfo *records)
{
    for (long i = 0; records && i < count; i++) {
        sysmem_freeptr(records[i].fullname);
        sysmem_freeptr(records[i].type);
        sysmem_freeptr(records[i].digest);
        sysmem_freeptr(records[i].description);
    }
    sysmem_freeptr(records);
}

void autocomplete_freeattrinfo(long count, t_autocomplete_attrinfo *records)
{
    for (long i = 0; records && i < count; i++) {
        sysmem_freeptr(records[i].type);
        sysmem_freeptr(records[i].description);
        sysmem_freeptr(records[i].digest);
        sysmem_freeptr(records[i].defaultvalue);
    }
    sysmem_freeptr(records);
}

void autocomplete_addmethods(t_kivclass *c)
{
    if (!c)
        return;
    auto m = [](auto f) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f)); };
    class_addmethod(c, m(m_query), "autocompletion_query", A_CANT, 0);
    class_addmethod(c, m(m_tokenmode), "tokenmode", A_CANT, 0);
    class_addmethod(c, m(m_replacenametext), "replacenametext", A_CANT, 0);
    class_addmethod(c, m(m_getdescription), "getdescription", A_CANT, 0);
    class_addmethod(c, m(m_getnametextandicon), "getnametextandicon", A_CANT, 0);
    class_addmethod(c, m(m_getargumentinfo), "getargumentinfo", A_CANT, 0);
    class_addmethod(c, m(m_getattributeinfo), "getattributeinfo", A_CANT, 0);
}
