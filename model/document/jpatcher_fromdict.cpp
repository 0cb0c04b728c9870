// A patcher's settings read from its document dictionary: the initial state
// of every new patcher, the keys in their order with their defaults, old
// documents' font sizes, dependencies, toolbar changes and the project.
//
// A document comes from outside: a value of the wrong kind, a rectangle that
// is not four finite numbers with sizes of at least 0, or a font size no one
// could read keeps the setting's default and is reported once per key. Keys
// the patcher does not know are kept, so that saving writes them back.

#include "model/patcher/jpatcher_lifecycle.h"

#include "kernel/prefs/style_generation.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_syms.h"
#include "model/patcher/patcher_seams.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *self(t_jpatcher *x)
{
    return &x->ob;
}

// Font sizes beyond this are not a font anyone set; they keep the default.
constexpr double k_max_fontsize = 1000.0;

// Infinities and NaN are refused along with symbols and objects, so a value that passes can be
// compared and stored as it is.
bool is_number(const t_atom *a)
{
    return a && (atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT) && std::isfinite(atom_getfloat(a));
}

// True for an empty list, so callers check the count first.
bool all_numbers(long ac, const t_atom *av)
{
    for (long i = 0; i < ac; i++)
        if (!is_number(av + i))
            return false;
    return true;
}

void refuse(t_jpatcher *x, const char *key, const char *what)
{
    object_warn(self(x), "patcher document: \"%s\" %s; keeping the default", key, what);
}

// The shapes a setting's value may have. usable() decides whether atoms fit a kind and kind_text()
// words the refusal, so a new kind needs a case in both.
enum class t_kind { flag, number, symbol, rect, colour };

// The count is tested before any atom is read. Single values may be followed by further atoms,
// which apply() drops; rectangles and colours must have the exact count. For example 10 20 0 300
// is a usable rectangle, while 10 20 -1 300 is refused.
bool usable(t_kind kind, long ac, const t_atom *av)
{
    switch (kind) {
    case t_kind::flag:
    case t_kind::number:
        return ac >= 1 && is_number(av);
    case t_kind::symbol:
        return ac >= 1 && atom_gettype(av) == A_SYM;
    case t_kind::rect:
        return ac == 4 && all_numbers(4, av) && atom_getfloat(av + 2) >= 0 && atom_getfloat(av + 3) >= 0;
    case t_kind::colour:
        return (ac == 3 || ac == 4) && all_numbers(ac, av);
    }
    return false;
}

const char *kind_text(t_kind kind)
{
    switch (kind) {
    case t_kind::flag:
    case t_kind::number:
        return "is not a number";
    case t_kind::symbol:
        return "is not a name";
    case t_kind::rect:
        return "is not a rectangle of four numbers with sizes of at least 0";
    case t_kind::colour:
        return "is not a colour of three or four numbers";
    }
    return "cannot be used";
}

// Sets the attribute from the key's value when there is one that can be
// used. True when the attribute was set.
bool apply(t_jpatcher *x, t_dictionary *d, const char *key, const char *attr, t_kind kind)
{
    long ac = 0;
    t_atom *av = nullptr;
    // A missing key is normal and passes without a warning; only a value that is present but
    // unusable is reported.
    if (dictionary_getatoms(d, sym(key), &ac, &av) != 0)
        return false;
    if (!usable(kind, ac, av)) {
        refuse(x, key, kind_text(kind));
        return false;
    }
    // Single-valued kinds hand over just the first atom, the only one usable() has looked at.
    const long n = (kind == t_kind::flag || kind == t_kind::number || kind == t_kind::symbol) ? 1 : ac;
    return object_attr_setvalueof(self(x), sym(attr), n, av) == 0;
}

