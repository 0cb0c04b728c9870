// The reference of a class made from the class: what the program knows of
// it without a written page.
#include "docs/reference/classref.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jwind.h"
#include "kiv_refpage.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The messages a user can send: every selector of the class's list but the
// ones only the program calls (A_CANT) and its internal names.
std::vector<std::string> messages_of(t_kivclass *c)
{
    std::set<std::string> names;
    if (c->messlist)
        // Entry 0 holds the class record.
        for (const t_messlist *m = c->messlist + 1; m->sym; ++m) {
            const char *name = m->sym->name;
            if (m->type[0] == A_CANT || !name[0] || name[0] == '#' || name[0] == '_')
                continue;
            names.insert(name);
        }
    return {names.begin(), names.end()};
}

std::vector<std::string> attributes_of(t_kivclass *c)
{
    long n = 0;
    t_symbol **keys = nullptr;
    std::set<std::string> names;
    if (class_attr_getnames(c, &n, &keys) == 0 && keys)
        for (long i = 0; i < n; i++)
            if (keys[i] && keys[i]->name[0] && keys[i]->name[0] != '_')
                names.insert(keys[i]->name);
    if (keys)
        sysmem_freeptr(keys);
    return {names.begin(), names.end()};
}

void list(std::string &out, const char *heading, const std::vector<std::string> &items)
{
    out += std::string(heading) + "\n";
    if (items.empty())
        out += "  (none)\n";
    for (const std::string &i : items)
        out += "  " + i + "\n";
    out += "\n";
}

// "1: what the box says of it" for each inlet (kind 1) or outlet (kind 2).
std::vector<std::string> ports_of(t_object *box, long kind, long count)
{
    std::vector<std::string> ports;
    for (long i = 0; i < count; i++) {
        char text[ASSIST_STRING_MAX] = "";
        assist_getstring(box, kind, i, text, nullptr);
        ports.push_back(std::to_string(i + 1) + (text[0] ? std::string(": ") + text : std::string()));
    }
    return ports;
}

} // namespace

std::string classref_text(t_symbol *classname, t_object *box)
{
    t_kivclass *c = classname ? class_findbyname(sym("box"), classname) : nullptr;
    if (!c)
        return {};
    std::string out = std::string(classname->name) + " Reference\n\n";
    if (box) {
        list(out, "Inlets", ports_of(box, 1, jbox_numinlets(box)));
        list(out, "Outlets", ports_of(box, 2, jbox_numoutlets(box)));
    }
    list(out, "Messages", messages_of(c));
    list(out, "Attributes", attributes_of(c));
    return out;
}

t_kiv_err classref_show(t_symbol *classname, t_object *box)
{
    const std::string text = classref_text(classname, box);
    if (text.empty())
        return -1;
    t_object *ed = jed_new(text.c_str(), nullptr);
    if (!ed)
        return -1;
    const std::string title = std::string(classname->name) + " Reference";
    object_attr_setsym(ed, sym("title"), sym(title.c_str()));
    return 0;
}
