// Drop-to-create. A drag over a patcher view is offered the rows of one
// fixed table, chosen from the drag's role and the patcher's state; each row
// names a patcher message (the handler) that the drag layer runs once per
// item. Handlers build the box's text here and create it through the drag
// layer's object creation, which places it at the drop point.
#include "model/periphery/jpatcher_drop.h"
#include "model/editing/clipboard_edits.h"

#include "kernel/seams/audio_services.h"
#include "kiv_dictfiles.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_translation.h"
#include "kiv_undo.h"
#include "model/boxes/jboxview.h"
#include "model/document/jpatcher_paste.h"
#include "model/editing/filedrop.h"
#include "model/editing/textentry.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/periphery/jdrag_seams.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

using jplocal::jp;
using jplocal::sym;

// Turns a drag into new boxes, pasted content or changed patcher settings. jpatcher_acceptsdrag
// picks one table through choose_table and registers its rows with the drag layer; run_drop later
// stores the drag on the patcher and lets that layer call the chosen handler. Acceptance must come
// before the drop, because a drop can run only actions already added. Many handlers end in
// create_from, which finds its patcher through s_droppatcher, so they set that with
// t_droppatcher_scope first. Drops on a single box take another route: jpatcher_drop_boxmethod
// hands out functions that reuse the same handlers and cord the new boxes to that box.
struct t_table {
    const char *name;
    // Points at one of the static arrays below. They have no end marker, so count is the bound for
    // any walk over them.
    const t_drop_row *rows;
    long count;
};

// Expands to two initializers, the array and its length, filling rows and count of a t_table. The
// argument must be the array itself: with a pointer the sizeof division would give a wrong count.
#define ROWS(n) n, static_cast<long>(sizeof(n) / sizeof(n[0]))

