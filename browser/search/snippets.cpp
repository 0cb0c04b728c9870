// Snippets: the info dictionary a snippet file carries (its objects, tags,
// description and picture), whether a dragged snippet may be dropped on a
// patcher and pasting it there, and finding snippets in the file table.

#include "browser/search/search_internal.h"

#include "kernel/files/path_internal.h"
#include "kernel/object/attributes_internal.h"
#include "model/document/jpatcher_write.h"
#include "model/editing/clipboard_edits.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/jdrag_seams.h"

#include "kiv_dictfiles.h"
#include "kiv_folder.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_locate.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds the info dictionary that describes a set of boxes, saves it with those boxes as a snippet
// file, and reads it back to decide on drops. Saving copies the view's selection, lets
// jpatcher_getsnippetinfo add the entries not yet given, and stores them under "patcher", then
// "snippetinfo", which is where the drop test looks for them. The drop test keeps its last answer
// in one static record, so repeated questions about the same drag need no file access. Lookups by
// name or id run SQL on the file table and turn the folder text found there into a path id.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A grey square of 256 x 256 pixels.
const char *const k_defaultimage =
    "iVBORw0KGgoAAAANSUhEUgAAAQAAAAEACAIAAADTED8xAAAB+"
    "0lEQVR42u3TMQ0AAAzDsPJHWDi9h2E2hEhJ4bFIgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAA"
    "GAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAAGAADAAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgAD"
    "AAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgADAAGAAOAATAAGAAMAAYAA4ABw"
    "ABgADAAGAAMAAYAA4ABwABgADAAGAAMAAYAA4ABwABgADAAGAAMAAYAA4ABwABgADAAGAAMAAYAA4ABwABgADAAGAAMAAYAA4ABwABgA"
    "DAAGAAMgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwABgADgAHAAGAAMAAYAAwAB"
    "gADgAHAAGAAMAAYAAwABgADgAHAAGAAMAAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgADAAGAAOAAcAAY"
    "AAwABgADAAGAAOAAcAAYAAwABgADAAGAAOAAcAAYAAwABgADADXAFTDJfkRkTEqAAAAAElFTkSuQmCC";

bool starts(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Asks only whether the key is there, whatever type its value has. An entry that is present, even
// with an empty text, therefore counts as given and is not replaced.
bool has_string(t_dictionary *d, const char *key)
{
    return dictionary_hasentry(d, sym(key)) != 0;
}

// The last drop test: patcher, file name and answer. The namespace is kept
// too: a patcher freed and another made at its address must not inherit
// the answer.
struct {
    t_object *patcher = nullptr;
    t_symbol *ns = nullptr;
    std::string name;
    long answer = 0;
} s_dropcache;

// Never gives null: no patcher, no attribute and an empty name all read as "box". Symbols are
// unique per text, so callers compare the result by pointer.
t_symbol *classnamespace_of(t_object *patcher)
{
    t_symbol *ns = patcher ? object_attr_getsym(patcher, sym("classnamespace")) : nullptr;
    return ns && ns->name[0] ? ns : sym("box");
}

// The snippet info inside a located "kSnp" file, or null (then the caller
// frees nothing but the outer dictionary it is handed back in).
t_dictionary *read_snippetinfo(const char *filename, t_dictionary **file)
{
    *file = nullptr;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", filename);
    int16_t path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {KIV_FOURCC('k', 'S', 'n', 'p')};
    if (locatefile_extended(name, &path, &type, types, 1) != 0)
        return nullptr;
    // From here on *file may be set although null is returned, so the caller has to test and free
    // it on both outcomes.
    if (dictionary_read(name, path, file) != 0 || !*file)
        return nullptr;
    t_object *patcher = nullptr, *info = nullptr;
    if (dictionary_getdictionary(*file, sym("patcher"), &patcher) != 0 || !patcher ||
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(patcher), sym("snippetinfo"), &info) != 0 ||
        !info)
        return nullptr;
    // The info lives inside *file. Freeing that dictionary ends the life of this pointer and of
    // the strings read through it.
    return reinterpret_cast<t_dictionary *>(info);
}

// The first row of a bound query's first field, or empty.
std::string first_field(const std::string &sql, const std::vector<std::string> &params, long field = 0,
                        std::string *second = nullptr)
{
    t_db_result *r = nullptr;
    std::string out;
    if (unibrowser_search_run(sql, params, &r) == 0 && r) {
        if (db_result_numrecords(r) > 0) {
            // The texts are copied because the result object that holds them is freed below. A
            // failed query, no row and a null field all come out as an empty string.
            if (const char *s = db_result_string(r, 0, field))
                out = s;
            if (second)
                if (const char *s2 = db_result_string(r, 0, field + 1))
                    *second = s2;
        }
        object_free(r);
    }
    return out;
}

} // namespace

