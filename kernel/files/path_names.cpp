// Path names as text: the one converter between the accepted forms, styles
// and types of a path name, and the small helpers around it.

#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kernel/platform/user_folders.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

// Rewrites path names between separator styles and types, and offers small helpers for splitting,
// joining and tidying them. A conversion runs from path_nameconform into conform, which parses the
// name into a kind, a first component and a rest, makes it absolute where the type needs that, and
// renders it in the wanted style. Inside, the rest uses '/' separators, and the style's own
// separator appears only on rendering. The locations of root folders come from path_root_syspath,
// so some conversions fail when a folder cannot be found.
bool is_sep(char c)
{
    return c == '/' || c == ':' || c == '\\';
}

// Prefixes and separator of one output style.
struct style_forms {
    char sep;
    const char *relative;
    const char *home;
    const char *volume; // printf form with the volume name
    const char *root;
};

style_forms forms_of(long style)
{
    switch (style) {
    case PATH_STYLE_COLON:
        return {':', ":", "~:", "%s:", "^:"};
    case PATH_STYLE_BACKSLASH:
        return {'\\', ".\\", "~\\", "%s:\\", "\\"};
    // Any style other than colon and backslash takes the slash forms, so an unknown value still
    // gives a usable result.
    default:
        return {'/', "./", "~/", "%s:/", "/"};
    }
}

// A name taken apart: its kind, the first component for the kinds that
// have one (volume name or root word), and the rest with '/' separators.
struct parsed {
    // The component is empty for relative, root and home names. After make_absolute only the
    // '/'-separated rest can be relied on; the raw rest may be empty or still be that of the root
    // folder.
    int kind = PATH_KIND_ABSOLUTE;
    std::string comp;
    std::string rest;    // '/'-separated
    std::string rawrest; // as written (plug-in names keep their ':' and '\')
};

struct root_word {
    const char *word;
    int kind;
};

// Whole components are compared, so "VLU" does not catch "VLU_AU" and the order of the entries has
// no effect.
const root_word k_root_words[] = {
    {"VLU_AU", PATH_KIND_PLUGININFO},  {"VLU_VST3", PATH_KIND_PLUGININFO}, {"VLU_VST", PATH_KIND_PLUGININFO},
    {"VLU", PATH_KIND_SUPPORT},        {"Desktop", PATH_KIND_DESKTOP},     {"Tempfolder", PATH_KIND_TEMP},
    {"Userkiv", PATH_KIND_USERFOLDER}, {"Package", PATH_KIND_PACKAGE},
};

// First letter in either case, every other letter exactly.
bool matches_root_word(const std::string &comp, const char *word)
{
    size_t n = strlen(word);
    if (comp.size() != n || n == 0)
        return false;
    if (toupper((unsigned char)comp[0]) != toupper((unsigned char)word[0]))
        return false;
    // "desktop" therefore matches "Desktop", but "DESKTOP" does not and is taken for a volume
    // name.
    return comp.compare(1, n - 1, word + 1) == 0;
}

std::string slashes(const std::string &s)
{
    std::string out(s);
    for (char &c : out)
        if (is_sep(c))
            c = '/';
    return out;
}

std::string skip_seps(const char *p)
{
    while (*p && is_sep(*p))
        p++;
    return p;
}

