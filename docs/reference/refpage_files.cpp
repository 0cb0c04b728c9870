// The shipped reference pages, read on first use into the class
// documentation dictionary every documentation consumer reads. A page:
//   <kivref name="metro">
//     <digest>one line</digest> <description>what it does</description>
//     <objargs><entry name=".." type=".." optional="1">digest</entry></objargs>
//     <methods><entry name="bang">digest</entry></methods>
//     <examples><entry name="metro.kivhelp"/></examples>
//     <seealsos><entry name="delay"/></seealsos>
//   </kivref>
#include "docs/reference/refpage_files.h"

#include "kiv_refpage.h"

#include <juce_core/juce_core.h>

#include <map>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Null values: asked for and found without a page.
std::map<t_symbol *, t_dictionary *> s_pages;

// The folder of the pages, or 0.
int16_t pages_folder()
{
    int16_t docs = 0, pages = 0;
    const int16_t support = path_getsupportpath();
    if (!support || path_getpath(support, "docs", &docs) != 0 || path_getpath(docs, "refpages", &pages) != 0)
        return 0;
    return pages;
}

// The file of the class's page with that suffix, or empty.
std::string page_file(t_symbol *classname, const char *suffix)
{
    const int16_t folder = pages_folder();
    if (!folder || !classname)
        return {};
    // Operators are filed under their help names ("/" under "div"): a
    // class name may hold a character no file name can.
    const std::string name = std::string(object_refpage_objname2objname(classname)->name) + suffix;
    if (name.find('/') != std::string::npos)
        return {};
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(folder, name.c_str(), full) != 0)
        return {};
    return juce::File(full).existsAsFile() ? std::string(full) : std::string();
}

// The class a short form ("t", "s") was made from: an alias is a copy of
// its class's record under another name, sharing its messages.
t_symbol *class_of_alias(t_symbol *name)
{
    t_kivclass *c = class_findbyname(sym("box"), name);
    if (!c || !(c->flags & CLASS_FLAG_ALIAS))
        return nullptr;
    long n = 0;
    t_symbol **names = nullptr;
    t_symbol *found = nullptr;
    if (class_namespace_getclassnames(sym("box"), &n, &names) == 0 && names) {
        for (long i = 0; i < n && !found; i++)
            if (t_kivclass *o = class_findbyname(sym("box"), names[i]);
                o && !(o->flags & CLASS_FLAG_ALIAS) && o->messlist == c->messlist)
                found = names[i];
        sysmem_freeptr(names);
    }
    return found;
}

// The page of the class or of the class its short form stands for.
std::string class_page_file(t_symbol *classname, const char *suffix)
{
    std::string file = page_file(classname, suffix);
    if (file.empty())
        if (t_symbol *original = class_of_alias(classname))
            file = page_file(original, suffix);
    return file;
}

void append_text(t_dictionary *d, const char *key, const juce::String &text)
{
    const juce::String t = text.trim();
    if (t.isNotEmpty())
        dictionary_appendsym(d, sym(key), sym(t.toRawUTF8()));
}

// One category: an entry dictionary per <entry>, keyed by its name, in
// the page's order.
t_dictionary *category_of(const juce::XmlElement &list)
{
    t_dictionary *category = dictionary_new();
    for (const juce::XmlElement *e : list.getChildWithTagNameIterator("entry")) {
        const juce::String name = e->getStringAttribute("name");
        if (name.isEmpty())
            continue;
        t_dictionary *entry = dictionary_new();
        append_text(entry, "digest", e->getAllSubText());
        if (e->hasAttribute("type"))
            dictionary_appendsym(entry, sym("type"), sym(e->getStringAttribute("type").toRawUTF8()));
        if (e->hasAttribute("optional"))
            dictionary_appendlong(entry, sym("optional"), e->getIntAttribute("optional"));
        dictionary_appenddictionary(category, sym(name.toRawUTF8()), reinterpret_cast<t_object *>(entry));
    }
    return category;
}

} // namespace

t_dictionary *refpage_files_parse(const std::string &xml)
{
    // The toolkit's reader runs past the end of text that is not UTF-8.
    if (!juce::CharPointer_UTF8::isValidString(xml.c_str(), int(xml.size())))
        return nullptr;
    const std::unique_ptr<juce::XmlElement> root =
        juce::XmlDocument::parse(juce::String::fromUTF8(xml.c_str()));
    if (!root || !root->hasTagName("kivref") || root->getStringAttribute("name").isEmpty())
        return nullptr;
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("vluobject"), sym(root->getStringAttribute("name").toRawUTF8()));
    if (const juce::XmlElement *e = root->getChildByName("digest"))
        append_text(d, "digest", e->getAllSubText());
    if (const juce::XmlElement *e = root->getChildByName("description"))
        if (const juce::String t = e->getAllSubText().trim(); t.isNotEmpty())
            dictionary_appendstring(d, sym("description"), t.toRawUTF8());
    for (const char *key : {"objargs", "methods", "attributes", "examples", "seealsos"})
        if (const juce::XmlElement *e = root->getChildByName(key))
            dictionary_appenddictionary(d, sym(key), reinterpret_cast<t_object *>(category_of(*e)));
    return d;
}

t_dictionary *refpage_files_classinfo(t_symbol *name_space, t_symbol *classname)
{
    if (!classname || (name_space && name_space != sym("box")))
        return nullptr;
    if (const auto it = s_pages.find(classname); it != s_pages.end())
        return it->second;
    // Asked before the program knows its resources: nothing is kept, so the
    // page is found when asked again.
    if (!pages_folder())
        return nullptr;
    t_dictionary *d = nullptr;
    if (const std::string file = class_page_file(classname, ".kivref.xml"); !file.empty()) {
        d = refpage_files_parse(juce::File(file).loadFileAsString().toStdString());
        if (!d)
            error("the reference page %s cannot be read", file.c_str());
    }
    s_pages[classname] = d;
    return d;
}

t_kiv_err refpage_files_openhelp(t_symbol *classname)
{
    const std::string file = class_page_file(classname, ".kivhelp");
    if (file.empty())
        return -1;
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    if (path_frompathname(file.c_str(), &path, name) != 0)
        return -1;
    return onecopy_fileload(name, path) ? 0 : -1;
}

void refpage_files_forget(void)
{
    for (auto &[name, d] : s_pages)
        if (d)
            object_free(reinterpret_cast<t_object *>(d));
    s_pages.clear();
}
