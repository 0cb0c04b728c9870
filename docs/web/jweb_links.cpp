// Page links: "kiv:" sends a message to the global receiver, "kivmessage:"
// makes the box send `kivmessage` with the link's atoms; a "kiv:" link with
// "db.refwindowsearch" reads the local search page again with the query.
// Nothing else from a page reaches message evaluation.
#include "docs/web/jweb.h"

#include "kernel/platform/kivweb.h"
#include "projects/project.h"

#include "kiv_path.h"
#include "kiv_registry.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr size_t k_link_max = 1023;
constexpr size_t k_piece_max = 1023;
constexpr long k_atoms_max = 1024;

std::string escaped(const std::string &s)
{
    return juce::URL::addEscapeChars(juce::String::fromUTF8(s.c_str()), false).toStdString();
}

} // namespace

std::string jweb_cuttext(const char *text, size_t limit)
{
    std::string s = text ? text : "";
    if (s.size() > limit) {
        // On a character boundary.
        size_t n = limit;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            n--;
        s.resize(n);
    }
    return s;
}

long make_atom(t_atom *a, const char *text)
{
    if (!text || !*text) {
        atom_setsym(a, gensym(""));
        return 0;
    }
    const size_t n = std::strlen(text);
    if (n == 1 && !(text[0] >= '0' && text[0] <= '9')) {
        atom_setsym(a, gensym(text));
        return 1;
    }
    bool dot = false;
    bool number = true;
    for (size_t i = 0; i < n && number; i++) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        number = false;
    }
    if (!number)
        atom_setsym(a, gensym(text));
    else if (dot)
        atom_setfloat(a, std::strtod(text, nullptr));
    else
        atom_setlong(a, std::strtoll(text, nullptr, 10));
    return 1;
}

void jweb_dokivmessage(void *outlet, t_symbol *scheme, const char *given)
{
    const std::string text = given ? given : "";
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 1; i < text.size(); i++)
        if (text[i] == '/' && text[i - 1] != '\\') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    const bool trailing = text.size() > 1 && text.back() == '/' && text[text.size() - 2] != '\\';
    // An empty link gives no piece.
    if (!text.empty() && !trailing && (start < text.size() || pieces.empty()))
        pieces.push_back(text.substr(start));
    std::vector<t_atom> atoms;
    for (const std::string &p : pieces) {
        if (long(atoms.size()) >= k_atoms_max)
            break;
        const std::string piece = jweb_cuttext(p.c_str(), k_piece_max);
        const std::string plain =
            juce::URL::removeEscapeChars(juce::String::fromUTF8(piece.c_str())).toStdString();
        t_atom a;
        make_atom(&a, plain.c_str());
        atoms.push_back(a);
    }
    if (scheme == gensym("kivmessage")) {
        if (outlet)
            outlet_anything(outlet, gensym("kivmessage"), short(atoms.size()),
                            atoms.empty() ? nullptr : atoms.data());
        return;
    }
    if (atoms.empty())
        return;
    t_object *kiv = gensym("kiv")->thing;
    if (!kiv)
        return;
    object_method_typed(kiv, atom_getsym(atoms.data()), long(atoms.size() - 1),
                        atoms.size() > 1 ? atoms.data() + 1 : nullptr, nullptr);
}

void jweb_dorefwindowsearch(t_jweb *x, const char *url, const char *givenText)
{
    const std::string text = givenText ? givenText : "";
    // A name for the results in the temporary folder, its digits made
    // letters.
    char temp[MAX_PATH_CHARS] = "";
    path_topathname(path_tempfolder(), "", temp);
    std::string unique = symbol_unique()->name;
    for (char &c : unique)
        if (c >= '0' && c <= '9')
            c = char('a' + (c - '0'));
    std::string tempname = std::string(temp);
    if (!tempname.empty() && tempname.back() == '/')
        tempname.pop_back();
    tempname += "/" + unique + ".json";

    const size_t slash = text.rfind('/');
    const std::string query = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    std::string page = url ? url : "";
    if (const size_t at = page.find("?search_results"); at != std::string::npos)
        page.resize(at);
    const size_t file = page.find("file://");
    if (file == std::string::npos)
        return;
    short id = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (path_frompathname(page.substr(file + 7).c_str(), &id, name) != 0) {
        object_error(nullptr, "could not rewrite URL for search");
        return;
    }
    char relative[MAX_PATH_CHARS] = "";
    if (path_torelativepath(id, tempname.c_str(), relative) != 0)
        std::snprintf(relative, sizeof relative, "%s", tempname.c_str());
    std::string address = page + "?search_results=" + escaped(relative) + "&query=" + escaped(query);
    if (address.size() > 2047)
        return;
    t_atom a;
    atom_setsym(&a, gensym(address.c_str()));
    object_method_typed(reinterpret_cast<t_object *>(x), gensym("read"), 1, &a, nullptr);
}

bool jweb_isremote(t_symbol *address)
{
    const juce::String a = juce::String::fromUTF8(address ? address->name : "").trim();
    return a.startsWithIgnoreCase("http:") || a.startsWithIgnoreCase("https:");
}

void jweb_kivurlcallback(void *box, int32_t kind, char *given)
{
    const std::string text = jweb_cuttext(given, k_link_max);
    KivWebReleaseText(given);
    auto *x = static_cast<t_jweb *>(box);
    if (!x)
        return;
    // A page from the network may not command the program: its "kiv:" links
    // are the documentation's, which is read from files. A frame from the
    // network inside a local page never gets here: the web view takes "kiv:"
    // for a local scheme, which only local documents may navigate to.
    if (kind == 0 && jweb_isremote(x->url)) {
        object_error(&x->b.ob, "jweb: a \"kiv:\" link of a page from the network was ignored (%s)",
                     jweb_cuttext(text.c_str(), 128).c_str());
        return;
    }
    if (kind == 0 && text.find("db.refwindowsearch") != std::string::npos) {
        jweb_dorefwindowsearch(x, x->url ? x->url->name : "", text.c_str());
        return;
    }
    jweb_dokivmessage(x->outlet, gensym(kind == 0 ? "kiv" : "kivmessage"), text.c_str());
}