extern "C" {

void snippet_init(void) {}

const char *snippet_defaultimage(void)
{
    // The text has static storage: callers may keep the pointer but must not free it.
    return k_defaultimage;
}

t_kiv_err jpatcher_getsnippetinfo(t_object *patcher, t_object *view, t_dictionary *info, long count,
                                  t_object **boxes)
{
    if (!patcher || !info)
        return -2;
    // The first view stands in for a missing one. It may be null as well, which costs only the
    // rendered picture further down.
    if (!view)
        view = jpatcher_get_firstview(patcher);
    std::vector<t_object *> all;
    // No boxes given means the whole patcher. The boxes pointer then leads into the local vector,
    // so that must neither change nor go away before the picture is made.
    if (count <= 0 || !boxes) {
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            all.push_back(b);
        count = long(all.size());
        boxes = all.data();
    }

    // A name already in the dictionary stays, which is how the save keeps the name it was given.
    // Otherwise the top patcher's file name is used, then its own name, then a fixed text: a file
    // "drums" gives "Untitled Snippet (from drums)".
    if (!has_string(info, "name")) {
        t_object *top = jpatcher_get_toppatcher(patcher);
        t_symbol *file = top ? jpatcher_get_filename(top) : nullptr;
        t_symbol *name = top ? jpatcher_get_name(top) : nullptr;
        const char *from = file && file->name[0]   ? file->name
                           : name && name->name[0] ? name->name
                                                   : "untitled patcher";
        char text[512];
        std::snprintf(text, sizeof text, "Untitled Snippet (from %s)", from);
        dictionary_appendstring(info, sym("name"), text);
    }

    // Unlike name, tags and description, the type is set afresh from the patcher. An ordinary
    // "box" patcher gets no type at all, and the drop test takes a missing type as fit for
    // ordinary patchers.
    t_symbol *ns = classnamespace_of(patcher);
    const char *nstag = nullptr;
    if (ns == sym("box")) {
        dictionary_deleteentry(info, sym("type"));
    } else if (ns == sym("dsp.vek") || ns == sym("vzt.vek") || ns == sym("wuvo")) {
        nstag = ns == sym("dsp.vek") ? "vekaudio" : ns == sym("vzt.vek") ? "vekglimra" : "wuvo";
        dictionary_deleteentry(info, sym("type"));
        dictionary_appendstring(info, sym("type"), nstag);
    } else {
        // The work goes on after this message: a type already in the dictionary stays as it was,
        // and no name space tag is added.
        error("unknown class name space %s", ns->name);
    }

    // The values index both k_marks and marks, so the two lists must keep the same order, with
    // MARKS last as the count. That order is also the order of the tags.
    enum { MIDI, JAVASCRIPT, JAVA, AUDIO, VIDEO, OPENGL, K4T, VEK, MARKS };
    static const char *const k_marks[MARKS] = {"midi",  "javascript", "java", "audio",
                                               "video", "opengl",     "k4t",  "vek"};
    bool marks[MARKS] = {};
    std::vector<t_symbol *> names;
    long used = 0;
    for (long i = 0; i < count; i++) {
        t_object *o = boxes[i] ? jbox_get_object(boxes[i]) : nullptr;
        t_symbol *cls = o ? object_classname(o) : nullptr;
        if (!cls || !cls->name[0])
            continue;
        // Counts objects, where names collects classes: three boxes of two classes give used = 3
        // and two names. Boxes without an object or class name count for neither.
        used++;
        bool seen = false;
        for (t_symbol *n : names)
            seen = seen || n == cls;
        if (!seen)
            names.push_back(cls);
        const char *c = cls->name;
        // zgetfn: the object's own messages, not the fallbacks every object answers.
        if (zgetfn(o, sym("inportdeleted")) || zgetfn(o, sym("outportdeleted")) || std::strstr(c, "midi"))
            marks[MIDI] = true;
        // The longer prefix has to be tested first, since a "vzt.gl." class also starts with
        // "vzt." and would otherwise be marked as video. The tests after this pair are
        // independent, so one object can set several marks.
        if (starts(c, "vzt.gl."))
            marks[OPENGL] = true;
        else if (starts(c, "vzt."))
            marks[VIDEO] = true;
        if (starts(c, "tarn."))
            marks[K4T] = true;
        if (starts(c, "js"))
            marks[JAVASCRIPT] = true;
        if (starts(c, "kvj"))
            marks[JAVA] = true;
        if (std::strchr(c, '~'))
            marks[AUDIO] = true;
        if (object_attr_get(o, sym("vek")))
            marks[VEK] = true;
    }

    std::string objects;
    for (t_symbol *n : names)
        objects += (objects.empty() ? "" : ", ") + std::string(n->name);
    // The object list is replaced even when the dictionary had one, so it matches the boxes handed
    // in now.
    dictionary_deleteentry(info, sym("objects"));
    dictionary_appendstring(info, sym("objects"), objects.c_str());

    if (!has_string(info, "tags")) {
        std::string tags;
        auto add = [&](const char *t) { tags += (tags.empty() ? "" : ", ") + std::string(t); };
        // Example: MIDI and AUDIO marked in a "dsp.vek" patcher give "midi, audio, vekaudio". With
        // no mark and no name space tag the entry is still written, as an empty text.
        for (int m = 0; m < MARKS; m++)
            if (marks[m])
                add(k_marks[m]);
        if (nstag)
            add(nstag);
        dictionary_appendstring(info, sym("tags"), tags.c_str());
    }

    if (!has_string(info, "description")) {
        t_rect span = {0, 0, 0, 0};
        // The span covers the boxes handed in, and its fractions are cut off: 120.7 by 40.2 with
        // one object reads "120 x 40, containing 1 object".
        jpatcher_boxspan(patcher, view, count, boxes, &span);
        char text[256];
        std::snprintf(text, sizeof text, "%d x %d, containing %ld %s", int(span.width), int(span.height),
                      used, used == 1 ? "object" : "objects");
        dictionary_appendstring(info, sym("description"), text);
    }

    // The boxes as the view shows them; the built-in picture when there is
    // no view, no box or no picture.
    char *image = nullptr;
    if (view && count > 0) {
        t_rect none = {0, 0, 0, 0};
        if (t_jsurface *surface = patcherseam_getexportimagesurface_ex(view, 0, count, boxes, 1, 1, &none)) {
            unsigned long size = 0;
            patcherseam_write_image_surface_to_base64(surface, JGRAPHICS_FILEFORMAT_PNG, &image, &size);
            patcherseam_surface_destroy(surface);
            // A buffer without any length counts as no picture. It is freed here, and the null
            // pointer then selects the built-in picture below.
            if (image && !size) {
                sysmem_freeptr(image);
                image = nullptr;
            }
        }
    }
    dictionary_appendstring(info, sym("image"), image ? image : k_defaultimage);
    // Only a rendered picture is freed. The built-in one is never stored in image, so it cannot
    // reach this call.
    if (image)
        sysmem_freeptr(image);
    return 0;
}

long jpatcher_wantsdrag_snippet(t_object *patcher, t_object *drag)
{
    t_symbol *item = dragseam_getitemstring(drag, 0, 0);
    const char *name = item ? item->name : "";
    t_symbol *ns = classnamespace_of(patcher);
    // All three parts must match for the stored answer to be used, and a null patcher never
    // matches. A hit returns without locating or reading the file.
    if (patcher && patcher == s_dropcache.patcher && ns == s_dropcache.ns && s_dropcache.name == name)
        return s_dropcache.answer;
    // Cleared before the file is read, so a failure leaves no answer behind and the same name is
    // looked up again next time.
    s_dropcache = {};
    t_dictionary *file = nullptr;
    t_dictionary *info = name[0] ? read_snippetinfo(name, &file) : nullptr;
    if (!info) {
        if (file)
            object_free(file);
        return 0;
    }
    const char *type = nullptr;
    if (dictionary_getstring(info, sym("type"), &type) != 0)
        type = nullptr;
    long answer;
    // The two vek name spaces accept only their own type, so a snippet without one is refused
    // there. Elsewhere a missing type is accepted and a type starting with "vek" refused:
    // "vekaudio" gives 1 in a "dsp.vek" patcher and 0 in a "box" patcher.
    if (ns == sym("dsp.vek"))
        answer = type && !std::strcmp(type, "vekaudio");
    else if (ns == sym("vzt.vek"))
        answer = type && !std::strcmp(type, "vekglimra");
    else
        answer = !type || !starts(type, "vek");
    // Must come after the comparisons above, because type points to a string inside this
    // dictionary.
    object_free(file);
    s_dropcache.patcher = patcher;
    s_dropcache.ns = ns;
    // At most 511 characters are kept. A longer name never equals its stored form, so it is read
    // from the file at every test.
    s_dropcache.name = std::string(name).substr(0, 511);
    s_dropcache.answer = answer;
    return answer;
}

void jpatcher_snippet_drop(t_object *patcher, t_object *drag, long index, t_object *view,
                           const char *filename)
{
    double x = 0, y = 0;
    dragseam_getlocation(drag, index, &x, &y);
    // The paste position lies ten units left of and above the pointer: a drop at (110, 60) pastes
    // at (100, 50).
    jpatcher_snippet_do_drop(patcher, view, filename, x - 10, y - 10);
}

void jpatcher_snippet_do_drop(t_object *patcher, t_object *view, const char *fullpath, double x, double y)
{
    // The path must contain a slash; a bare file name is ignored, since no search for the file
    // takes place here.
    if (!patcher || !fullpath || !std::strchr(fullpath, '/'))
        return;
    char conformed[MAX_PATH_CHARS];
    if (path_nameconform(fullpath, conformed, PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE) != 0)
        return;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    if (!c)
        return;
    // The controller knows the view only while the paste runs. It is reset right after, so no
    // pointer to a view that may close stays behind.
    c->view = view;
    jpatchercontroller_pastefileat(c, conformed, sym("drag"), x, y);
    c->view = nullptr;
}

long jpatcher_wantsdrag_url(t_object *, t_object *, long, char *)
{
    return 0;
}

void jpatcher_drag_url(t_object *, t_object *, long) {}

long snippet_file_to_dbid(const char *, int16_t)
{
    return 0;
}

t_kiv_err snippet_locate(t_dictionary *d, char *filename, int16_t *path)
{
    if (!d || !filename || !path)
        return -2;
    std::string sql = "SELECT _filename, _path FROM _things WHERE _kind IS 'snippetfile' AND _status IS ''";
    std::vector<std::string> params;
    t_atom_long id = 0;
    t_symbol *name = nullptr;
    // An id other than 0 wins over a name, and an id of 0 counts as not given. The id is appended
    // as digits made from an integer, so it needs no placeholder.
    if (dictionary_getlong(d, sym("id"), &id) == 0 && id != 0) {
        sql += " AND _id IS " + std::to_string(id);
    } else if (dictionary_getsym(d, sym("name"), &name) == 0 && name) {
        // The name is bound, so a quote in it cannot end the literal.
        sql += " AND _name IS ?";
        params.emplace_back(name->name);
    } else {
        return -1;
    }
    std::string folder;
    const std::string file = first_field(sql, params, 0, &folder);
    if (file.empty())
        return -1;
    // The caller's buffer must hold 512 characters. It is filled before the folder is resolved, so
    // only a return of 0 means that both outputs are valid.
    std::snprintf(filename, 512, "%s", file.c_str());
    char dummy[MAX_PATH_CHARS];
    int16_t id16 = 0;
    if (path_frompathname(folder.c_str(), &id16, dummy) != 0)
        return -1;
    *path = id16;
    return 0;
}

long snippet_exists_forobjectname(const char *name)
{
    if (!name)
        return 0;
    char text[512];
    // The link between an object and its example is the snippet's name alone: for "counter" the
    // table is searched for "counter Example".
    std::snprintf(text, sizeof text, "%s Example", name);
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("name"), sym(text));
    char file[512];
    int16_t path = 0;
    // The file name and path go unused; only the success counts. It also requires that the folder
    // in the table can still be resolved.
    const long found = snippet_locate(d, file, &path) == 0;
    object_free(d);
    return found;
}