parsed parse_name(const std::string &s)
{
    parsed r;
    const char *p = s.c_str();
    // An empty name becomes an absolute one with no component and no rest, which conform
    // recognises and answers with an empty result.
    if (!*p) {
        r.kind = PATH_KIND_ABSOLUTE;
        return r;
    }
    // Only a dot followed by a slash or backslash makes a relative name here; conform puts "./"
    // before a leading ".." so that such names arrive in this form.
    if (p[0] == '.' && (p[1] == '/' || p[1] == '\\')) {
        r.kind = PATH_KIND_RELATIVE;
        r.rawrest = skip_seps(p + 2);
    } else if (p[0] == ':') {
        r.kind = PATH_KIND_RELATIVE;
        r.rawrest = skip_seps(p + 1);
    } else if (p[0] == '/' || p[0] == '\\' || p[0] == '^') {
        r.kind = PATH_KIND_ROOT;
        r.rawrest = skip_seps(p + 1);
    } else if (p[0] == '~' && (p[1] == 0 || is_sep(p[1]))) {
        // A tilde counts as home only when it stands alone or before a separator. Something like
        // "~abc" falls through and is read as a first component.
        r.kind = PATH_KIND_HOME;
        r.rawrest = skip_seps(p + 1);
    } else {
        // Without a prefix, the first component is a volume or a root word, whichever separator
        // ends it. "Vol:/a:b" gives the component "Vol" and the rest "a/b".
        size_t n = 0;
        while (p[n] && !is_sep(p[n]))
            n++;
        r.comp.assign(p, n);
        r.kind = PATH_KIND_ABSOLUTE;
        for (const root_word &w : k_root_words) {
            if (matches_root_word(r.comp, w.word)) {
                r.kind = w.kind;
                // The table's spelling replaces the typed one. plugin_root_of compares exactly and
                // would not find "vLU_AU" otherwise.
                r.comp = w.word;
                break;
            }
        }
        r.rawrest = skip_seps(p + n);
    }
    r.rest = slashes(r.rawrest);
    return r;
}

// Plug-in information roots: subfolder of the preferences folder and suffix.
struct plugin_root {
    const char *word;
    const char *folder;
    const char *suffix;
};

// The order matters: conform picks its entry by index when it works out the plug-in kind from a
// folder name.
const plugin_root k_plugin_roots[] = {
    {"VLU_AU", "AudioUnits", ".auinfo"},
    {"VLU_VST3", "VST3s", ".vst3info"},
    {"VLU_VST", "VSTs", ".vstinfo"},
};

const plugin_root *plugin_root_of(const std::string &word)
{
    for (const plugin_root &r : k_plugin_roots)
        if (word == r.word)
            return &r;
    return nullptr;
}