// Row order matters in all these arrays: add_rows adds the actions in this order, and a plain drop
// runs action 0, so the first row is the default and the others are reached through the menu.
const t_drop_row k_attribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_dollarargs", "Create a message box with this attribute", nullptr},
    {"drag_attr_values", "Create a message box with this attribute's current values", nullptr},
};
const t_drop_row k_docattribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_noargs", "Create a message box with this attribute name", nullptr},
};
// An inspector's row: the row's own object makes the box.
const t_drop_row k_attreditor[] = {{"drag_attreditor", "Create a message box with this attribute", nullptr}};
const t_drop_row k_message[] = {{"drag_message", "Create a message box with this message name", nullptr}};
// The label's %s is replaced by the text of the drag's first item. With the default row a dropped
// patcher becomes an abstraction; opening it in a window is the last choice.
const t_drop_row k_patcher[] = {
    {"drag_patcher_abstraction", "Create an instance of %s as an abstraction", nullptr},
    {"drag_patcher_subpatcher", "Create a subpatcher with the contents of %s", nullptr},
    {"drag_patcher_insert", "Insert the contents of %s into the patcher", nullptr},
    {"drag_patcher_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
    {"drag_patcher_open", "Open %s in a new window", nullptr},
};
const t_drop_row k_patcherdict[] = {
    {"drag_patcher_dictionary", "Insert the contents into the patcher", nullptr}};
const t_drop_row k_object[] = {{"drag_object_new", "Create a new instance of %s", nullptr}};
const t_drop_row k_prototype[] = {{"drag_prototype", "Create a new instance of the %s prototype", nullptr}};
const t_drop_row k_clipping[] = {
    {"drag_clipping_patcher", "Insert the contents of %s into the patcher", nullptr}};
const t_drop_row k_snippet[] = {{"drag_snippet", "Insert the contents of %s into the patcher", nullptr}};
// The third column is the extra symbol passed to the handler. drag_file_message uses it as the
// first word of its message, so one handler serves the read, open and plug rows.
const t_drop_row k_image[] = {
    {"drag_image_fpic", "Create an fpic object that loads %s", nullptr},
    {"drag_image_embedded", "Create an embedded image from %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
const t_drop_row k_audio[] = {
    {"drag_audiofile_sound", "Create a playlist~ object with %s", nullptr},
    {"drag_audiofile_sfplay", "Create an sfplay~ object with %s", nullptr},
    {"drag_audiofile_buffer", "Create a buffer~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'open %s'", "open"},
};
const t_drop_row k_pfft[] = {{"drag_patcher_pfft", "Create a pfft~ object with %s", nullptr}};
const t_drop_row k_poly[] = {{"drag_patcher_poly", "Create a poly~ object with %s", nullptr}};
const t_drop_row k_plugin[] = {
    {"drag_audioplugin_vst", "Create a vst~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'plug %s'", "plug"},
};
const t_drop_row k_device[] = {{"drag_kivfortarn", "Create an okvd~ object with %s", nullptr}};
const t_drop_row k_movie[] = {
    {"drag_movie_playlist", "Create a vzt.playlist object with %s", nullptr},
    {"drag_movie_qtmovie", "Create an vzt.movie object that loads %s", nullptr},
    {"drag_movie_imovie", "Create an imovie object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
const t_drop_row k_dictionary[] = {{"drag_dict_playlist", "Create a playlist object with %s", nullptr}};
const t_drop_row k_script[] = {
    {"drag_javascript_jsui", "Create a jsui object that loads %s", nullptr},
    {"drag_javascript_js", "Create a js object that loads %s", nullptr},
};
const t_drop_row k_text[] = {
    {"drag_text_text", "Create a text object that loads %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
const t_drop_row k_shader[] = {
    {"drag_shader_slab", "Create a vzt.gl.slab object that loads %s", nullptr},
    {"drag_shader_shader", "Create a vzt.gl.shader object that loads %s", nullptr},
};
const t_drop_row k_pass[] = {{"drag_pass", "Create a vzt.gl.pass object that loads %s", nullptr}};
const t_drop_row k_model[] = {{"drag_model", "Create a vzt.gl.model object that loads %s", nullptr}};
const t_drop_row k_material[] = {{"drag_material", "Create a vzt.gl.material object that loads %s", nullptr}};
const t_drop_row k_vekdsp[] = {{"drag_vekdsp", "Create a vek~ object with %s", nullptr}};
const t_drop_row k_vekvzt[] = {{"drag_vekvzt", "Create a vzt.vek object with %s", nullptr}};
const t_drop_row k_webpage[] = {{"drag_webpage_jweb", "Create a web browser object that loads %s", nullptr}};
const t_drop_row k_folder[] = {
    {"drag_folder_umenu", "Create a umenu object populated with the contents of %s", nullptr},
    {"drag_folder_folder", "Create a folder object that loads %s", nullptr},
};
const t_drop_row k_file[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"}};
const t_drop_row k_color[] = {
    {"drag_color_bg", "Set the background color", nullptr},
    {"drag_color_editingbg", "Set the editing background color", nullptr},
};
const t_drop_row k_url[] = {{"drag_url", "Do something with this URL", nullptr}};
const t_drop_row k_module[] = {{"drag_module", "Insert the contents of %s in module mode", nullptr}};
const t_drop_row k_patchermodule[] = {
    {"drag_patchermodule", "Create a bpatcher with %s in module mode", nullptr}};

// The names are matched by strcmp in jpatcher_droptable. A name that choose_table can return needs
// an entry here; without one, add_rows would add nothing while jpatcher_acceptsdrag still answered
// 1.
const t_table k_tables[] = {
    {"attribute", ROWS(k_attribute)},
    {"documentedattribute", ROWS(k_docattribute)},
    {"attreditor", ROWS(k_attreditor)},
    {"message", ROWS(k_message)},
    {"patcher", ROWS(k_patcher)},
    {"patcherdictionary", ROWS(k_patcherdict)},
    {"object", ROWS(k_object)},
    {"prototype", ROWS(k_prototype)},
    {"clipping", ROWS(k_clipping)},
    {"snippetfile", ROWS(k_snippet)},
    {"imagefile", ROWS(k_image)},
    {"audiofile", ROWS(k_audio)},
    {"pfft_patcher", ROWS(k_pfft)},
    {"poly_patcher", ROWS(k_poly)},
    {"audioplugin", ROWS(k_plugin)},
    {"kivfortarn", ROWS(k_device)},
    {"moviefile", ROWS(k_movie)},
    {"dictionary", ROWS(k_dictionary)},
    {"javascript", ROWS(k_script)},
    {"textfile", ROWS(k_text)},
    {"shader", ROWS(k_shader)},
    {"pass", ROWS(k_pass)},
    {"model", ROWS(k_model)},
    {"material", ROWS(k_material)},
    {"vekdsp", ROWS(k_vekdsp)},
    {"vekvzt", ROWS(k_vekvzt)},
    {"webpage", ROWS(k_webpage)},
    {"folder", ROWS(k_folder)},
    {"file", ROWS(k_file)},
    {"color", ROWS(k_color)},
    {"url", ROWS(k_url)},
    {"module", ROWS(k_module)},
    {"patchermodule", ROWS(k_patchermodule)},
};

// Roles tried in order in a patcher of namespace box, each naming its table.
struct t_roletable {
    // Passed to has_role, so it must hold for the whole drag and not just for one item.
    const char *role;
    // A name in k_tables. It differs from the role where two roles share rows: helpfile uses the
    // patcher rows and vectorimagefile the imagefile rows.
    const char *table;
};
// The first matching role wins, so the order settles drags that have several roles. An item that
// is both javascript and textfile, for example, gets the javascript rows because that entry stands
// earlier.
const t_roletable k_boxroles[] = {
    {"message", "message"},
    {"patcher", "patcher"},
    {"helpfile", "patcher"},
    {"patcherdictionary", "patcherdictionary"},
    {"object", "object"},
    {"prototype", "prototype"},
    {"clipping", "clipping"},
    {"snippetfile", "snippetfile"},
    {"imagefile", "imagefile"},
    {"vectorimagefile", "imagefile"},
    {"audiofile", "audiofile"},
    {"pfft_patcher", "pfft_patcher"},
    {"poly_patcher", "poly_patcher"},
    {"audioplugin", "audioplugin"},
    {"moviefile", "moviefile"},
    {"javascript", "javascript"},
    {"textfile", "textfile"},
    {"shader", "shader"},
    {"pass", "pass"},
    {"model", "model"},
    {"material", "material"},
    {"vekdsp", "vekdsp"},
    {"vekvzt", "vekvzt"},
    {"kivfortarn", "kivfortarn"},
    {"webpage", "webpage"},
};

// The key under which the running drag is stored on the patcher. store_dropitem writes it and
// jpatcher_isindrop reads it, so both must use this one symbol.
t_symbol *dropitem_key()
{
    return sym("###dropitem###");
}

// Set while couldacceptdrag asks: the choice is made but no row is added.
bool s_collecting = false;

// Index -1 asks about the drag as a whole: a drag of two audio files and one folder matches
// neither role, and an empty drag matches none.
bool has_role(t_object *drag, const char *role)
{
    return dragseam_matchdragrole(drag, sym(role), -1) != 0;
}

// A missing or empty namespace counts as box, so callers can compare the result with a symbol and
// need no null test.
t_symbol *namespace_of(t_object *patcher)
{
    t_symbol *ns = jp(patcher)->classnamespace;
    return ns && *ns->name ? ns : sym("box");
}

// The view's own lock state decides when there is a view. The patcher's state is used only without
// one, so two views of one patcher can answer differently.
bool view_locked(t_object *patcher, t_object *view)
{
    return view ? patcherview_get_locked(view) != 0 : jpatcher_get_locked(patcher) != 0;
}

// Step 4: a registered dictionary named by the item text without its
// first character, then the folder, file, colour and URL roles.
const char *choose_other(t_object *patcher, t_object *drag)
{
    // Only item 0 is looked at here, unlike the role tests below, which need all items to match.
    // The test for an empty text keeps name + 1 inside the string.
    if (t_symbol *item = dragseam_getitemstring(drag, 0, 0)) {
        if (item->name[0]) {
            t_object *d = object_findregistered(sym("dictionary"), sym(item->name + 1));
            if (d && object_classname(d) == sym("dictionary"))
                return "dictionary";
        }
    }
    if (has_role(drag, "folder"))
        return "folder";
    if (has_role(drag, "file"))
        return "file";
    if (has_role(drag, "color"))
        return "color";
    // The url role alone is not enough: the drag layer must also agree to a drop on this patcher,
    // otherwise no table is chosen.
    if (has_role(drag, "url") && dragseam_url_droppable(patcher, drag))
        return "url";
    return nullptr;
}

const char *choose_table(t_object *patcher, t_object *drag, bool locked)
{
    // Null means that nothing is offered. The steps run in a fixed order: locked state, foreign
    // namespace, attribute roles, the role list, then choose_other; the first one that settles the
    // matter ends the search.
    if (!patcher || !drag)
        return nullptr;
    // A locked patcher takes module drags only. Returning here keeps the editing rows below from
    // being offered while the patcher is locked.
    if (locked) {
        if (has_role(drag, "module"))
            return "module";
        if (has_role(drag, "patchermodule"))
            return "patchermodule";
        return nullptr;
    }
    t_symbol *ns = namespace_of(patcher);
    // Other namespaces get a short list, because most rows make boxes of the box namespace.
    // Nothing from this branch falls through to the role list below.
    if (ns != sym("box")) {
        if (has_role(drag, "object")) {
            t_symbol *item = dragseam_getitemstring(drag, 0, 0);
            // The class must exist in this patcher's own namespace. An object unknown there ends
            // the choice with null, even if the drag has further roles.
            return item && class_findbyname(ns, item) ? "object" : nullptr;
        }
        if (has_role(drag, "clipping"))
            return "clipping";
        if (has_role(drag, "snippetfile"))
            return dragseam_snippet_droppable(patcher, drag) ? "snippetfile" : nullptr;
        if (has_role(drag, "url"))
            return dragseam_url_droppable(patcher, drag) ? "url" : nullptr;
        if (ns == sym("dsp.vek") && has_role(drag, "vekdsp"))
            return "vekdsp";
        if (ns == sym("vzt.vek") && has_role(drag, "vekvzt"))
            return "vekvzt";
        return nullptr;
    }
    if (has_role(drag, "attreditor"))
        return "attreditor";
    if (has_role(drag, "attribute")) {
        t_object *attr = dragseam_getobject(drag, 0);
        // The attribute rows include one that reads getformat for its dollar arguments. An
        // attribute object without that method, or no object at all, gets the documentedattribute
        // rows, which need no format.
        return attr && zgetfn(attr, sym("getformat")) ? "attribute" : "documentedattribute";
    }
    for (const t_roletable &r : k_boxroles) {
        if (!has_role(drag, r.role))
            continue;
        // A snippet that may not be dropped here goes on to the other roles.
        if (!std::strcmp(r.role, "snippetfile") && !dragseam_snippet_droppable(patcher, drag))
            break;
        return r.table;
    }
    return choose_other(patcher, drag);
}

std::string translated_label(const char *label, t_symbol *item)
{
    // Falls back to the untranslated label when there is no translation.
    const char *tr = str_tr(label);
    std::string text = tr ? tr : label;
    const size_t at = text.find("%s");
    // Replaces the first %s as plain text instead of formatting, so percent signs in a file name
    // do no harm. "Create a js object that loads %s" with item a.js becomes "Create a js object
    // that loads a.js"; a missing item leaves the place empty.
    if (at != std::string::npos)
        text.replace(at, 2, item ? item->name : "");
    return text;
}

void add_rows(t_object *patcher, t_object *drag, const char *table)
{
    // Stays 0 when the table name is unknown, so the loop below does not run on null rows.
    long n = 0;
    const t_drop_row *rows = jpatcher_droptable(table, &n);
    // The label names item 0 even when several items are dragged; the handler itself is still run
    // once per item.
    t_symbol *item = dragseam_getitemstring(drag, 0, 0);
    for (long i = 0; i < n; i++)
        dragseam_add_iterated(drag, patcher, sym(rows[i].handler),
                              sym(translated_label(rows[i].label, item).c_str()),
                              rows[i].extra ? sym(rows[i].extra) : nullptr);
}

void send_dragactive(t_object *view, long on)
{
    // The number is widened to pointer size because it travels as an untyped method argument.
    // Without a view there is nobody to tell, which is not an error.
    if (view)
        object_method(view, sym("dragactive"), reinterpret_cast<void *>(static_cast<intptr_t>(on)));
}

// The drag is the drag layer's: the patcher keeps a reference only, so that
// forgetting it does not free the description the toolkit's drag still names.
void store_dropitem(t_object *patcher, t_object *drag)
{
    // A null drag clears the mark, after which jpatcher_isindrop answers 0.
    object_obex_storeflags(patcher, dropitem_key(), drag, CONTAINER_FLAG_REF);
}

// Runs the drop with the drag stored as the drop item meanwhile.
void run_drop(t_object *patcher, t_object *drag, t_object *view, double x, double y)
{
    // The order is the point of this function: the drag has to be stored before the handlers run,
    // since they may ask jpatcher_isindrop, and cleared afterwards so that the patcher does not go
    // on naming a drag that has ended.
    store_dropitem(patcher, drag);
    dragseam_process_drop(drag, patcher, view, sym("dropaction"), x, y, 0);
    store_dropitem(patcher, nullptr);
}

// ---------------------------------------------------------------- handler helpers

std::string item_text(t_object *drag, long index, long quote)
{
    // An item without text gives an empty string, so callers can join the result without a null
    // test. Those for whom a missing item matters ask has_item first.
    t_symbol *s = dragseam_getitemstring(drag, index, quote);
    return s ? s->name : std::string();
}

bool has_item(t_object *drag, long index)
{
    // Guards the handlers against an index outside the drag and against items that carry no text,
    // such as a bare colour or object.
    return index >= 0 && index < dragseam_itemcount(drag) && dragseam_getitemstring(drag, index, 0);
}

// The item list of the playlist handlers.
std::string item_list(t_object *drag, const char *prefix)
{
    // Builds the argument text for one box, every item followed by a blank. With prefix "@sources"
    // and the items a.wav and my b.wav the result is: @sources a.wav "my b.wav" and a closing
    // blank.
    std::string out = std::string(prefix) + " ";
    const long n = dragseam_itemcount(drag);
    for (long i = 0; i < n; i++) {
        std::string t = item_text(drag, i, 0);
        // Quotes are taken off first, because the path conversion needs the bare name. They are
        // put back below when the name holds a space.
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
            t = t.substr(1, t.size() - 2);
        // Only a text with a slash or backslash is treated as a path. If the conversion fails, the
        // text is kept as it was.
        if (t.find_first_of("/\\") != std::string::npos) {
            char conformed[MAX_PATH_CHARS];
            if (path_nameconform(t.c_str(), conformed, PATH_STYLE_NATIVE, PATH_TYPE_IGNORE) == 0)
                t = conformed;
        }
        // Without quotes a name with a space would be read as two arguments.
        if (t.find(' ') != std::string::npos)
            t = "\"" + t + "\"";
        out += t + " ";
    }
    return out;
}

t_jpatchercontroller *controller_of(t_object *patcher)
{
    // May be null, so callers test the result before they edit through it.
    return reinterpret_cast<t_jpatchercontroller *>(jp(patcher)->controller);
}

t_object *patcher_of_view(t_object *drag, t_object *view)
{
    (void)drag;
    // The fallback of target_patcher when no handler scope is active; null without a view.
    return view ? object_attr_getobj(view, sym("patcher")) : nullptr;
}

// The patcher a handler runs in: the one the drop item is stored on.
thread_local t_object *s_droppatcher = nullptr;

t_object *target_patcher(t_object *drag, t_object *view)
{
    // The scope wins over the view, so a box is made in the patcher whose handler is running, even
    // when the view is null or shows another patcher.
    if (s_droppatcher)
        return s_droppatcher;
    return patcher_of_view(drag, view);
}

t_object *create_from(t_object *drag, t_object *view, t_dictionary *d, long index)
{
    // Every box made from a dictionary here passes through this function. It takes over d and
    // frees it on both ways out, so a caller must not use d afterwards. A null d is accepted and
    // gives null, which covers text that could not be parsed.
    t_object *patcher = target_patcher(drag, view);
    if (!patcher || !d) {
        if (d)
            object_free(d);
        return nullptr;
    }
    // Asked before the box is made. A dictionary with its own patching_rect keeps that place, and
    // the drop point computed below is then not applied.
    const bool placed = dictionary_hasentry(d, sym("patching_rect"));
    t_pt at = {0, 0};
    t_object *target = dragseam_gettargetbox(drag);
    t_rect r;
    // A box that is dropped on gets the new one above it instead of underneath the pointer; if its
    // rectangle cannot be read, the drop point is used.
    if (target && jbox_get_patching_rect(target, &r) == 0) {
        at.x = r.x;
        at.y = r.y - 40;
    } else {
        dragseam_getlocation(drag, index, &at.x, &at.y);
    }
    // Spreads several items so that they do not cover each other. With a target box at (200, 120),
    // item 0 goes to (200, 80) and item 2 to (250, 130).
    at.x += 25.0 * static_cast<double>(index);
    at.y += 25.0 * static_cast<double>(index);
    t_jpatchercontroller *c = controller_of(patcher);
    t_object *box = nullptr;
    if (c) {
        // The move belongs inside the transaction: one undo then removes the box, and no separate
        // step is left for its position.
        jpatchercontroller_begintransaction(c, "insertobject");
        box = jpatchercontroller_createobject(c, d, 0);
        // The box keeps its own size; only its place is the drop point's.
        if (box && !placed)
            jbox_set_patching_position(box, &at);
        jpatchercontroller_endtransaction(c);
    }
    // Making the box does not use up the dictionary, so it is freed here whether or not there was
    // a controller.
    object_free(d);
    return box;
}

t_object *create_text_box(t_object *drag, t_object *view, const char *kivclass, const std::string &text,
                          long index)
{
    // The whole text is stored as one symbol, blanks and quotes included. Ownership of the new
    // dictionary passes to create_from.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("kivclass"), sym(kivclass));
    dictionary_appendsym(d, sym("text"), sym(text.c_str()));
    return create_from(drag, view, d, index);
}

// A box from dictionary text, with one more symbol entry (key = value).
t_object *create_with(t_object *drag, t_object *view, const char *dicttext, const char *key,
                      const std::string &value, long index)
{
    t_dictionary *d = dictionary_fromtext(dicttext);
    // The value is added as a single symbol after parsing, so a path with spaces needs no quotes.
    // With a null key the value is ignored and the text stands alone.
    if (d && key)
        dictionary_appendsym(d, sym(key), sym(value.c_str()));
    return create_from(drag, view, d, index);
}

t_object *object_box(t_object *drag, t_object *view, const std::string &classtext, long index)
{
    // For boxes whose text is a class and a file. The item is fetched quoted because it becomes
    // part of the text: "js" and my file.js give js "my file.js".
    if (!has_item(drag, index))
        return nullptr;
    return jdrag_createnewobj(drag, view, classtext.c_str(), item_text(drag, index, 1).c_str(), index);
}

t_object *path_box(t_object *drag, t_object *view, const char *dicttext, const char *key, long index)
{
    // For box classes that take the file as an attribute. Here the item is fetched unquoted, since
    // quotes would become part of the stored value.
    if (!has_item(drag, index))
        return nullptr;
    return create_with(drag, view, dicttext, key, item_text(drag, index, 0), index);
}

// Reads a patcher file named by an absolute path; null when it cannot.
t_dictionary *read_patcher_file(const std::string &pathname)
{
    // The full path is split into a folder id and a file name, the form in which dictionary_read
    // takes it. The caller owns the returned dictionary and must free it.
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(pathname.c_str(), &path, name) != 0)
        return nullptr;
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0)
        return nullptr;
    return d;
}

// The content of the item's file pasted at the drop point, 15 pixels right
// and down per item index, as one undoable step.
void paste_file(t_object *patcher, t_object *drag, long index)
{
    // A file that cannot be read is said in the console, as for a file
    // dropped from another program, and changes nothing.
    const std::string file = item_text(drag, index, 0);
    t_dictionary *d = jpatcher_read_dropped_document(patcher, file.c_str());
    if (!d)
        return;
    double x = 0, y = 0;
    dragseam_getlocation(drag, index, &x, &y);
    // With the drop at (100, 80), item 2 is pasted at (130, 110).
    x += 15.0 * static_cast<double>(index);
    y += 15.0 * static_cast<double>(index);
    // Through the editing controller the boxes come in front, selected, as
    // one step that Undo names after the drag.
    if (t_jpatchercontroller *c = controller_of(patcher)) {
        // On this route d has only shown that the file can be read. The controller is given the
        // path and reads the file itself, so d is freed before the paste.
        object_free(d);
        jpatchercontroller_begintransaction(c, "drag");
        jpatchercontroller_pastefileat(c, file.c_str(), sym("drag"), x, y);
        jpatchercontroller_endtransaction(c);
        return;
    }
    // Without a controller the drop point is passed through the patcher's offset, which the paste
    // uses. The old offset is put back afterwards, or later pastes would land here too.
    t_pt saved;
    jpatcher_getoffset(patcher, &saved);
    jpatcher_setoffset(patcher, x, y);
    jpatcher_pastefromdictionary(patcher, d);
    jpatcher_setoffset(patcher, saved.x, saved.y);
    object_free(d);
}

long sendbox_prefix(t_object *attr, std::string &text)
{
    // Attributes that answer 1 get the word sendbox in front of the message; for the others the
    // text is left alone.
    if (reinterpret_cast<t_atom_long>(object_method(attr, sym("sendboxattr"))) == 1)
        text = "sendbox ";
    return 0;
}

t_symbol *attr_symbol(t_object *attr, const char *msg)
{
    // Asks whether the attribute has the method before calling it, so the callers can treat a
    // missing method and a null answer alike.
    if (!zgetfn(attr, sym(msg)))
        return nullptr;
    return static_cast<t_symbol *>(object_method(attr, sym(msg)));
}

// ---------------------------------------------------------------- handlers

#define HANDLER(name) void name(t_object *patcher, t_object *drag, long index, t_object *view)

// Names the patcher for target_patcher while a handler runs. The old value is restored on every
// return, and because it is saved and not just cleared, one handler can call another, as
// drag_snippet and connect_made do.
struct t_droppatcher_scope {
    t_object *saved;
    explicit t_droppatcher_scope(t_object *p) : saved(s_droppatcher) { s_droppatcher = p; }
    ~t_droppatcher_scope() { s_droppatcher = saved; }
};

HANDLER(drag_attr_attrui)
{
    t_droppatcher_scope scope(patcher);
    t_object *attr = dragseam_getobject(drag, index);
    // Checked before a box is made, so an attribute without a name leaves no empty attrui behind.
    t_symbol *name = attr ? attr_symbol(attr, "getname") : nullptr;
    if (!name)
        return;
    t_object *box = create_with(drag, view, "@kivclass newobj @text attrui", nullptr, "", index);
    t_jpatchercontroller *c = controller_of(patcher);
    if (!box || !c)
        return;
    t_atom target, value;
    atom_setobj(&target, box);
    atom_setsym(&value, name);
    // The box is made first and then pointed at the attribute through the controller, not through
    // its text.
    jpatchercontroller_setattr(c, 1, &target, sym("attr"), -1, 1, &value);
}

void attr_message(t_object *patcher, t_object *drag, long index, t_object *view, int kind)
{
    // kind selects the text. 0: message name; 1: message name and its format; 2: attribute name
    // and current values. With message name size and format $1, kind 0 gives "size" and kind 1
    // gives "size $1".
    t_droppatcher_scope scope(patcher);
    t_object *attr = dragseam_getobject(drag, index);
    if (!attr)
        return;
    std::string text;
    sendbox_prefix(attr, text);
    if (kind == 2) {
        t_symbol *name = attr_symbol(attr, "getname");
        if (!name)
            return;
        text += name->name;
        long ac = 0;
        t_atom *av = nullptr;
        if (zgetfn(attr, sym("getcurrentvalue")))
            object_method(attr, sym("getcurrentvalue"), &ac, &av);
        // An attribute without current values still gives a message, holding the name alone.
        if (ac && av) {
            long size = 0;
            char *values = nullptr;
            if (atom_gettext(ac, av, &size, &values, 0) == 0 && values) {
                text += std::string(" ") + values;
                sysmem_freeptr(values);
            }
            // The value atoms and the text made from them are separate blocks, both handed to this
            // function, so each is freed here.
            sysmem_freeptr(av);
        }
    } else {
        t_symbol *msg = attr_symbol(attr, "getmsgname");
        if (!msg)
            return;
        text += msg->name;
        if (kind == 1)
            if (t_symbol *format = attr_symbol(attr, "getformat"); format && *format->name)
                text += std::string(" ") + format->name;
    }
    jdrag_createmessage(drag, view, text.c_str(), index);
}

HANDLER(drag_attr_dollarargs)
{
    attr_message(patcher, drag, index, view, 1);
}

HANDLER(drag_attr_noargs)
{
    attr_message(patcher, drag, index, view, 0);
}

HANDLER(drag_attr_values)
{
    attr_message(patcher, drag, index, view, 2);
}

// Marks the drop in the patcher, for the handlers that look for it, while
// a drop on one of its boxes runs (a drop on the patcher is marked already).
struct t_dropitem_scope {
    t_object *patcher;
    bool stored = false;
    t_dropitem_scope(t_object *p, t_object *drag) : patcher(p)
    {
        // Stores only when no drop is marked yet. During a drop on the patcher run_drop has
        // already stored the drag, and clearing it here would take the mark away before that drop
        // has ended.
        if (p && !jpatcher_isindrop(p, nullptr)) {
            store_dropitem(p, drag);
            stored = true;
        }
    }
    ~t_dropitem_scope()
    {
        // Clears only the mark this scope made itself.
        if (stored)
            store_dropitem(patcher, nullptr);
    }
};

HANDLER(drag_attreditor)
{
    (void)view;
    t_droppatcher_scope scope(patcher);
    t_dropitem_scope item(patcher, drag);
    // The row object does the work; the patcher supplies itself and the target box. A row without
    // makeobject is left alone, and no transaction is opened for it.
    t_object *row = dragseam_getobject(drag, index);
    if (!row || !zgetfn(row, sym("makeobject")))
        return;
    // The box and its cord to a target box undo together.
    t_jpatchercontroller *c = controller_of(patcher);
    if (c)
        jpatchercontroller_begintransaction(c, "insertobject");
    object_method(row, sym("makeobject"), patcher, dragseam_gettargetbox(drag));
    if (c)
        jpatchercontroller_endtransaction(c);
}

HANDLER(drag_message)
{
    t_droppatcher_scope scope(patcher);
    if (!has_item(drag, index))
        return;
    const std::string name = item_text(drag, index, 0);
    // Some message names stand for a kind of data, and for these the box that produces it is made:
    // int a number, float a flonum, bang a button. list and anything become a message with two
    // dollar arguments; other names are used as the text.
    if (name == "int")
        create_with(drag, view, "@kivclass number", nullptr, "", index);
    else if (name == "float")
        create_with(drag, view, "@kivclass flonum", nullptr, "", index);
    else if (name == "bang")
        create_with(drag, view, "@kivclass button", nullptr, "", index);
    else if (name == "list" || name == "anything")
        jdrag_createmessage(drag, view, "$1 $2", index);
    else
        jdrag_createmessage(drag, view, name.c_str(), index);
}

HANDLER(drag_patcher_abstraction)
{
    t_droppatcher_scope scope(patcher);
    // The quoted file text is the whole box text, as an abstraction is made by naming its file.
    // The empty argument text adds no trailing blank.
    if (has_item(drag, index))
        jdrag_createnewobj(drag, view, item_text(drag, index, 1).c_str(), "", index);
}

HANDLER(drag_patcher_subpatcher)
{
    t_droppatcher_scope scope(patcher);
    t_object *box = object_box(drag, view, "p", index);
    t_object *sub = box ? jbox_get_object(box) : nullptr;
    // The box is made first, as a p object named after the item, and its patcher is then filled.
    // If the object is not a jpatcher there is nowhere to paste, but the box stays.
    if (!sub || object_classname(sub) != sym("jpatcher"))
        return;
    // An unreadable file leaves the new subpatcher empty. The paste reads from d, which is freed
    // afterwards.
    if (t_dictionary *d = read_patcher_file(item_text(drag, index, 0))) {
        jpatcher_pastefromdictionary(sub, d);
        object_free(d);
    }
}

HANDLER(drag_patcher_insert)
{
    t_droppatcher_scope scope(patcher);
    (void)view;
    if (!has_item(drag, index))
        return;
    // Asked for this one item, not for the whole drag, so a mixed drag can send snippets to the
    // drag layer and paste the other files.
    if (dragseam_matchdragrole(drag, sym("snippetfile"), index))
        dragseam_snippet_drop(patcher, drag, index, view);
    else
        paste_file(patcher, drag, index);
}

HANDLER(drag_snippet)
{
    drag_patcher_insert(patcher, drag, index, view);
}

HANDLER(drag_patcher_bpatcher)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass bpatcher @embed 1", "name", index);
}

HANDLER(drag_patcher_open)
{
    (void)patcher;
    (void)view;
    if (!has_item(drag, index))
        return;
    t_atom args[2];
    atom_setsym(args, symbol_unique());
    atom_setsym(args + 1, sym(item_text(drag, index, 0).c_str()));
    // Opening goes through the object bound to the symbol kiv and makes no change in this patcher.
    // When nothing is bound to it, the drop does nothing.
    if (t_object *receiver = sym("kiv")->thing)
        object_method_typed(receiver, sym("openfile"), 2, args, nullptr);
}

HANDLER(drag_patcher_dictionary)
{
    t_droppatcher_scope scope(patcher);
    (void)view;
    // The dictionary belongs to the drag, so it is pasted from and not freed, unlike the ones read
    // from files.
    t_object *d = dragseam_getobject(drag, index);
    if (!d || object_classname(d) != sym("dictionary"))
        return;
    double x = 0, y = 0;
    dragseam_getlocation(drag, index, &x, &y);
    t_pt saved;
    jpatcher_getoffset(patcher, &saved);
    // The offset carries the drop point into the paste and is restored right after, as in
    // paste_file.
    jpatcher_setoffset(patcher, x, y);
    jpatcher_pastefromdictionary(patcher, reinterpret_cast<t_dictionary *>(d));
    jpatcher_setoffset(patcher, saved.x, saved.y);
}

HANDLER(drag_object_new)
{
    t_droppatcher_scope scope(patcher);
    if (!has_item(drag, index))
        return;
    const std::string name = item_text(drag, index, 0);
    // Looked up in the patcher's own namespace, since the same name can be another class
    // elsewhere.
    t_kivclass *c = class_findbyname(namespace_of(patcher), sym(name.c_str()));
    // A user interface class is a box class of its own and becomes the kivclass. Other classes,
    // and names that are not found, live in a newobj box and are given as its text.
    if (c && class_is_ui(c)) {
        t_object *box = create_with(drag, view, ("@kivclass " + name).c_str(), nullptr, "", index);
        // These three boxes hold text, so they open for typing at once. Others, such as a button,
        // are complete when made.
        if (box && view && (name == "newobj" || name == "message" || name == "comment"))
            object_method(view, sym("begineditbox"), box);
        return;
    }
    // The box starts empty and the view enters the name as if it were typed. Without a view the
    // box remains empty.
    t_object *box = create_with(drag, view, "@kivclass newobj", nullptr, "", index);
    if (box && view)
        // The view takes the text itself, not a symbol of it.
        object_method(view, sym("insertboxtext"), box, const_cast<char *>(name.c_str()));
}

HANDLER(drag_prototype)
{
    t_droppatcher_scope scope(patcher);
    if (!has_item(drag, index))
        return;
    t_symbol *name = dragseam_getitemstring(drag, index, 0);
    t_object *proto = dragseam_getobject(drag, index);
    if (!proto || object_classname(proto) != sym("dictionary"))
        return;
    t_dictionary *d = reinterpret_cast<t_dictionary *>(proto);
    // The prototype may be a whole document with a patcher entry or the patcher dictionary itself;
    // P is the level that holds the boxes.
    t_dictionary *P = d;
    t_object *inner = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &inner) == 0 && inner)
        P = reinterpret_cast<t_dictionary *>(inner);
    long n = 0;
    t_atom *boxes = nullptr;
    if (dictionary_getatoms(P, sym("boxes"), &n, &boxes) != 0 || n < 1)
        return;
    // A prototype is taken from its first box; further boxes in the file are ignored.
    t_object *entry = jplocal::obj_of(boxes);
    t_object *box = nullptr;
    if (!entry || dictionary_getdictionary(reinterpret_cast<t_dictionary *>(entry), sym("box"), &box) != 0 ||
        !box)
        return;
    // A copy is changed, because the original belongs to the drag and may be dropped again.
    // create_from frees the copy.
    t_dictionary *copy = dictionary_new();
    dictionary_copyunique(copy, reinterpret_cast<t_dictionary *>(box));
    // The old id could clash with a box already in the patcher. Removing patching_rect makes
    // create_from place the box at the drop point; the box then remembers its prototype by name.
    dictionary_deleteentry(copy, sym("id"));
    dictionary_deleteentry(copy, sym("patching_rect"));
    dictionary_appendsym(copy, sym("prototypename"), name);
    create_from(drag, view, copy, index);
}

HANDLER(drag_clipping_patcher)
{
    t_droppatcher_scope scope(patcher);
    if (!has_item(drag, index))
        return;
    // The file's content decides: if its first bpatcher is embedded, a bpatcher box with extract
    // set is made; otherwise the boxes are pasted straight into the patcher.
    const std::string pathname = item_text(drag, index, 0);
    // A file that cannot be read is pasted all the same: the paste says why
    // it failed.
    if (jpatcher_file_contains_bpatcher(pathname.c_str()))
        create_with(drag, view, "@kivclass bpatcher @extract 1", "name", pathname, index);
    else
        paste_file(patcher, drag, index);
}

HANDLER(drag_clipping_bpatcher)
{
    drag_patcher_bpatcher(patcher, drag, index, view);
}

HANDLER(drag_clipping_open)
{
    drag_patcher_open(patcher, drag, index, view);
}

void drag_file_message(t_object *patcher, t_object *drag, long index, t_object *view, t_symbol *extra)
{
    t_droppatcher_scope scope(patcher);
    // Without the extra word there would be no message to send, so the handler does nothing. With
    // "read" and my file.txt the box holds read "my file.txt".
    if (!has_item(drag, index) || !extra)
        return;
    jdrag_createmessage(drag, view, (std::string(extra->name) + " " + item_text(drag, index, 1)).c_str(),
                        index);
}

HANDLER(drag_image_fpic)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass fpic @autofit 1 @forceaspect 1", "pic", index);
}

HANDLER(drag_image_embedded)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass fpic @embed 1 @autofit 1 @forceaspect 1", "pic", index);
}

// The playlist handlers make one box listing every item, for the first item only.
void playlist(t_object *patcher, t_object *drag, long index, t_object *view, const char *classname,
              const char *prefix)
{
    t_droppatcher_scope scope(patcher);
    // The drag layer calls the handler once per item, but item 0 has already listed them all.
    // Without this test three dropped files would give three boxes with the same list.
    if (index != 0 || !has_item(drag, 0))
        return;
    jdrag_createnewobj(drag, view, classname, item_list(drag, prefix).c_str(), 0);
}

HANDLER(drag_audiofile_sound)
{
    playlist(patcher, drag, index, view, "playlist~", "@autochan 1 @sources");
}

HANDLER(drag_movie_playlist)
{
    playlist(patcher, drag, index, view, "vzt.playlist", "@sources");
}

HANDLER(drag_dict_playlist)
{
    playlist(patcher, drag, index, view, "playlist", "@sources");
}

HANDLER(drag_audiofile_sfplay)
{
    t_droppatcher_scope scope(patcher);
    if (!has_item(drag, index))
        return;
    // The file appears quoted in the box text, where it must stay one argument, and unquoted in
    // the open message below, where it is a symbol already.
    t_object *box = jdrag_createnewobj(drag, view, "sfplay~",
                                       ("2 @audiofile " + item_text(drag, index, 1)).c_str(), index);
    t_object *o = box ? jbox_get_object(box) : nullptr;
    // The box may hold an object that has no open method, for example when the class could not be
    // made; then only the text is left.
    if (o && zgetfn(o, sym("open"))) {
        t_atom a;
        atom_setsym(&a, sym(item_text(drag, index, 0).c_str()));
        object_method_typed(o, sym("open"), 1, &a, nullptr);
    }
}

HANDLER(drag_audiofile_buffer)
{
    t_droppatcher_scope scope(patcher);
    if (!has_item(drag, index))
        return;
    // The file is used twice, as the buffer's name and as the file to read. A stereo file kick.wav
    // gives buffer~ kick.wav kick.wav -1 2.
    const std::string quoted = item_text(drag, index, 1);
    std::string channels;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    long count = 0;
    // The channel count needs the unquoted path. If the file cannot be looked at, channels stays
    // empty and the box is made without that argument.
    if (path_frompathname(item_text(drag, index, 0).c_str(), &path, name) == 0 &&
        soundfile_info(name, path, 0, &count) == 0)
        channels = std::to_string(count);
    jdrag_createnewobj(drag, view, "buffer~", (quoted + " " + quoted + " -1 " + channels).c_str(), index);
}

// Defines a handler that makes one object box from a class text and the quoted item. cls may hold
// more than a class name: "vzt.gl.slab @file" puts the item behind @file.
#define QUOTED_BOX(fn, cls)                                                                                  \
    HANDLER(fn)                                                                                              \
    {                                                                                                        \
        t_droppatcher_scope scope(patcher);                                                                  \
        object_box(drag, view, cls, index);                                                                  \
    }

QUOTED_BOX(drag_patcher_pfft, "pfft~")
QUOTED_BOX(drag_patcher_poly, "poly~")
QUOTED_BOX(drag_audioplugin_vst, "vst~")
QUOTED_BOX(drag_kivfortarn, "okvd~")
QUOTED_BOX(drag_kivfortarn_okvd, "okvd~")
QUOTED_BOX(drag_javascript_js, "js")
QUOTED_BOX(drag_text_text, "text")
QUOTED_BOX(drag_folder_folder, "folder")
QUOTED_BOX(drag_movie_qtmovie, "vzt.movie @moviefile")
QUOTED_BOX(drag_shader_shader, "vzt.gl.shader @name new_shader @file")
QUOTED_BOX(drag_shader_slab, "vzt.gl.slab @file")
QUOTED_BOX(drag_pass, "vzt.gl.pass @file")
QUOTED_BOX(drag_model, "vzt.gl.model @file")
QUOTED_BOX(drag_material, "vzt.gl.material @matfile")

HANDLER(drag_vekdsp)
{
    t_droppatcher_scope scope(patcher);
    // The object has a different name inside the other namespaces, where it is plain vek; the
    // tilde form belongs to box patchers. choose_table offers these rows in both kinds of patcher.
    object_box(drag, view, namespace_of(patcher) == sym("box") ? "vek~ @vek" : "vek @vek", index);
}

HANDLER(drag_vekvzt)
{
    t_droppatcher_scope scope(patcher);
    object_box(drag, view, namespace_of(patcher) == sym("box") ? "vzt.vek @vek" : "vek @vek", index);
}

HANDLER(drag_movie_imovie)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass imovie", "name", index);
}

