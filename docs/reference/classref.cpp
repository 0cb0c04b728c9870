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
    // The set drops selectors listed twice and hands the names back in byte order, so the list
    // doesn't depend on the order in which the class added its methods.
    std::set<std::string> names;
    if (c->messlist)
        // Entry 0 holds the class record.
        for (const t_messlist *m = c->messlist + 1; m->sym; ++m) {
            // The loop stops at the entry with a null symbol. A class without a message list gives
            // an empty result, which the text shows as "(none)".
            const char *name = m->sym->name;
            if (m->type[0] == A_CANT || !name[0] || name[0] == '#' || name[0] == '_')
                continue;
            names.insert(name);
        }
    return {names.begin(), names.end()};
}

// The names of the class's attributes, sorted and without duplicates; empty names and those
// starting with '_' are left out.
std::vector<std::string> attributes_of(t_kivclass *c)
{
    long n = 0;
    t_symbol **keys = nullptr;
    std::set<std::string> names;
    if (class_attr_getnames(c, &n, &keys) == 0 && keys)
        for (long i = 0; i < n; i++)
            if (keys[i] && keys[i]->name[0] && keys[i]->name[0] != '_')
                names.insert(keys[i]->name);
    // The names are copied into the set by now, so the key array can go; the symbols in it are not
    // freed.
    if (keys)
        sysmem_freeptr(keys);
    return {names.begin(), names.end()};
}

// Adds one section: the heading, an indented line for each item and a blank line that parts it
// from the next. An empty list says "(none)" instead of leaving a bare heading.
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
        // Cleared for each port, so a port the box says nothing about gets its bare number and not
        // the text of the one before. The box is asked with indexes from 0, the reader sees them
        // from 1: index 0 gives "1: text", or "1".
        char text[ASSIST_STRING_MAX] = "";
        assist_getstring(box, kind, i, text, nullptr);
        ports.push_back(std::to_string(i + 1) + (text[0] ? std::string(": ") + text : std::string()));
    }
    return ports;
}

// A text entry of a documentation dictionary, or empty.
std::string text_of(t_dictionary *d, const char *key)
{
    // The value may be stored as a symbol or as a string, so both are tried. The result is a copy
    // and stays valid whatever happens to the dictionary.
    t_symbol *s = nullptr;
    const char *t = nullptr;
    if (!d)
        return {};
    if (dictionary_getsym(d, sym(key), &s) == 0 && s)
        return s->name;
    if (dictionary_getstring(d, sym(key), &t) == 0 && t)
        return t;
    return {};
}

// The entries of a category of the page, in its order: "name: digest", an
// optional argument marked so.
std::vector<std::string> entries_of(t_dictionary *page, const char *category)
{
    std::vector<std::string> out;
    t_object *c = nullptr;
    if (!page || dictionary_getdictionary(page, sym(category), &c) != 0 || !c)
        return out;
    auto *d = reinterpret_cast<t_dictionary *>(c);
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != 0)
        return out;
    for (long i = 0; i < n; i++) {
        // Stays null when the entry is not a dictionary; text_of takes null, and the line is then
        // the name alone. A full one reads "name (optional): digest".
        t_object *e = nullptr;
        dictionary_getdictionary(d, keys[i], &e);
        auto *entry = reinterpret_cast<t_dictionary *>(e);
        std::string line = keys[i]->name;
        t_atom_long optional = 0;
        if (entry && dictionary_getlong(entry, sym("optional"), &optional) == 0 && optional)
            line += " (optional)";
        if (const std::string digest = text_of(entry, "digest"); !digest.empty())
            line += ": " + digest;
        out.push_back(line);
    }
    // The keys are used up to the last line built, so they are freed only here.
    dictionary_freekeys(d, n, keys);
    return out;
}

// The text broken into lines at spaces, so that the window shows it whole.
std::string wrapped(const std::string &text, size_t width = 88)
{
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        // Only a space ends a word, and words are never cut: one longer than the width gets a line
        // to itself.
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space that would join the word to the line. With width 88, a line of 80
        // takes a word of 7 (80 + 1 + 7 = 88), while a word of 8 makes 89 and starts the next
        // line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line;
}

// The class's messages, each with what its page says of it.
std::vector<std::string> described_messages(t_kivclass *c, t_dictionary *page)
{
    // The class decides which messages appear and the page only adds words to them: a message the
    // page lacks is listed by name alone, and one that only the page knows is not listed.
    std::vector<std::string> out;
    t_object *m = nullptr;
    auto *documented = page && dictionary_getdictionary(page, sym("methods"), &m) == 0
                           ? reinterpret_cast<t_dictionary *>(m)
                           : nullptr;
    for (const std::string &name : messages_of(c)) {
        t_object *e = nullptr;
        std::string digest;
        if (documented && dictionary_getdictionary(documented, sym(name.c_str()), &e) == 0)
            digest = text_of(reinterpret_cast<t_dictionary *>(e), "digest");
        out.push_back(digest.empty() ? name : name + ": " + digest);
    }
    return out;
}

} // namespace

std::string classref_text(t_symbol *classname, t_object *box)
{
    // Only classes registered in "box" are found. A null name and an unknown one both end in the
    // empty string, which classref_show takes as failure.
    t_kivclass *c = classname ? class_findbyname(sym("box"), classname) : nullptr;
    if (!c)
        return {};
    std::string out = std::string(classname->name) + " Reference\n\n";
    t_dictionary *page = object_refpage_get_class_info_fromclassname(classname);
    if (const std::string digest = text_of(page, "digest"); !digest.empty())
        out += digest + "\n\n";
    if (const std::string description = text_of(page, "description"); !description.empty())
        out += wrapped(description) + "\n\n";
    // With a page the arguments are listed even when there are none; without one nothing is known
    // of them, so the section is left out.
    if (page)
        list(out, "Arguments", entries_of(page, "objargs"));
    // The port counts and texts come from a living box, so without one both sections are left out
    // and not shown as "(none)".
    if (box) {
        list(out, "Inlets", ports_of(box, 1, jbox_numinlets(box)));
        list(out, "Outlets", ports_of(box, 2, jbox_numoutlets(box)));
    }
    list(out, "Messages", described_messages(c, page));
    list(out, "Attributes", attributes_of(c));
    if (const std::vector<std::string> examples = entries_of(page, "examples"); !examples.empty()) {
        out += "Example\n";
        for (const std::string &e : examples)
            out += "  " + e + " (Object > Open Help opens it)\n";
        out += "\n";
    }
    if (const std::vector<std::string> also = entries_of(page, "seealsos"); !also.empty()) {
        out += "See Also\n ";
        for (const std::string &a : also)
            out += " " + a;
        out += "\n";
    }
    return out;
}

t_kiv_err classref_show(t_symbol *classname, t_object *box)
{
    const std::string text = classref_text(classname, box);
    // The text of a registered class has at least its title line, so empty means not found. A null
    // name ends here too, before it is read for the title below.
    if (text.empty())
        return -1;
    t_object *ed = jed_new(text.c_str(), nullptr);
    // Failing to open the window gives the same -1 as an unknown class.
    if (!ed)
        return -1;
    const std::string title = std::string(classname->name) + " Reference";
    object_attr_setsym(ed, sym("title"), sym(title.c_str()));
    return 0;
}