// A number of the dictionary when it holds one; def otherwise.
double number_of(t_jpatcher *x, t_dictionary *d, const char *key, double def)
{
    // Missing and wrong values both give def, but only the wrong one is reported. Callers that
    // must tell def from a stored number pass NAN, which is_number never lets through.
    t_atom a;
    if (dictionary_getatom(d, sym(key), &a) != 0)
        return def;
    if (!is_number(&a)) {
        refuse(x, key, "is not a number");
        return def;
    }
    return atom_getfloat(&a);
}

// The range is above 0 up to and including k_max_fontsize. It is tested on the stored size and
// again after conversion.
bool usable_fontsize(double s)
{
    return std::isfinite(s) && s > 0 && s <= k_max_fontsize;
}

// Every key this layer, the paste layer, creation and the writer read or
// write at the patcher level; the rest are kept as they came.
const char *const k_known[] = {"###box###",
                               "boxgroups",
                               "arguments",
                               "fileversion",
                               "appversion",
                               "classnamespace",
                               "rect",
                               "defrect",
                               "openrect",
                               "bgcolor",
                               "editing_bgcolor",
                               "default_fontname",
                               "default_fontface",
                               "default_fontsize",
                               "subpatcher_template",
                               "bglocked",
                               "boxanimatetime",
                               "openinpresentation",
                               "globalpatchername",
                               "toolbarid",
                               "tallnewobj",
                               "gridonopen",
                               "gridsnaponopen",
                               "objectsnaponopen",
                               "statusbarvisible",
                               "toolbarvisible",
                               "lefttoolbarpinned",
                               "toptoolbarpinned",
                               "righttoolbarpinned",
                               "bottomtoolbarpinned",
                               "toolbars_unpinned_last_save",
                               "enablehscroll",
                               "enablevscroll",
                               "defaultfocusbox",
                               "imprint",
                               "devicewidth",
                               "showrootpatcherontab",
                               "showontab",
                               "workspacedisabled",
                               "helpsidebarclosed",
                               "description",
                               "digest",
                               "tags",
                               "saveundostack",
                               "assistshowspatchername",
                               "isolateaudio",
                               "enabletransparentbgwithtitlebar",
                               "style",
                               "dependencies",
                               "gridsize",
                               "name",
                               "title",
                               "noedit",
                               "undo",
                               "filename",
                               "vol",
                               "snippetinfo",
                               "toolbaradditions",
                               "toolbarexclusions",
                               "boxes",
                               "lines",
                               "styles",
                               "parameters",
                               "parameter_map",
                               "groups",
                               "project",
                               "visible",
                               "locked",
                               "newobj_subpatcher_template",
                               "snapshot",
                               "snapshots",
                               "snapshotlist",
                               "commonstyle",
                               "default_bgcolor",
                               "locked_bgcolor",
                               "textcolor",
                               "textcolor_inverse",
                               "color",
                               "elementcolor",
                               "selectioncolor",
                               "accentcolor",
                               "stripecolor",
                               "patchlinecolor",
                               "clearcolor",
                               "bgfillcolor",
                               "textjustification",
                               "default_plcolor",
                               "default_sigplcolor",
                               "default_matrixplcolor",
                               "locked_iocolor",
                               "unlocked_iocolor",
                               "bgfillcolor_type",
                               "bgfillcolor_color",
                               "bgfillcolor_color1",
                               "bgfillcolor_color2",
                               "bgfillcolor_angle",
                               "bgfillcolor_proportion",
                               "bgfillcolor_autogradient",
                               "default_multichannelplcolor"};

// Compares by text along the whole table. A key that is newly read or written at this level
// belongs in k_known, or it would also be kept as unknown.
bool is_known(t_symbol *key)
{
    for (const char *k : k_known)
        if (std::strcmp(key->name, k) == 0)
            return true;
    return false;
}