HANDLER(drag_javascript_jsui)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass jsui", "filename", index);
}

HANDLER(drag_webpage_jweb)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass jweb", "url", index);
}

HANDLER(drag_folder_umenu)
{
    t_droppatcher_scope scope(patcher);
    path_box(drag, view, "@kivclass umenu @autopopulate 1 @depth 1", "prefix", index);
}

void set_bgcolor(t_object *patcher, t_object *drag, long index, const char *attr)
{
    t_object *colour = dragseam_getobject(drag, index);
    t_jpatchercontroller *c = controller_of(patcher);
    if (!colour || !c)
        return;
    // Alpha starts at 1, so a colour that supplies just three components is set opaque. Fewer than
    // three are no colour, and nothing is changed.
    double rgba[4] = {0, 0, 0, 1};
    if (object_attr_getdouble_array(colour, sym("color"), 4, rgba) < 3)
        return;
    t_atom values[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(values + i, rgba[i]);
    // Goes through the controller and not straight to the patcher, which is how the other edits
    // here are made.
    jpatchercontroller_setpatcherattr(c, sym(attr), 4, values);
}

HANDLER(drag_color_bg)
{
    (void)view;
    set_bgcolor(patcher, drag, index, "locked_bgcolor");
}

HANDLER(drag_color_editingbg)
{
    (void)view;
    set_bgcolor(patcher, drag, index, "editing_bgcolor");
}

HANDLER(drag_url)
{
    if (has_item(drag, index))
        dragseam_url_drop(patcher, drag, index, view);
}

// ---------------------------------------------------------------- drops on a box

// The patcher's handler makes the item's box (above the box the drag
// targets); every box it made gets a cord from its outlet 0 to the box's
// inlet 0, all as one undoable step.
template <class Make> void connect_made(t_object *box, t_object *drag, t_object *view, Make make)
{
    // Without a box, its patcher, a controller or a drag there is nothing to connect, and make is
    // not called.
    t_object *patcher = box ? jbox_get_patcher(box) : nullptr;
    t_jpatchercontroller *c = patcher ? controller_of(patcher) : nullptr;
    if (!c || !drag)
        return;
    // make does not report which boxes it created, so the boxes are noted before and compared
    // after. Whatever is new in the list was made by the handler.
    std::unordered_set<t_object *> before;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        before.insert(b);
    t_dropitem_scope item(patcher, drag);
    // create_from opens a transaction of its own inside this one. The outer one has to last until
    // the cords are made, so that they are undone with the boxes.
    jpatchercontroller_begintransaction(c, "insertobject");
    make(patcher);
    std::vector<t_object *> made;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (b != box && !before.count(b))
            made.push_back(b);
    // The cords are made with the view of the drop set on the controller.
    t_object *was = c->view;
    if (view)
        jpatchercontroller_setpatcherview(c, view);
    for (t_object *b : made)
        jpatchercontroller_connectobjects(c, b, 0, box, 0, sym("connect"));
    // Put back even when no view was given. Otherwise later edits through this controller would
    // act on the view of a drop that is over.
    jpatchercontroller_setpatcherview(c, was);
    jpatchercontroller_endtransaction(c);
}

void box_attr_connectmessage(t_object *box, t_object *drag, long index, t_object *view)
{
    connect_made(box, drag, view, [&](t_object *patcher) { drag_attr_attrui(patcher, drag, index, view); });
}

void box_connectmessage(t_object *box, t_object *drag, long index, t_object *view)
{
    connect_made(box, drag, view, [&](t_object *patcher) { drag_message(patcher, drag, index, view); });
}

// A message box of the given text (the item's own when none is given),
// connected to the box.
void box_generic_connectmessage(t_object *box, t_object *drag, long index, t_object *view, t_symbol *text)
{
    // An empty text from the action counts as none. If the item has no text either, nothing is
    // made, not even an empty message box.
    const std::string words = text && *text->name ? std::string(text->name) : item_text(drag, index, 0);
    if (words.empty())
        return;
    connect_made(box, drag, view, [&](t_object *patcher) {
        // No patcher handler runs here to set the scope, so it is set by hand; jdrag_createmessage
        // finds its patcher through it.
        t_droppatcher_scope scope(patcher);
        jdrag_createmessage(drag, view, words.c_str(), index);
    });
}

// Each item's text, as one symbol, connected to the box in a message box.
void box_jbox_connect(t_object *box, t_object *drag, long, t_object *view)
{
    // Walks all items itself and ignores the index it is given. Each item passes through
    // connect_made separately and gets its own box and cord.
    const long n = dragseam_itemcount(drag);
    for (long i = 0; i < n; i++)
        if (t_symbol *text = dragseam_getitemstring(drag, i, 0))
            box_generic_connectmessage(box, drag, i, view, text);
}

// Each item's text, as one symbol, sent to the box as the message the
// action names.
void box_jbox_message(t_object *box, t_object *drag, long, t_object *, t_symbol *message)
{
    if (!box || !message || !*message->name)
        return;
    // An object box passes what it does not answer itself to its object.
    t_object *to = zgetfn(box, message) ? box : jbox_get_object(box);
    // With no object to receive the message the count is 0 and the loop is skipped.
    const long n = to ? dragseam_itemcount(drag) : 0;
    for (long i = 0; i < n; i++) {
        t_symbol *text = dragseam_getitemstring(drag, i, 0);
        if (!text)
            continue;
        t_atom a;
        atom_setsym(&a, text);
        object_method_typed(to, message, 1, &a, nullptr);
    }
}

// The dragged prototype's name: the item's file name without a folder and
// without the suffix of a prototype file.
void box_applyprototype(t_object *box, t_object *drag, long index, t_object *)
{
    t_object *patcher = box ? jbox_get_patcher(box) : nullptr;
    t_jpatchercontroller *c = patcher ? controller_of(patcher) : nullptr;
    if (!c || !has_item(drag, index))
        return;
    std::string name = item_text(drag, index, 0);
    // Cuts after the last slash or colon, whichever comes later, so disk:/protos/big.kivproto
    // becomes big.kivproto.
    if (const size_t slash = name.find_last_of("/:"); slash != std::string::npos)
        name = name.substr(slash + 1);
    for (const char *suffix : {".kivproto", ".kivpat"}) {
        const size_t n = std::strlen(suffix);
        // A name must be longer than the suffix, so a file called just .kivproto keeps its name
        // instead of becoming empty. The break removes one suffix at most: big.kivproto gives big.
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    if (!name.empty())
        jpatchercontroller_applyboxprototype(c, box, sym(name.c_str()), 0);
}

// The dragged colour set on the attribute the action names, undoably.
void box_applycolor(t_object *box, t_object *drag, long, t_object *, t_symbol *attr)
{
    t_object *patcher = box ? jbox_get_patcher(box) : nullptr;
    t_jpatchercontroller *c = patcher ? controller_of(patcher) : nullptr;
    // Uses item 0 whatever the index, as a box attribute can take only one colour.
    t_object *swatch = dragseam_getobject(drag, 0);
    if (!c || !attr || !swatch || !object_attr_get(swatch, sym("color")))
        return;
    long n = 0;
    t_atom *values = nullptr;
    // The colour's atoms are handed on as they are, in number and type, so nothing is lost in a
    // conversion.
    if (object_attr_getvalueof(swatch, sym("color"), &n, &values) == 0 && n > 0 && values) {
        t_atom target;
        atom_setobj(&target, box);
        jpatchercontroller_setattr(c, 1, &target, attr, -1, n, values);
    }
    // Freed outside the test above, because a block may have been returned even when it could not
    // be used.
    if (values)
        sysmem_freeptr(values);
}

// ---------------------------------------------------------------- protocol

long m_acceptsdrag(t_object *patcher, t_object *drag, t_object *view)
{
    return jpatcher_acceptsdrag(patcher, drag, view);
}

void m_dragenter(t_object *patcher, t_object *drag, t_object *view)
{
    (void)patcher;
    // Lights up the view only if an earlier acceptsdrag call has added an action; a drag that was
    // refused leaves it dark.
    send_dragactive(view, dragseam_actioncount(drag) > 0);
}

void m_dragmove(t_object *patcher, t_object *drag, t_object *view, long *unlocked)
{
    // Holding Option over a locked view unlocks it, but only while the drag has no action yet.
    // That test also stops the rows from being added again on later moves.
    if (dragseam_actioncount(drag) > 0 || !view || !patcherview_get_locked(view) || !dragseam_optionkeydown())
        return;
    object_attr_setlong(view, sym("locked"), 0);
    // The first offer was refused because of the lock, so the choice is made again now that the
    // view is unlocked. Unlocking must come first, as choose_table reads the view's state.
    jpatcher_acceptsdrag(patcher, drag, view);
    send_dragactive(view, 1);
    if (unlocked)
        *unlocked = 1;
}

void m_dragexit(t_object *, t_object *, t_object *view)
{
    send_dragactive(view, 0);
}

void m_dragfail(t_object *) {}

} // namespace

const t_drop_row *jpatcher_droptable(const char *name, long *count)
{
    *count = 0;
    // count must not be null and is 0 for an unknown or null name. The rows are static, so callers
    // may keep the pointer and must not free it.
    for (const t_table &t : k_tables)
        if (name && !std::strcmp(t.name, name)) {
            *count = t.count;
            return t.rows;
        }
    return nullptr;
}

const char *jpatcher_droptable_for(t_object *patcher, t_object *drag, t_object *view)
{
    // Answers which table would be used without adding any action. The patcher is tested here
    // because view_locked would read it when there is no view.
    return patcher ? choose_table(patcher, drag, view_locked(patcher, view)) : nullptr;
}

long jpatcher_is_displayedinbox(t_object *patcher)
{
    if (!patcher || object_classname(patcher) != sym("jpatcher"))
        return 0;
    // The direct field is tried first, then the link stored under #B. A box that is no longer
    // good, or is not showing the patcher, does not count.
    t_object *box = jp(patcher)->box;
    if (!box)
        object_obex_lookup(patcher, sym("#B"), &box);
    return box && !object_isnogood(box) && jboxview_display_containingview(box) ? 1 : 0;
}

long jpatcher_file_contains_bpatcher(const char *name)
{
    if (!name || !*name)
        return 0;
    // A local copy is needed because locatefile_extended writes the resolved name back into the
    // buffer.
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%s", name);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0)
        return 0;
    t_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d)
        return 0;
    long answer = 0;
    t_object *inner = nullptr;
    long n = 0;
    t_atom *boxes = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &inner) == 0 && inner &&
        dictionary_getatoms(reinterpret_cast<t_dictionary *>(inner), sym("boxes"), &n, &boxes) == 0) {
        for (long i = 0; i < n; i++) {
            auto *entry = static_cast<t_object *>(atom_getobj(boxes + i));
            t_object *b = nullptr;
            t_symbol *cls = nullptr;
            // Entries that are not dictionaries, or hold no box or class, are passed over instead
            // of ending the search.
            if (!entry || object_classname(entry) != sym("dictionary") ||
                dictionary_getdictionary(reinterpret_cast<t_dictionary *>(entry), sym("box"), &b) != 0 ||
                !b || dictionary_getsym(reinterpret_cast<t_dictionary *>(b), sym("kivclass"), &cls) != 0 ||
                cls != sym("bpatcher"))
                continue;
            t_atom_long embed = 0;
            dictionary_getlong(reinterpret_cast<t_dictionary *>(b), sym("embed"), &embed);
            // Despite the name, the answer is whether the first bpatcher found is embedded. A file
            // whose first bpatcher has no embed entry, or 0, gives 0 even if an embedded one
            // follows.
            answer = embed ? 1 : 0;
            break;
        }
    }
    object_free(d);
    return answer;
}