void snippet_showbrowserforname(const char *filename)
{
    // Nothing opens unless an object is bound to this symbol.
    if (!filename || !sym("##quorvane_file##")->thing)
        return;
    char text[2048];
    std::snprintf(text, sizeof text, "#browse/false/kind/snippet/%s", filename);
    t_atom args[2];
    atom_setsym(args, sym(text));
    atom_setsym(args + 1, sym("file"));
    if (t_object *b = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("unibrowser"), 2, args)))
        (void)b; // the browser keeps itself
}

void snippet_showbrowserforid(long id)
{
    const std::string file =
        first_field("SELECT _filename FROM _things WHERE _id = " + std::to_string(id), {});
    if (!file.empty())
        snippet_showbrowserforname(file.c_str());
}

int16_t snippet_getuserfolder(void)
{
    // Only looks the folder up and never creates it. A result of 0 means there is none yet, which
    // the save answers by making it.
    const int16_t user = path_userkivfolder();
    int16_t id = 0;
    if (user && path_getpath(user, "snippets", &id) == 0)
        return id;
    return 0;
}

long snippet_pathisreadonly(int16_t path)
{
    const int16_t user = snippet_getuserfolder();
    char mine[MAX_PATH_CHARS], theirs[MAX_PATH_CHARS];
    // A folder that cannot be resolved counts as read-only, and so does every path as long as the
    // user has no snippets folder.
    if (!user || path_topathname(user, "", mine) != 0 || path_topathname(path, "", theirs) != 0)
        return 1;
    std::string a = mine;
    while (!a.empty() && a.back() == '/')
        a.pop_back();
    const std::string b = theirs;
    // The character after the common part must be a slash, or the paths equally long. With
    // "/u/snippets" as the user's folder, "/u/snippets/a" is writable (0), while "/u/snippets2" is
    // read-only (1) despite the same beginning.
    return !(b.compare(0, a.size(), a) == 0 && (b.size() == a.size() || b[a.size()] == '/'));
}