// The unknown entries of d, cloned into the patcher (replacing those of an
// earlier read), or nothing when d holds none.
void keep_unknown(t_jpatcher *x, t_dictionary *d)
{
    // Dropped before anything else, so that a document without unknown keys does not leave those
    // of an earlier read behind.
    object_obex_chuck(x, sym("##unknownkeys##"));
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != 0 || !keys)
        return;
    t_dictionary *kept = nullptr;
    for (long i = 0; i < n; i++) {
        // Keys beginning with "#" are bindings handed along with a document
        // (the box making the patcher, "#B"), never part of it.
        if (!keys[i] || is_known(keys[i]) || keys[i]->name[0] == '#')
            continue;
        // Made at the first unknown key, so a patcher without any has no entry at all and
        // jpatcher_getunknownkeys gives null.
        if (!kept)
            kept = dictionary_new();
        if (!kept)
            break;
        // The copy call takes a list of keys ended by null; here it is a list of one.
        t_symbol *only[2] = {keys[i], nullptr};
        dictionary_copyentries(d, kept, only);
    }
    dictionary_freekeys(d, n, keys);
    // Stored without the reference flag, unlike the "###box###" entry: this dictionary is the
    // patcher's own.
    if (kept)
        object_obex_storeflags(x, sym("##unknownkeys##"), reinterpret_cast<t_object *>(kept), 0);
}

// Takes the address of the pointer so that it can be nulled after the free; callers may then test
// or refill the field.
void clear_object(t_object **o)
{
    if (*o)
        object_free(*o);
    *o = nullptr;
}

} // namespace

// ---------------------------------------------------------------- initial state

void jpatcher_initdefaults(t_jpatcher *x)
{
    // Every field set here is the value a refused or missing key falls back to, which is why
    // jpatcher_fromdictionary calls this before reading any key. Most fields are written directly,
    // not through their attributes.
    if (!x)
        return;
    t_symbol *empty = sym("");
    x->locked = 1;
    x->noedit = 0;
    x->abstraction = x->editedabstraction = 0;
    // Reads x->collective, which this function does not set, so it has to be decided before the
    // call.
    x->cansave = x->collective ? 0 : 1;
    x->bglocked = 0;
    x->name = x->title = x->filename = empty;
    x->path = 0;
    x->defrect = {0, 0, 640, 480};
    x->openrect = {0, 0, 0, 0};
    x->devicewidth = x->deviceheight = 0;
    // Seven colours come from the object defaults by attribute name. The last branch takes
    // whatever is left, so a name added to the list needs a branch of its own or it would land in
    // default_matrixplcolor.
    for (const char *attr : {"locked_bgcolor", "editing_bgcolor", "locked_iocolor", "unlocked_iocolor",
                             "default_plcolor", "default_sigplcolor", "default_matrixplcolor"}) {
        t_jrgba *field = nullptr;
        if (!std::strcmp(attr, "locked_bgcolor"))
            field = &x->locked_bgcolor;
        else if (!std::strcmp(attr, "editing_bgcolor"))
            field = &x->editing_bgcolor;
        else if (!std::strcmp(attr, "locked_iocolor"))
            field = &x->locked_iocolor;
        else if (!std::strcmp(attr, "unlocked_iocolor"))
            field = &x->unlocked_iocolor;
        else if (!std::strcmp(attr, "default_plcolor"))
            field = &x->default_plcolor;
        else if (!std::strcmp(attr, "default_sigplcolor"))
            field = &x->default_sigplcolor;
        else
            field = &x->default_matrixplcolor;
        jpatcher_getdefaultcolor(x, sym(attr), field);
    }
    x->gridsize[0] = x->gridsize[1] = 15;
    x->inlettargetwidth = 7.0;
    x->inletscaleratio = 0.85;
    x->inletinset = 6.0;
    x->boxanimatetime = 200;
    x->presentation = x->openinpresentation = 0;
    x->enablehscroll = x->enablevscroll = 1;
    x->toolbarvisible = 1;
    x->statusbarvisible = 2;
    x->lefttoolbarpinned = x->toptoolbarpinned = x->righttoolbarpinned = x->bottomtoolbarpinned = 0;
    x->toolbars_unpinned_last_save = 0;
    x->objectsnaponopen = 1;
    x->gridonopen = x->gridsnaponopen = x->importing = 0;
    x->save_frozen_text = 1;
    x->fontsize = preferences_getdefaultfontsize();
    x->fontname = preferences_getdefaultfontname();
    // Symbol fields are set to the empty symbol, not null, so that code can look at their text
    // without a null test.
    if (!x->fontname)
        x->fontname = empty;
    style_generation_bump();
    x->fontface = 0;
    x->globalpatchername = x->toolbarid = x->subpatcher_template = x->defaultfocusbox = empty;
    x->description = x->digest = x->tags = empty;
    x->fileversion = 1;
    x->zoomfactor = 1.0;
    x->showrootpatcherontab = 1;
    x->helpsidebarclosed = x->assistshowspatchername = 0;
    x->saver = nullptr;
    // A subpatcher takes over the box id prefix of the patcher it is created in; without a parent
    // or a prefix it is the empty symbol.
    t_jpatcher *parent = jpatcher_creationparent(x);
    x->boxidprefix = (parent && parent->boxidprefix) ? parent->boxidprefix : empty;

    x->nextboxid = 1;
    // A patcher keeps the one id it was given: a second id would leave the
    // first registered for a patcher that no longer answers to it.
    if (!x->patcherid) {
        // The id is stored first and then registered, since registering is given only the patcher.
        x->patcherid = jpatcher_nextpatcherid();
        jpatcher_registerpatcherid(x);
    }
    x->offset[0] = x->offset[1] = 0;
    // The legacy font record is optional and is reset only where it exists.
    if (x->legacyfont) {
        x->legacyfont->name = empty;
        x->legacyfont->number = -1;
        x->legacyfont->size = 0;
    }
    x->tempmark = 0;
    x->visited = 0;
    x->obtrusiveerrors = nullptr;
    x->savetarget = nullptr;
    x->lastnewbox = nullptr;
    x->savepath = 0;
    x->scale[0] = x->scale[1] = 1.0;
    x->inletplacement = 3.0;
    x->drawinletheight = 8.0;
    x->drawoutletheight = 8.0;
    x->drawbordercolor = {0.572549, 0.572549, 0.572549, 1};
}