long jpatcher_acceptsdrag(t_object *patcher, t_object *drag, t_object *view)
{
    // A patcher shown inside a box refuses the drag itself.
    if (jpatcher_is_displayedinbox(patcher))
        return 0;
    const char *table = jpatcher_droptable_for(patcher, drag, view);
    if (!table)
        return 0;
    // Calling this adds actions to the drag, so each further call would add the rows again. While
    // s_collecting is set the answer is the same but the drag is left as it is.
    if (!s_collecting)
        add_rows(patcher, drag, table);
    return 1;
}

long jpatcher_couldacceptdrag(t_object *patcher, t_object *drag)
{
    if (!patcher || !drag)
        return 0;
    t_jpatcher *x = jp(patcher);
    // Asks about a patcher that is locked now but could be unlocked, as m_dragmove does. One that
    // is already unlocked gives 0, as do patchers that may not be edited, abstractions and those
    // inside a box.
    if (x->noedit || x->abstraction || x->box || !x->locked)
        return 0;
    const bool collecting = s_collecting;
    s_collecting = true;
    // Passes false for locked to learn what would be offered after unlocking.
    const long answer = choose_table(patcher, drag, false) ? 1 : 0;
    // The earlier value is restored, not simply false, so a call nested in another one does not
    // end the outer one's collecting.
    s_collecting = collecting;
    return answer;
}