// The view's selected boxes, with the cords among them, written with their
// snippet info as "<name>.kivsnip" into the user's snippets folder (made on
// the first save). A name that is taken is not saved over: the user's
// earlier snippet is kept and the save refused.
t_kiv_err patcherview_savesnippetwithname(t_object *view, t_symbol *name, long, long *id)
{
    t_object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    if (!patcher)
        return -1;
    const std::string base = name ? name->name : "";
    // The name becomes a file name, so it may not be empty, start with a dot or contain a slash.
    // The 9 covers the eight characters of ".kivsnip" and the closing zero.
    if (base.empty() || base[0] == '.' || base.find('/') != std::string::npos ||
        base.size() + 9 >= MAX_FILENAME_CHARS) {
        object_error(nullptr, "snippet: \"%s\" cannot be the name of a snippet", base.c_str());
        return -1;
    }
    long argc = 0;
    t_atom *argv = nullptr;
    if (object_attr_getvalueof(view, sym("selectedboxes"), &argc, &argv) != 0 || argc <= 0 || !argv) {
        if (argv)
            sysmem_freeptr(argv);
        object_error(nullptr, "snippet: no boxes are selected; %s not saved", base.c_str());
        return -1;
    }
    // The object pointers are taken over here because argv is freed before the info is built. The
    // copy below still gets the whole atom list.
    std::vector<t_object *> boxes;
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == A_OBJ)
            boxes.push_back(static_cast<t_object *>(atom_getobj(argv + i)));
    auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    t_dictionary *contents = nullptr;
    if (!controller || jpatchercontroller_copytodictionary(controller, argc, argv, &contents) != 0 ||
        !contents) {
        sysmem_freeptr(argv);
        object_error(nullptr, "snippet: the selected boxes cannot be copied; %s not saved", base.c_str());
        return -1;
    }
    sysmem_freeptr(argv);
    // The order matters: the user folder has to exist before the snippets folder can be looked up
    // or created in it.
    const int16_t user = path_userkivfolder_made();
    int16_t folder = snippet_getuserfolder();
    if (user && !folder && path_createfolder(user, "snippets", &folder) != 0)
        folder = 0;
    const std::string file = base + ".kivsnip";
    // Stays -1 when the folder is missing or the name is taken; only an attempted write replaces
    // it.
    t_kiv_err err = -1;
    if (!folder) {
        object_error(nullptr, "snippet: can't create the snippets folder; %s not saved", base.c_str());
    } else if (path_exists(folder, file.c_str())) {
        object_error(nullptr, "snippet: a snippet named %s exists already; not saved over", base.c_str());
    } else {
        t_dictionary *info = dictionary_new();
        // Must be set before the info is filled in, or the "Untitled Snippet" name would be used
        // instead.
        dictionary_appendstring(info, sym("name"), base.c_str());
        jpatcher_getsnippetinfo(patcher, view, info, long(boxes.size()), boxes.data());
        dictionary_appenddictionary(contents, sym("snippetinfo"), reinterpret_cast<t_object *>(info));
        jpatcher_appendappversiontodictionary(contents);
        jpatcher_appendclassnamespacetodictionary(patcher, contents);
        t_dictionary *doc = dictionary_new();
        dictionary_appenddictionary(doc, sym("patcher"), reinterpret_cast<t_object *>(contents));
        // The document now holds the contents and frees them along with itself. Without this reset
        // the check at the end would free them a second time.
        contents = nullptr;
        err = dictionary_write(doc, file.c_str(), folder);
        object_free(doc);
        if (err != 0)
            object_error(nullptr, "snippet: %s could not be written (error %ld)", file.c_str(), long(err));
        else if (id)
            *id = snippet_file_to_dbid(file.c_str(), folder);
    }
    if (contents)
        object_free(contents);
    return err;
}

} // extern "C"