bool ends_with_nocase(const std::string &s, const char *suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

std::string strip_info_suffix(std::string s)
{
    // At most one suffix is removed, ignoring case: "Reverb.VSTINFO" becomes "Reverb".
    for (const plugin_root &r : k_plugin_roots) {
        if (ends_with_nocase(s, r.suffix)) {
            s.resize(s.size() - strlen(r.suffix));
            break;
        }
    }
    return s;
}

std::string join(const std::string &a, const std::string &b)
{
    // An empty side adds no separator. The second part should not start with one, which holds for
    // text that went through skip_seps.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

// True when a relative rest never steps above its own start with "..".
bool stays_inside(const std::string &rest)
{
    // The depth may return to zero but not pass below it. "a/../b" counts 1, 0, 1 and is accepted,
    // while "a/../../b" counts 1, 0, -1 and is refused.
    long depth = 0;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t e = rest.find('/', i);
        if (e == std::string::npos)
            e = rest.size();
        std::string c = rest.substr(i, e - i);
        if (c == "..") {
            if (--depth < 0)
                return false;
        } else if (!c.empty() && c != ".") {
            depth++;
        }
        i = e + 1;
    }
    return true;
}

// An absolute name taken apart: volume and '/'-separated rest.
bool absolute_of_syspath(const std::string &syspath, parsed &out)
{
    // Only a path from the root qualifies. "/Users/x" becomes the boot volume's name with the rest
    // "Users/x".
    if (syspath.empty() || syspath[0] != '/')
        return false;
    out.kind = PATH_KIND_ABSOLUTE;
    out.comp = path_bootname();
    out.rest = skip_seps(syspath.c_str());
    out.rawrest = out.rest;
    return true;
}

bool root_absolute(int kind, const char *package, parsed &out)
{
    std::string sys;
    if (!path_root_syspath(kind, package, sys))
        return false;
    return absolute_of_syspath(sys, out);
}

std::string sanitize(const std::string &s)
{
    // Separators become numeric character references, so that a plug-in name containing them can
    // serve as one file name: "A/B" turns into "A&#47;B".
    std::string out;
    for (char c : s) {
        if (c == '/')
            out += "&#47;";
        else if (c == ':')
            out += "&#58;";
        else if (c == '\\')
            out += "&#92;";
        else
            out += c;
    }
    return out;
}

std::string desanitize(const std::string &s)
{
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '#') {
            size_t j = i + 2;
            unsigned long code = 0;
            // The limit on the code stops a long run of digits before it can overflow. The digits
            // left over then stand where the ';' is expected, so the text is kept as written.
            while (j < s.size() && isdigit((unsigned char)s[j]) && code < 0x110000)
                code = code * 10 + (unsigned long)(s[j++] - '0');
            // A reference needs at least one digit, a closing ';' and a value from 1 to 255, which
            // is written as one byte. Zero is refused because it would end the string early.
            // Otherwise the '&' is copied and scanning goes on after it.
            if (j > i + 2 && j < s.size() && s[j] == ';' && code > 0 && code < 256) {
                out += (char)code;
                i = j + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Makes any name absolute (kind 1). False when its root is unavailable or
// the name climbs out of its root.
bool make_absolute(const parsed &in, parsed &out)
{
    parsed root;
    switch (in.kind) {
    case PATH_KIND_ABSOLUTE:
        out = in;
        return true;
    case PATH_KIND_ROOT:
        // A name from the root belongs to the boot volume, so only the volume name has to be
        // added.
        out.kind = PATH_KIND_ABSOLUTE;
        out.comp = path_bootname();
        out.rest = in.rest;
        return true;
    case PATH_KIND_RELATIVE:
        // Relative names may lead out of the application folder (../x).
        if (!root_absolute(PATH_KIND_RELATIVE, nullptr, root))
            return false;
        out = root;
        out.rest = join(root.rest, in.rest);
        return true;
    case PATH_KIND_SUPPORT:
    case PATH_KIND_DESKTOP:
    case PATH_KIND_HOME:
    case PATH_KIND_TEMP:
    case PATH_KIND_USERFOLDER:
        // Unlike relative names, these must stay below their folder: "Desktop:/a/../b" is accepted
        // and "Desktop:/../b" is not.
        if (!stays_inside(in.rest) || !root_absolute(in.kind, nullptr, root))
            return false;
        out = root;
        out.rest = join(root.rest, in.rest);
        return true;
    case PATH_KIND_PLUGININFO: {
        const plugin_root *pr = plugin_root_of(in.comp);
        if (!pr || !root_absolute(PATH_KIND_PREFERENCES, nullptr, root))
            return false;
        out = root;
        // The raw rest becomes one file name in the plug-in kind's folder. "VLU_VST:/A/B" ends in
        // "VSTs/A&#47;B.vstinfo" below the preferences folder.
        out.rest = join(join(root.rest, pr->folder), sanitize(in.rawrest) + pr->suffix);
        return true;
    }
    case PATH_KIND_PACKAGE: {
        // The first component of the rest names the package and the remainder lies inside it:
        // "Package:/foo/x/y" gives "foo" and "x/y". With "Package:/foo" the inner part is empty
        // and the result is the package's folder.
        std::string name = in.rest.substr(0, in.rest.find('/'));
        std::string inner = name.size() < in.rest.size() ? in.rest.substr(name.size() + 1) : std::string();
        if (name.empty() || !stays_inside(inner) || !root_absolute(PATH_KIND_PACKAGE, name.c_str(), root))
            return false;
        out = root;
        out.rest = join(root.rest, inner);
        return true;
    }
    }
    return false;
}

// The rest of `abs` inside the folder `root` (both absolute); false when
// it lies elsewhere. Letter case is ignored unless `exact`.
bool remainder_inside(const parsed &abs, const parsed &root, bool exact, std::string &remainder)
{
    auto eq = [exact](const std::string &a, const std::string &b) {
        return exact ? a == b : strcasecmp(a.c_str(), b.c_str()) == 0;
    };
    if (!eq(abs.comp, root.comp))
        return false;
    std::string r = root.rest;
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    // A root at the top of its volume contains everything on that volume.
    if (r.empty()) {
        remainder = abs.rest;
        return true;
    }
    if (abs.rest.size() < r.size() || !eq(abs.rest.substr(0, r.size()), r))
        return false;
    if (abs.rest.size() == r.size()) {
        remainder.clear();
        return true;
    }
    // The match has to end at a separator. With the root "Users/me", the name "Users/me/a" leaves
    // "a", but "Users/meg/a" shares only the letters and is refused.
    if (abs.rest[r.size()] != '/')
        return false;
    remainder = skip_seps(abs.rest.c_str() + r.size());
    return true;
}

std::string volume_head(const style_forms &f, const std::string &name)
{
    std::string head = f.volume;
    // The volume form must contain "%s"; without it the position would be invalid and replace
    // would throw.
    head.replace(head.find("%s"), 2, name);
    return head;
}

// Renders a parsed name in a style.
std::string render(const parsed &p, const style_forms &f)
{
    std::string head;
    switch (p.kind) {
    case PATH_KIND_RELATIVE:
        head = f.relative;
        break;
    case PATH_KIND_ROOT:
        head = f.root;
        break;
    case PATH_KIND_HOME:
        head = f.home;
        break;
    default:
        if (p.comp.empty() && p.rest.empty())
            return {};
        head = volume_head(f, p.comp);
        break;
    }
    // Plug-in names keep their separators as written, since these belong to the name. Elsewhere
    // each '/' becomes the style's separator, so the volume "Vol" with the rest "a/b" gives
    // "Vol:a:b" in the colon style.
    std::string rest = p.kind == PATH_KIND_PLUGININFO ? p.rawrest : p.rest;
    if (p.kind != PATH_KIND_PLUGININFO)
        for (char &c : rest)
            if (c == '/')
                c = f.sep;
    return head + rest;
}

// The operating system's form of an absolute name: the boot volume from
// its root, another volume from its mount point when one is mounted, else
// under the root's "Volumes" folder.
parsed boot_of_absolute(const parsed &abs)
{
    parsed out;
    out.kind = PATH_KIND_ROOT;
    // The volume name is compared exactly, so a boot volume name in other letter case is handled
    // as another volume.
    if (abs.comp == path_bootname()) {
        out.rest = abs.rest;
        return out;
    }
    // The mount point loses its leading slash because rendering a root name puts it back. An
    // unmounted volume "Ext" with the rest "a" comes out as "/Volumes/Ext/a" in the slash style.
    std::string mount = userfolders_mountpoint(abs.comp.c_str());
    if (!mount.empty())
        out.rest = join(skip_seps(mount.c_str()), abs.rest);
    else
        out.rest = join("Volumes/" + abs.comp, abs.rest);
    return out;
}

bool conform(const char *src, long style, long type, std::string &result)
{
    style_forms f = forms_of(style);
    std::string s(src);

    // parse_name knows only "./" as a relative prefix, and "../x" would otherwise be read as a
    // volume named "..".
    if (s.size() >= 3 && s[0] == '.' && s[1] == '.' && is_sep(s[2]))
        s = "./" + s;
    // The system's form of another volume is turned back into a volume name before parsing:
    // "/Volumes/Ext/a" becomes "Ext:/a". Without this step it would count as a folder on the boot
    // volume. A bare "/Volumes/" has no name after it and stays as it is.
    if (s.size() > 8 && is_sep(s[0]) && s.compare(1, 7, "Volumes") == 0 && is_sep(s[8])) {
        const char *p = s.c_str() + 9;
        while (*p && is_sep(*p))
            p++;
        size_t n = 0;
        while (p[n] && !is_sep(p[n]))
            n++;
        if (n > 0)
            s = std::string(p, n) + ":/" + skip_seps(p + n);
    }

    parsed in = parse_name(s);
    // An empty name succeeds with an empty result whatever the type, so callers that need a real
    // path must test for it.
    if (in.kind == PATH_KIND_ABSOLUTE && in.comp.empty() && in.rest.empty()) {
        result.clear();
        return true;
    }
    // An unknown type only changes the style, as if no type had been asked for.
    if (type < 0 || type > PATH_TYPE_PLUGININFO)
        type = PATH_TYPE_IGNORE;

    parsed abs, out;
    switch (type) {
    case PATH_TYPE_IGNORE:
        result = render(in, f);
        return true;

    case PATH_TYPE_ABSOLUTE:
        if (!make_absolute(in, abs))
            return false;
        result = render(abs, f);
        return true;

    case PATH_TYPE_RELATIVE: {
        if (in.kind == PATH_KIND_RELATIVE) {
            result = render(in, f);
            return true;
        }
        // Names under a root word or the home folder are not compared with the application folder;
        // only absolute and root names are.
        if (in.kind != PATH_KIND_ABSOLUTE && in.kind != PATH_KIND_ROOT)
            return false;
        parsed app;
        std::string remainder;
        // This comparison respects letter case, while those for the other root folders below
        // ignore it.
        if (!make_absolute(in, abs) || !root_absolute(PATH_KIND_RELATIVE, nullptr, app) ||
            !remainder_inside(abs, app, true, remainder))
            return false;
        out.kind = PATH_KIND_RELATIVE;
        out.rest = remainder;
        result = render(out, f);
        return true;
    }

    case PATH_TYPE_BOOT:
    case PATH_TYPE_PATH:
        // A root name is already in the system's form, so only its separators change and no folder
        // is looked up.
        if (in.kind == PATH_KIND_ROOT) {
            result = render(in, f);
            return true;
        }
        if (!make_absolute(in, abs))
            return false;
        result = render(boot_of_absolute(abs), f);
        return true;

    case PATH_TYPE_SUPPORT:
    case PATH_TYPE_DESKTOP:
    case PATH_TYPE_HOME:
    case PATH_TYPE_TEMPFOLDER:
    case PATH_TYPE_USERFOLDER: {
        // The refused kinds are written as the numbers of the PATH_KIND_ values, such as 4 for
        // support and 11 for plug-in information. If those values change, this table must follow.
        // A kind listed here is turned down even if its folder happens to lie inside the wanted
        // one.
        static const struct {
            long type;
            int kind;
            std::vector<int> refused;
        } k_roots[] = {
            {PATH_TYPE_SUPPORT, PATH_KIND_SUPPORT, {}},
            {PATH_TYPE_DESKTOP, PATH_KIND_DESKTOP, {4, 9, 11, 12}},
            {PATH_TYPE_HOME, PATH_KIND_HOME, {4, 6, 8, 9, 11, 12}},
            {PATH_TYPE_TEMPFOLDER, PATH_KIND_TEMP, {4, 6, 7, 9, 11, 12}},
            {PATH_TYPE_USERFOLDER, PATH_KIND_USERFOLDER, {4, 6, 7, 8, 11}},
        };
        for (const auto &r : k_roots) {
            if (r.type != type)
                continue;
            if (in.kind == PATH_KIND_RELATIVE)
                return false;
            for (int k : r.refused)
                if (in.kind == k)
                    return false;
            // A name already of the wanted kind is only restyled, which works even when the folder
            // itself cannot be found.
            if (in.kind == r.kind) {
                result = render(in, f);
                return true;
            }
            parsed root;
            std::string remainder;
            if (!make_absolute(in, abs) || !root_absolute(r.kind, nullptr, root) ||
                !remainder_inside(abs, root, false, remainder))
                return false;
            out.kind = r.kind;
            // These words must match the spelling in the root word table, so that the result
            // parses back to the same kind. Home needs no word, because its prefix comes from the
            // style.
            out.comp = r.kind == PATH_KIND_SUPPORT      ? "VLU"
                       : r.kind == PATH_KIND_DESKTOP    ? "Desktop"
                       : r.kind == PATH_KIND_TEMP       ? "Tempfolder"
                       : r.kind == PATH_KIND_USERFOLDER ? "Userkiv"
                                                        : "";
            out.rest = remainder;
            result = render(out, f);
            return true;
        }
        return false;
    }

    case PATH_TYPE_PLUGININFO: {
        switch (in.kind) {
        case PATH_KIND_PLUGININFO:
            out = in;
            // A suffix typed by the caller is dropped, so "VLU_VST:/Reverb.vstinfo" and
            // "VLU_VST:/Reverb" give the same name.
            out.rawrest = strip_info_suffix(in.rawrest);
            result = render(out, f);
            return true;
        case PATH_KIND_ABSOLUTE:
        case PATH_KIND_ROOT:
            break;
        default:
            return false;
        }
        if (!make_absolute(in, abs))
            return false;
        // The added slash lets a folder name match at the very start of the rest too. The search
        // is only a first choice, with "VSTs" as the fallback; remainder_inside then decides
        // whether the name really lies in that folder.
        std::string whole = "/" + abs.rest;
        const plugin_root *pr = whole.find("/AudioUnits") != std::string::npos ? &k_plugin_roots[0]
                                : whole.find("/VST3s") != std::string::npos    ? &k_plugin_roots[1]
                                                                               : &k_plugin_roots[2];
        parsed prefs;
        std::string remainder;
        if (!root_absolute(PATH_KIND_PREFERENCES, nullptr, prefs))
            return false;
        prefs.rest = join(prefs.rest, pr->folder);
        // An empty remainder is the plug-in folder itself, which names no plug-in.
        if (!remainder_inside(abs, prefs, false, remainder) || remainder.empty())
            return false;
        out.kind = PATH_KIND_PLUGININFO;
        out.comp = pr->word;
        // This undoes the steps of make_absolute in reverse order: "A&#47;B.vstinfo" loses its
        // suffix and then becomes "A/B".
        out.rawrest = desanitize(strip_info_suffix(remainder));
        result = render(out, f);
        return true;
    }
    }
    return false;
}

} // namespace

bool path_copyout(const std::string &s, char *out, size_t size)
{
    if (!out)
        return false;
    // The size includes the terminator, so a text of exactly that many bytes no longer fits.
    if (s.size() >= size) {
        out[0] = 0;
        return false;
    }
    memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

short path_nameconform(const char *src, char *dst, long style, long type)
{
    if (!src || !dst)
        return -1;
    // A name that does not fit is refused rather than cut: a shortened path
    // names some other file.
    if (strlen(src) >= MAX_PATH_CHARS) {
        dst[0] = 0;
        return -1;
    }
    // Such a name is already in the system's form and is copied without being normalised, so any
    // ".." in it stays. memmove allows the two buffers to overlap.
    if (type == PATH_TYPE_PATH && style == PATH_STYLE_NATIVE && src[0] == '/') {
        if (dst != src)
            memmove(dst, src, strlen(src) + 1);
        return 0;
    }
    if (type == PATH_TYPE_FILEDB) {
        path_services *svc = path_services_get();
        // The service writes to a buffer of its own, so the destination, which may be the source,
        // changes only after the answer is known.
        char tmp[MAX_PATH_CHARS];
        if (svc->filedb_conform && svc->filedb_conform(src, tmp) == 0) {
            strcpy(dst, tmp);
            return 0;
        }
        dst[0] = 0;
        return -1;
    }
    std::string result;
    if (!conform(src, style, type, result)) {
        dst[0] = 0;
        return -1;
    }
    // The length is tested again because replacing a root word by its folder can make a short name
    // long.
    if (result.size() >= MAX_PATH_CHARS) {
        dst[0] = 0;
        return -1;
    }
    char buf[MAX_PATH_CHARS];
    memcpy(buf, result.c_str(), result.size() + 1);
    // Dot components are removed using the separator just rendered, not that of the source. The
    // source is no longer read by now, so the destination may be the same buffer; on failure that
    // buffer is emptied.
    path_normalize(buf, forms_of(style).sep);
    strcpy(dst, buf);
    return 0;
}

bool path_absname_from_syspath(const char *syspath, std::string &absname)
{
    parsed p;
    if (!syspath || !absolute_of_syspath(syspath, p))
        return false;
    absname = render(p, forms_of(PATH_STYLE_SLASH));
    return true;
}

bool path_syspath_from_absname(const char *absname, std::string &syspath)
{
    char buf[MAX_PATH_CHARS];
    // The test for the slash also turns away an empty name, which path_nameconform accepts.
    if (path_nameconform(absname, buf, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || buf[0] != '/')
        return false;
    syspath = buf;
    return true;
}

short path_getstyle(const char *name)
{
    if (!name)
        return -1;
    const char *slash = strchr(name, '/');
    const char *colon = strchr(name, ':');
    // The first separator decides. "a/b:c" has the slash style, and for a colon the next character
    // counts: "Vol:/a" is slash, "Vol:\a" is backslash and "Vol:a" is colon. A name with neither
    // slash nor colon gives -1.
    if (slash && (!colon || slash < colon))
        return PATH_STYLE_SLASH;
    if (!colon)
        return -1;
    if (colon[1] == '/')
        return PATH_STYLE_SLASH;
    if (colon[1] == '\\')
        return PATH_STYLE_BACKSLASH;
    return PATH_STYLE_COLON;
}

char path_getseparator(const char *name)
{
    if (!name)
        return 0;
    for (const char *p = name; *p; p++) {
        if (*p == '/' || *p == '\\')
            return *p;
        // In "Vol:/a" the colon only ends the volume name, so the separator reported is the slash
        // after it.
        if (*p == ':')
            return p[1] == '/' ? '/' : ':';
    }
    return 0;
}

short path_namehasseparators(const char *name, short *flag)
{
    if (flag)
        *flag = 0;
    if (!name)
        return 0;
    bool relative = name[0] == ':' || (name[0] == '.' && (name[1] == '/' || name[1] == '\\'));
    bool any = relative || strpbrk(name, "/:\\") != nullptr;
    if (!any)
        return 0;
    // The flag tells a prefixed name from a plain partial one. "./a", "/a" and "Vol:a" set it,
    // while "a/b" returns 1 with the flag at 0. Callers in this layer use it to tell whether the
    // name brings its own folder.
    if (flag)
        *flag = (relative || is_sep(name[0]) || strpbrk(name, ":\\")) ? 1 : 0;
    return 1;
}

short path_nameisrelative(const char *name, short *kind)
{
    short k = 0;
    if (name && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        k = 2;
    else if (name && name[0] == ':')
        k = 1;
    if (kind)
        *kind = k;
    return k ? 1 : 0;
}

void path_namefrompathname(const char *path, char *name)
{
    if (!name)
        return;
    if (!path) {
        name[0] = 0;
        return;
    }
    const char *last = nullptr;
    // The scan starts at the second character, so "/a" is returned whole and "/a/b" gives "b". A
    // separator at the end does count, so "a/b/" gives an empty name.
    for (const char *p = path + (path[0] ? 1 : 0); *p; p++)
        if (is_sep(*p))
            last = p;
    const char *from = last ? last + 1 : path;
    // The name may share the path's buffer, which memmove allows.
    memmove(name, from, strlen(from) + 1);
}

long path_splitnames(const char *path, char *folder, char *name)
{
    if (!path) {
        if (folder)
            folder[0] = 0;
        if (name)
            name[0] = 0;
        return 0;
    }
    std::string p(path);
    size_t at = std::string::npos;
    // The last character is left out so that a closing separator does not split the path: "/a/b/"
    // divides into "/a" and "b". Working on a copy lets the outputs share the caller's path
    // buffer.
    for (size_t i = 0; i + 1 < p.size(); i++)
        if (is_sep(p[i]))
            at = i;
    // Without a separator the whole text goes to the folder, the name is empty and the folder's
    // length is returned. Otherwise the return value is the length of the name.
    if (at == std::string::npos) {
        if (folder)
            strcpy(folder, p.c_str());
        if (name)
            name[0] = 0;
        return (long)p.size();
    }
    std::string f = p.substr(0, at), n = p.substr(at + 1);
    while (!n.empty() && is_sep(n.back()))
        n.pop_back();
    // A name at the root keeps the root as its folder.
    if (f.empty())
        f = p.substr(0, 1);
    while (f.size() > 1 && is_sep(f.back()))
        f.pop_back();
    if (folder)
        strcpy(folder, f.c_str());
    if (name)
        strcpy(name, n.c_str());
    return (long)n.size();
}

void path_lastname(const char *path, char *name)
{
    if (!name)
        return;
    if (!path) {
        name[0] = 0;
        return;
    }
    std::string p(path);
    // Closing separators are dropped first, so "a/b/" gives "b" here where path_namefrompathname
    // gives an empty name. A lone "/" gives an empty name.
    while (p.size() > 1 && is_sep(p.back()))
        p.pop_back();
    size_t at = std::string::npos;
    for (size_t i = 0; i < p.size(); i++)
        if (is_sep(p[i]))
            at = i;
    std::string n = at == std::string::npos ? p : p.substr(at + 1);
    strcpy(name, n.c_str());
}

void path_concat(char *result, const char *folder, const char *name, char separator)
{
    if (!result || !folder || !name)
        return;
    std::string r(folder);
    // An empty folder gets the separator too, so "" and "a" join to "/a". A joined name that does
    // not fit leaves the result empty.
    if (r.empty() || !is_sep(r.back()))
        r += separator;
    r += name;
    path_copyout(r, result);
}

void path_finalseparator(char *path, long style)
{
    if (!path)
        return;
    size_t n = strlen(path);
    if (n && is_sep(path[n - 1]))
        return;
    // The buffer is taken to hold MAX_PATH_CHARS, and a name that already fills it is left without
    // the separator. An empty path becomes a lone separator.
    if (n + 1 >= MAX_PATH_CHARS)
        return;
    path[n] = style == PATH_STYLE_BACKSLASH ? '\\' : style == PATH_STYLE_COLON ? ':' : '/';
    path[n + 1] = 0;
}

void path_normalize(char *path, char separator)
{
    if (!path || !*path || !separator)
        return;
    std::string p(path);
    std::string sd = std::string(1, separator) + ".." + separator;
    std::string sdot = std::string(1, separator) + "." + separator;
    std::vector<std::string> comps;
    size_t i = 0;
    while (i <= p.size()) {
        size_t e = p.find(separator, i);
        if (e == std::string::npos)
            e = p.size();
        if (e > i)
            comps.push_back(p.substr(i, e - i));
        i = e + 1;
    }
    // The two patterns searched for below need a separator on both sides, so a dot component at
    // the very end has to be noticed separately.
    bool lastdots = !comps.empty() && (comps.back() == "." || comps.back() == "..") && !is_sep(p.back());
    // A name without such components returns untouched, including doubled or closing separators,
    // which rebuilding would drop.
    if (p.find(sd) == std::string::npos && p.find(sdot) == std::string::npos && !lastdots)
        return;

    bool rooted = p[0] == separator;
    std::vector<std::string> kept;
    for (size_t k = 0; k < comps.size(); k++) {
        const std::string &c = comps[k];
        // The first component is a volume or a relative prefix and stays;
        // a name that starts at the root has no such component, and ".."
        // there stays at the root.
        if (k == 0 && !rooted) {
            kept.push_back(c);
            continue;
        }
        if (c == ".")
            continue;
        if (c == "..") {
            // At the root there is nothing to step out of, so "/a/../../b" becomes "/b".
            if (rooted) {
                if (!kept.empty())
                    kept.pop_back();
                continue;
            }
            if (kept.size() <= 1)
                break;
            kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    std::string out = rooted ? std::string(1, separator) : std::string();
    for (size_t k = 0; k < kept.size(); k++) {
        if (k)
            out += separator;
        out += kept[k];
    }
    // Splitting removed the separator after the first component, and a volume left alone needs it
    // back: "Vol:/a/.." becomes "Vol:/".
    if (!rooted && kept.size() == 1)
        out += separator;
    strcpy(path, out.c_str());
}

void path_sanitizeplugname(const char *name, char *result)
{
    if (!name || !result)
        return;
    // Each separator grows to five characters, so a name that fitted before may not fit
    // afterwards; the result is then empty.
    path_copyout(sanitize(name), result);
}

void path_desanitizeplugname(const char *name, char *result)
{
    if (!name || !result)
        return;
    path_copyout(desanitize(name), result);
}

const char *path_bootname()
{
    return userfolders_bootvolume();
}

void path_getboot(void)
{
    // The boot volume's name is fixed on this platform; nothing to read.
}