long jpatcher_isindrop(t_object *patcher, t_object **drag)
{
    t_object *d = nullptr;
    // d keeps its null when nothing is stored, so outside a drop the answer is 0 and the caller's
    // drag pointer is set to null. drag itself may be null when only the answer is wanted.
    if (patcher)
        object_obex_lookup(patcher, dropitem_key(), &d);
    if (drag)
        *drag = d;
    return d ? 1 : 0;
}

void jpatcher_dragdrop(t_object *patcher, t_object *drag, t_object *view, t_pt *where)
{
    if (!patcher || !drag)
        return;
    // Without a point the drop runs at (0, 0).
    run_drop(patcher, drag, view, where ? where->x : 0, where ? where->y : 0);
    send_dragactive(view, 0);
}

void jpatcher_insertdrag(t_object *patcher, t_object *drag, t_object *view)
{
    // Inserting without a mouse drop needs an unlocked patcher; there is no Option key step here
    // to unlock it.
    if (!patcher || !drag || view_locked(patcher, view))
        return;
    // No drag has entered the view beforehand, so the actions are added here. Without this call
    // run_drop would find none to run.
    if (!jpatcher_acceptsdrag(patcher, drag, view))
        return;
    double rect[4] = {0, 0, 0, 0};
    if (view)
        object_attr_getdouble_array(view, sym("rect"), 4, rect);
    // Drops in the middle of the view: with a rect of 400 by 300 the point is (200, 150). Without
    // a view it is (0, 0).
    run_drop(patcher, drag, view, rect[2] / 2, rect[3] / 2);
}