// The patcher plays no part: the colour depends on the attribute name alone. A missing name or
// target gives -2 and nothing is written.
t_kiv_err jpatcher_getdefaultcolor(t_jpatcher *, t_symbol *attr, t_jrgba *color)
{
    if (!attr || !color)
        return -2;
    return patcherseam_objdefaults_getcolor(attr, color);
}

// ---------------------------------------------------------------- the document

t_kiv_err jpatcher_fromdictionary(t_jpatcher *x, t_dictionary *d)
{
    // A missing patcher or dictionary counts as nothing to do, not as an error. Past this point
    // there is no early return, and that matters: the holder entry made below must be taken out
    // again at the end.
    if (!x || !d)
        return 0;
    jpatcher_initdefaults(x);

    // 2. The box that will hold this patcher, while it loads.
    t_object *holder = nullptr;
    // Only the loader puts a box here; anything else a document says under
    // this key is not taken for one.
    const bool has_holder = dictionary_getobject(d, sym("###box###"), &holder) == 0 && holder &&
                            object_attr_get(holder, sym("patching_rect"));
    // By reference: the box is only lent for the time of loading and is not freed with this entry.
    if (has_holder)
        object_obex_storeflags(x, sym("###box###"), holder, CONTAINER_FLAG_REF);

    // Comes after the defaults, which empty toolbarid, and before the document's own "toolbarid"
    // key, which can still replace it.
    if (fileutils_is_lowload_okvd(self(x)))
        x->toolbarid = sym("projectpatcher");

    // 4. Arguments as an attribute of this patcher only.
    long ac = 0;
    t_atom *av = nullptr;
    // The arguments become an attribute of this one object, not of the class. Once added it
    // belongs to the patcher; if adding fails it is still ours and must be freed.
    if (dictionary_getatoms(d, sym("arguments"), &ac, &av) == 0 && ac > 0) {
        if (t_object *attr = attribute_new_atoms("arguments", sym("atom"), 0, ac, av)) {
            if (object_addattr(x, attr) == 0)
                object_attr_addattr_parse(self(x), "arguments", "invisible", sym("long"), 0, "1");
            else
                object_free(attr);
        }
    }

    // 5-6.
    x->fileversion = static_cast<t_atom_long>(number_of(x, d, "fileversion", 0));
    t_symbol *ns = nullptr;
    // An absent or empty namespace becomes "box", so the field always holds a name with text.
    if (dictionary_getsym(d, sym("classnamespace"), &ns) == 0 && ns && *ns->name)
        x->classnamespace = ns;
    else
        x->classnamespace = sym("box");

    // 7-10.
    for (const char *key : {"rect", "defrect", "openrect"})
        apply(x, d, key, key, t_kind::rect);
    // The document's names differ from the attributes' here: "bgcolor" sets locked_bgcolor, and
    // "default_fontname" and "default_fontface" set fontname and fontface.
    apply(x, d, "bgcolor", "locked_bgcolor", t_kind::colour);
    apply(x, d, "editing_bgcolor", "editing_bgcolor", t_kind::colour);
    apply(x, d, "default_fontname", "fontname", t_kind::symbol);
    apply(x, d, "default_fontface", "fontface", t_kind::number);

    // 11. Old documents stored sizes in another measure: convert by the
    // font's proportions when the font can be made.
    if (dictionary_hasentry(d, sym("default_fontsize"))) {
        // NAN marks a value that number_of has already reported as no number, so it is passed over
        // below without a second warning.
        double s = number_of(x, d, "default_fontsize", NAN);
        if (!std::isnan(s) && !usable_fontsize(s)) {
            refuse(x, "default_fontsize", "is not a usable font size");
        } else if (!std::isnan(s)) {
            // A document without a "fileversion" was given 0 above and so counts as old. The ratio
            // is asked for the font name just read, so name and version must be read before the
            // size. Example: size 12 with a ratio of 1.2 becomes 12 * 1.3333 / 1.2, about 13.33. A
            // ratio that is not finite or not above 0 leaves the size as stored.
            if (x->fileversion <= 0) {
                const double ratio = patcherseam_font_heightratio(x->fontname, s);
                if (std::isfinite(ratio) && ratio > 0)
                    s = s * 1.333333333333 / ratio;
            }
            // Conversion can push a size out of range: 900 with a ratio of 1 becomes 1200, which
            // is not set, and the default stays.
            if (usable_fontsize(s))
                object_attr_setfloat(self(x), sym("fontsize"), s);
        }
    }

    // 12.
    apply(x, d, "subpatcher_template", "subpatcher_template", t_kind::symbol);
    apply(x, d, "bglocked", "bglocked", t_kind::flag);
    apply(x, d, "boxanimatetime", "boxanimatetime", t_kind::number);
    apply(x, d, "openinpresentation", "openinpresentation", t_kind::flag);
    apply(x, d, "globalpatchername", "globalpatchername", t_kind::symbol);
    apply(x, d, "toolbarid", "toolbarid", t_kind::symbol);
    apply(x, d, "tallnewobj", "tallnewobj", t_kind::flag);

    // 13-14. Only 2 means on: 1 was written by versions whose grid was off.
    x->gridonopen = number_of(x, d, "gridonopen", 0) == 2;
    x->gridsnaponopen = number_of(x, d, "gridsnaponopen", 0) == 2;

    // 15-17.
    for (const char *key : {"objectsnaponopen", "statusbarvisible", "toolbarvisible", "lefttoolbarpinned",
                            "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
                            "toolbars_unpinned_last_save", "enablehscroll", "enablevscroll"})
        apply(x, d, key, key, t_kind::flag);
    apply(x, d, "defaultfocusbox", "defaultfocusbox", t_kind::symbol);
    // Read here in key order but acted on only near the end, when the contents have been pasted.
    const double imprint = number_of(x, d, "imprint", 0);
    apply(x, d, "devicewidth", "devicewidth", t_kind::number);
    for (const char *key :
         {"showrootpatcherontab", "showontab", "workspacedisabled", "helpsidebarclosed", "saveundostack",
          "assistshowspatchername", "isolateaudio", "enabletransparentbgwithtitlebar"})
        apply(x, d, key, key, t_kind::flag);
    for (const char *key : {"description", "digest", "tags", "style"})
        apply(x, d, key, key, t_kind::symbol);

    // 18-19.
    jpatcher_restoredependencies(x, d);
    if (dictionary_getatoms(d, sym("gridsize"), &ac, &av) == 0) {
        // Both sizes must be above 0: 15 15 is set, while 15 0 is refused and the default of 15 by
        // 15 stays.
        if (ac == 2 && all_numbers(2, av) && atom_getfloat(av) > 0 && atom_getfloat(av + 1) > 0)
            jpatcher_set_gridsize(self(x), atom_getfloat(av), atom_getfloat(av + 1));
        else if (ac == 2)
            refuse(x, "gridsize", "is not two sizes above 0");
    }

    // 20-21.
    t_symbol *name = nullptr;
    // The entry is looked for first, so that a missing name stays silent and only one that is not
    // a symbol is reported.
    if (dictionary_hasentry(d, sym("name"))) {
        if (dictionary_getsym(d, sym("name"), &name) == 0 && name)
            x->name = name;
        else
            refuse(x, "name", "is not a name");
    }
    apply(x, d, "title", "title", t_kind::symbol);
    apply(x, d, "noedit", "noedit", t_kind::flag);

    // 22. The opening position takes over only what it says.
    if (x->openrect.x != 0 && x->openrect.y != 0) {
        x->defrect.x = x->openrect.x;
        x->defrect.y = x->openrect.y;
    }
    // Position and size are taken over separately, and each only when both its numbers are not 0.
    // Example: an openrect of 0 0 800 600 over a defrect of 100 100 640 480 gives 100 100 800 600.
    if (x->openrect.width != 0 && x->openrect.height != 0) {
        x->defrect.width = x->openrect.width;
        x->defrect.height = x->openrect.height;
    }

    // 23-24.
    t_object *undo = nullptr;
    // Undo history needs a controller to hold it; without one the document's history is passed
    // over.
    if (dictionary_getdictionary(d, sym("undo"), &undo) == 0 && undo && x->controller)
        lifeseam_controller_restoreundo(x->controller, reinterpret_cast<t_dictionary *>(undo));
    // A view that already exists is moved to the final rectangle, so this has to follow the
    // merging of openrect into defrect.
    if (x->views && linklist_getsize(x->views) > 0)
        object_attr_set_rect(static_cast<t_object *>(linklist_getindex(x->views, 0)), sym("rect"),
                             &x->defrect);

    // 25. File identity.
    t_symbol *filename = nullptr;
    // The document's own file name comes first; otherwise the one left with the patcher as an
    // object-extension entry is used. The folder id below is looked up in the same order.
    if (dictionary_getsym(d, sym("filename"), &filename) != 0 || !filename)
        if (object_obex_lookupsym(x, sym("filename"), &filename) != 0)
            filename = nullptr;
    t_atom_long vol = 0;
    // Kept apart from vol because 0 alone cannot tell a stored folder id of 0 from none at all.
    bool has_vol = false;
    {
        t_atom a;
        if (dictionary_getatom(d, sym("vol"), &a) == 0 && is_number(&a)) {
            vol = atom_getlong(&a);
            has_vol = true;
        } else if (object_obex_lookuplong(x, sym("vol"), &vol) == 0) {
            has_vol = true;
        }
    }
    // Known both, they name the patcher as the "filename" message does.
    if (filename && *filename->name && has_vol)
        jpatcher_filename(self(x), filename->name, static_cast<int16_t>(vol));
    else
        x->path = static_cast<int16_t>(has_vol ? vol : 0);

    // 26. Snippet information.
    t_object *snippet = nullptr;
    // The class is checked as well, since the value comes from the document. The patcher takes a
    // clone because the original remains part of d.
    if (dictionary_getdictionary(d, sym("snippetinfo"), &snippet) == 0 && snippet &&
        object_classname_compare(snippet, sym("dictionary"))) {
        clear_object(reinterpret_cast<t_object **>(&x->snippetinfo));
        x->snippetinfo = dictionary_clone(reinterpret_cast<t_dictionary *>(snippet));
    } else if (x->filename && *x->filename->name && x->path) {
        t_fileinformation info;
        std::memset(&info, 0, sizeof info);
        // Without stored information, a file whose type is 'kSnp' still gets a snippet record,
        // made from the patcher's name. This relies on filename and path having been set just
        // above.
        if (path_fileinfo(x->filename->name, static_cast<int16_t>(x->path), &info) == 0 &&
            info.type == KIV_FOURCC('k', 'S', 'n', 'p')) {
            clear_object(reinterpret_cast<t_object **>(&x->snippetinfo));
            x->snippetinfo = dictionary_new();
            if (x->snippetinfo && x->name && *x->name->name) {
                // 512 characters and the terminator, which strncpy leaves out when the name is
                // that long or longer.
                char text[513];
                std::strncpy(text, x->name->name, 512);
                text[512] = 0;
                const t_fourcc types[2] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'S', 'n', 'p')};
                // Works on the copy in text: symbol text is shared and must not be changed. The
                // patcher's own name keeps its suffix.
                fileformat_stripsuffix(text, types, 2);
                dictionary_appendsym(x->snippetinfo, sym("name"), sym(text));
            }
        }
    }

    // 27-29.
    jpatcher_stylecolors_fromdictionary(self(x), d);
    jpatcher_toolbarmods_fromdictionary(x, d);
    keep_unknown(x, d);
    // The contents are pasted after the settings, the name and the file identity, so whatever is
    // made here can already rely on them. The holder entry is also still in place at this point.
    jpatcher_pastefromdictionary(self(x), d);

    // 30-32.
    if (imprint != 0) {
        // Imprinting takes three things: a number other than 0 in the document, the setting
        // switched on in the global "kiv" object, and a controller to do it.
        t_object *kiv = sym("kiv")->thing;
        if (kiv && object_attr_getlong(kiv, sym("imprint_setdefaults")) && x->controller)
            lifeseam_controller_imprint(x->controller, self(x));
    }
    // Removed without freeing: the box was only borrowed, and the entry must not outlive the
    // loading.
    if (has_holder)
        object_obex_chuck(x, sym("###box###"));
    // The old font size has been converted by now, so the patcher no longer carries the version of
    // the document it came from.
    x->fileversion = 1;
    return 0;
}