method jpatcher_drop_boxmethod(t_symbol *name)
{
    // These names belong to boxes, not to the patcher, and so are looked up here instead of being
    // added in jpatcher_drop_addmethods. An unknown name gives null.
    if (name == sym("drag_attr_connectmessage"))
        return jp_method(box_attr_connectmessage);
    if (name == sym("drag_connectmessage"))
        return jp_method(box_connectmessage);
    if (name == sym("drag_generic_connectmessage"))
        return jp_method(box_generic_connectmessage);
    if (name == sym("drag_applyprototype"))
        return jp_method(box_applyprototype);
    if (name == sym("drag_jbox_message"))
        return jp_method(box_jbox_message);
    if (name == sym("drag_jbox_connect"))
        return jp_method(box_jbox_connect);
    if (name == sym("drag_applycolor"))
        return jp_method(box_applycolor);
    return nullptr;
}

t_object *jdrag_createobject(t_object *drag, t_object *view, const char *dicttext, long index)
{
    // Null text gives a null dictionary, which create_from answers with null.
    return create_from(drag, view, dicttext ? dictionary_fromtext(dicttext) : nullptr, index);
}

t_object *jdrag_createnewobj(t_object *drag, t_object *view, const char *classtext, const char *argtext,
                             long index)
{
    // The blank is added only when there are arguments, so a class alone does not end in a space.
    std::string text = classtext ? classtext : "";
    if (argtext && *argtext)
        text += std::string(" ") + argtext;
    return create_text_box(drag, view, "newobj", text, index);
}

t_object *jdrag_createmessage(t_object *drag, t_object *view, const char *text, long index)
{
    // Null text makes an empty message box, not a failure.
    return create_text_box(drag, view, "message", text ? text : "", index);
}

void jpatcher_drop_addmethods(t_kivclass *c)
{
    struct t_m {
        const char *name;
        method fn;
    };
    // The strings must match the handler names in the row tables and the messages the drag layer
    // sends, because both find the functions by name. drag_file_message takes one argument more
    // than the other handlers, the extra symbol.
    const t_m cant[] = {
        {"acceptsdrag", jp_method(m_acceptsdrag)},
        {"couldacceptdrag", jp_method(jpatcher_couldacceptdrag)},
        {"dragenter", jp_method(m_dragenter)},
        {"dragmove", jp_method(m_dragmove)},
        {"dragexit", jp_method(m_dragexit)},
        {"dragdrop", jp_method(jpatcher_dragdrop)},
        {"dragfail", jp_method(m_dragfail)},
        {"insertdrag", jp_method(jpatcher_insertdrag)},
        {"isindrop", jp_method(jpatcher_isindrop)},
        {"drag_attr_dollarargs", jp_method(drag_attr_dollarargs)},
        {"drag_attr_noargs", jp_method(drag_attr_noargs)},
        {"drag_attr_values", jp_method(drag_attr_values)},
        {"drag_attr_attrui", jp_method(drag_attr_attrui)},
        {"drag_attreditor", jp_method(drag_attreditor)},
        {"drag_message", jp_method(drag_message)},
        {"drag_patcher_abstraction", jp_method(drag_patcher_abstraction)},
        {"drag_patcher_subpatcher", jp_method(drag_patcher_subpatcher)},
        {"drag_patcher_insert", jp_method(drag_patcher_insert)},
        {"drag_patcher_bpatcher", jp_method(drag_patcher_bpatcher)},
        {"drag_patcher_open", jp_method(drag_patcher_open)},
        {"drag_object_new", jp_method(drag_object_new)},
        {"drag_prototype", jp_method(drag_prototype)},
        {"drag_snippet", jp_method(drag_snippet)},
        {"drag_clipping_patcher", jp_method(drag_clipping_patcher)},
        {"drag_clipping_bpatcher", jp_method(drag_clipping_bpatcher)},
        {"drag_clipping_open", jp_method(drag_clipping_open)},
        {"drag_file_message", jp_method(drag_file_message)},
        {"drag_image_fpic", jp_method(drag_image_fpic)},
        {"drag_image_embedded", jp_method(drag_image_embedded)},
        {"drag_audiofile_sound", jp_method(drag_audiofile_sound)},
        {"drag_movie_playlist", jp_method(drag_movie_playlist)},
        {"drag_dict_playlist", jp_method(drag_dict_playlist)},
        {"drag_audiofile_sfplay", jp_method(drag_audiofile_sfplay)},
        {"drag_audiofile_buffer", jp_method(drag_audiofile_buffer)},
        {"drag_patcher_pfft", jp_method(drag_patcher_pfft)},
        {"drag_patcher_poly", jp_method(drag_patcher_poly)},
        {"drag_audioplugin_vst", jp_method(drag_audioplugin_vst)},
        {"drag_movie_imovie", jp_method(drag_movie_imovie)},
        {"drag_movie_qtmovie", jp_method(drag_movie_qtmovie)},
        {"drag_javascript_jsui", jp_method(drag_javascript_jsui)},
        {"drag_javascript_js", jp_method(drag_javascript_js)},
        {"drag_text_text", jp_method(drag_text_text)},
        {"drag_shader_shader", jp_method(drag_shader_shader)},
        {"drag_shader_slab", jp_method(drag_shader_slab)},
        {"drag_pass", jp_method(drag_pass)},
        {"drag_model", jp_method(drag_model)},
        {"drag_material", jp_method(drag_material)},
        {"drag_vekdsp", jp_method(drag_vekdsp)},
        {"drag_vekvzt", jp_method(drag_vekvzt)},
        {"drag_webpage_jweb", jp_method(drag_webpage_jweb)},
        {"drag_folder_umenu", jp_method(drag_folder_umenu)},
        {"drag_folder_folder", jp_method(drag_folder_folder)},
        {"drag_color_bg", jp_method(drag_color_bg)},
        {"drag_color_editingbg", jp_method(drag_color_editingbg)},
        {"drag_url", jp_method(drag_url)},
        {"drag_kivfortarn_okvd", jp_method(drag_kivfortarn_okvd)},
        {"drag_kivfortarn", jp_method(drag_kivfortarn)},
        {"drag_patcher_dictionary", jp_method(drag_patcher_dictionary)},
    };
    if (!c)
        return;
    // All are added as A_CANT, which keeps these untyped functions, with pointers as arguments,
    // from being called by messages in a patch.
    for (const t_m &m : cant)
        class_replacemethod(c, m.fn, m.name, A_CANT, 0);
}