// Entries go to one of two places. Without a project they are added by name to the patcher's own
// list; with one, each name is resolved to a folder or file and handed to the project. The result
// is 0 in every case, as a bad entry does not stop the loading.
t_kiv_err jpatcher_restoredependencies(t_jpatcher *x, t_dictionary *d)
{
    if (!x)
        return 0;
    long ac = 0;
    t_atom *av = nullptr;
    // No dictionary, no such key or unreadable atoms all mean no dependencies, and a list from an
    // earlier read is freed. When the key is there the list is added to instead, and
    // jpatcher_adddependency turns away equal entries.
    if (!d || !dictionary_hasentry(d, sym("dependencies")) ||
        dictionary_getatoms(d, sym("dependencies"), &ac, &av) != 0) {
        clear_object(&x->deplist);
        return 0;
    }
    for (long i = 0; i < ac; i++) {
        // Each atom is checked for being an object and then for being a dictionary before it is
        // cast. One that fails is skipped and the rest are still read.
        t_object *o = atom_gettype(av + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(av + i)) : nullptr;
        if (!o || !object_classname_compare(o, sym("dictionary")))
            continue;
        auto *entry = reinterpret_cast<t_dictionary *>(o);
        t_symbol *name = nullptr, *type = nullptr;
        if (dictionary_getsym(entry, sym("name"), &name) != 0 || !name || !*name->name)
            continue;
        // The type is optional: without it, ftype stays 0, which the dependency list takes as
        // unknown.
        dictionary_getsym(entry, sym("type"), &type);
        t_fourcc ftype = 0;
        if (type)
            fileformat_symtofiletype(type, &ftype);
        if (!x->project) {
            jpatcher_adddependency(self(x), name, ftype);
            continue;
        }
        char text[MAX_PATH_CHARS];
        // strncpy does not end a text that fills the buffer, so the last character is set by hand.
        std::strncpy(text, name->name, sizeof text - 1);
        text[sizeof text - 1] = 0;
        if (ftype == KIV_FOURCC('f', 'o', 'l', 'd')) {
            int16_t folder = 0;
            // A folder is looked up by name and passed on as its path id, widened to pointer size
            // because the message takes untyped arguments. A folder that is not found is left out.
            if (nameinpath(text, &folder) == 0)
                object_method(x->project, sym("addfolder"),
                              reinterpret_cast<void *>(static_cast<t_atom_long>(folder)));
        } else {
            char file[MAX_PATH_CHARS];
            int16_t path = 0;
            // Splits the path name into a folder id and a plain file name, the pair that the
            // project's "add" message gets. A name that cannot be resolved adds nothing.
            if (path_frompathname(text, &path, file) == 0) {
                t_atom args[2];
                atom_setsym(args, sym(file));
                atom_setlong(args + 1, path);
                object_method_typed(x->project, sym("add"), 2, args, nullptr);
            }
        }
    }
    // Sent once after the loop, so the project updates for all the entries together.
    if (x->project)
        object_method(x->project, sym("update"));
    return 0;
}

void jpatcher_toolbarmods_fromdictionary(t_jpatcher *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    // Pairs each key with the address of the patcher's list pointer, so that one loop can both
    // create a missing list and fill it.
    const struct {
        const char *key;
        t_linklist **list;
    } lists[] = {{"toolbaradditions", &x->toolbarinclusions}, {"toolbarexclusions", &x->toolbarexclusions}};
    for (const auto &l : lists) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, sym(l.key), &ac, &av) != 0 || ac < 1)
            continue;
        // A list is made only when the document has something for it; otherwise the pointer stays
        // as it was. A list that is already there is added to, not replaced.
        if (!*l.list) {
            *l.list = linklist_new();
            if (!*l.list)
                continue;
            // Symbols are not objects: the list never frees them.
            linklist_flags(*l.list, CONTAINER_FLAG_REF);
        }
        // Atoms that are not symbols are skipped without a warning.
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_SYM)
                linklist_append(*l.list, atom_getsym(av + i));
    }
}

// Setting the project the patcher already has does nothing, so attaching is not repeated. Null
// takes the patcher out of its project.
void jpatcher_setproject(t_jpatcher *x, t_object *project)
{
    if (!x || x->project == project)
        return;
    // Kept because the field is overwritten before the attach call, which needs both the old and
    // the new project.
    t_object *old = x->project;
    x->project = project;
    // The client bookkeeping, as the project attribute does it.
    patcherseam_project_attach(self(x), old, project);
}

// Hands out the patcher's own dictionary, not a copy, so the caller must not free it. Null means
// that the last document read had no unknown keys.
t_dictionary *jpatcher_getunknownkeys(t_jpatcher *x)
{
    t_object *o = nullptr;
    if (!x || object_obex_lookup(x, sym("##unknownkeys##"), &o) != 0)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(o);
}
