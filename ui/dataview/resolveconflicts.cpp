/*
 * Shows the conflicts between a project's collective and the files on disk in a window, and
 * records for each one which version to use. resolveconflicts_show makes an editor object, a
 * window patcher and an rcviewer box holding the table, then refresh fills in one row per
 * conflict. A row carries only the conflict's number, so each cell question goes from the viewer
 * to its owner, on to the collective, and counts to the entry again. A choice in the Action column
 * is written straight to that entry. The patcher keeps the editor while the window is open, and
 * the window's rectangle after it closes.
 */
#include "ui/dataview/resolveconflicts.h"

#include "ui/dataview/DataViewComponent.h"

#include "graphics/font_internal.h"
#include "graphics/jgraphics_juce.h"
#include "kiv_dateformat.h"
#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_loader.h"
#include "kernel/seams/app_services.h"
#include "kiv_translation.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "projects/xpcoll.h"
#include "projects/xpcoll_merge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Falls back on the given text when there is no translation, so callers never pass null to a
// format or a std::string.
const char *tr(const char *text)
{
    const char *t = str_tr(text);
    return t ? t : text;
}

// Starts from opaque black, which is the result if the lookup leaves the colour untouched.
juce::Colour colour(const char *name)
{
    t_jrgba c{0, 0, 0, 1};
    jcolor_getcolor(sym(name), &c, nullptr);
    return juce_color_from_jrgba(&c);
}

t_kivclass *s_editorclass = nullptr, *s_viewerclass = nullptr, *s_prefsclass = nullptr;
// The Action cell's three texts, made once.
std::string s_usedevice, s_usedisk, s_choose;

struct t_rcviewer {
    t_jbox b;
    // Made by make_table and freed by rcviewer_free; null if the table could not be made.
    t_object *dv;
    double brgba[4], frgba[4], frgba2[4];
    double rowheight;
    t_object *owner; // the resolveconflicts
    long rows;       // shown: rows 1 to rows are the conflicts of those numbers
};

// There is one per patcher, found under "resolveconflicts_editor". It owns the window, while
// viewer only points to a box inside it, so both pointers must be cleared together. closing is set
// once the window is going by itself and must not be freed from here.
struct t_resolveconflicts {
    t_object ob;
    t_object *patcher;
    t_xpcoll *collective;
    t_object *windowpatcher;
    t_rcviewer *viewer;
    bool closing;
};

// Holds the last window rectangle in the patcher's obex under a name of its own, so it outlasts
// the editor that wrote it.
struct t_rcpreferences {
    t_object ob;
    t_rect rect;
};

// The owner is null until resolveconflicts_show sets it; a null collective simply yields no
// conflicts.
t_xpcoll *collective_of(t_rcviewer *x)
{
    auto *owner = reinterpret_cast<t_resolveconflicts *>(x->owner);
    return owner ? owner->collective : nullptr;
}

// The rows' ids are the conflicts' numbers.
t_rowref row_of(long n)
{
    return reinterpret_cast<t_rowref>(n);
}

long number_of(t_rowref row)
{
    return long(reinterpret_cast<intptr_t>(row));
}

// Null when the number no longer names a conflict, so callers must test it. The number is a
// position and not an identity: if the set of conflicts changes, the same row can mean another
// entry.
t_xpcentry *conflict_of(t_rcviewer *x, t_rowref row)
{
    return resolveconflicts_conflict(collective_of(x), number_of(row));
}

// The table's questions about a conflict.
void rcviewer_getcelltext(t_rcviewer *x, t_symbol *col, t_rowref row, char *text, long maxlen)
{
    t_xpcentry *e = conflict_of(x, row);
    std::string out;
    if (!e)
        out = "";
    else if (col == sym("name"))
        out = e->rec->name;
    else if (col == sym("device"))
        out = resolveconflicts_versiontext(e->rec->moddate, e->rec->size, e->rec->type);
    else if (col == sym("disk"))
        out = resolveconflicts_versiontext(e->diskmoddate, e->disksize, e->rec->type);
    else if (col == sym("action")) {
        bool red = false;
        out = resolveconflicts_actiontext(xpcentry_mergeaction(e), &red);
    }
    // Cuts the text to the caller's buffer; the "%s" keeps a percent sign in a file name from
    // being read as a format.
    std::snprintf(text, size_t(maxlen), "%s", out.c_str());
}

void rcviewer_getcellmenu(t_rcviewer *x, t_symbol *, t_rowref row, long *count, t_atom **items,
                          char **enabled, long *current)
{
    *count = 0;
    // The count stays 0 on each early return, so the caller sees an empty menu when the conflict
    // is gone or memory is short.
    t_xpcentry *e = conflict_of(x, row);
    if (!e)
        return;
    // Also writes the index of the present choice to *current.
    const std::vector<std::string> texts = resolveconflicts_actionmenu(e, current);
    *items = static_cast<t_atom *>(sysmem_newptr(long(texts.size() * sizeof(t_atom))));
    if (!*items)
        return;
    for (size_t i = 0; i < texts.size(); ++i)
        atom_setsym(*items + i, sym(texts[i].c_str()));
    *enabled = nullptr;
    *count = long(texts.size());
}

void rcviewer_getcellvalue(t_rcviewer *x, t_symbol *, t_rowref row, long *count, t_atom *atoms)
{
    // The value is the menu index, 0 to 2, and 0 when the conflict is gone. The menu texts are
    // built too but dropped here.
    long value = 0;
    if (t_xpcentry *e = conflict_of(x, row))
        resolveconflicts_actionmenu(e, &value);
    atom_setlong(atoms, value);
    *count = 1;
}

// A row without a conflict counts as resolved and is drawn in the ordinary ink.
bool unresolved(t_rcviewer *x, t_rowref row)
{
    bool red = false;
    if (t_xpcentry *e = conflict_of(x, row))
        resolveconflicts_actiontext(xpcentry_mergeaction(e), &red);
    return red;
}

void rcviewer_getcelltextcolor(t_rcviewer *x, t_symbol *, t_rowref row, t_jrgba *c)
{
    if (unresolved(x, row))
        *c = {1, 0, 0, 1};
    else {
        const juce::Colour ink = colour("kivwindow_posttext");
        *c = {ink.getFloatRed(), ink.getFloatGreen(), ink.getFloatBlue(), ink.getFloatAlpha()};
    }
}

void rcviewer_getcelltextstyle(t_rcviewer *x, t_symbol *, t_rowref row, long *style, long *)
{
    // The style is written only for unresolved rows; otherwise the caller's value stands.
    if (unresolved(x, row))
        *style = JCOLUMN_STYLE_BOLD;
}

// Asks for a menu that works by index, which is why action_setvalue can hand its number straight
// to resolveconflicts_choose.
long rcviewer_action_rowcomponent(t_rcviewer *, t_symbol *, t_rowref, long *options)
{
    *options = JCOLUMN_MENU_INDEX;
    return JCOLUMN_COMPONENT_MENU;
}

void rcviewer_action_setvalue(t_rcviewer *x, t_symbol *, t_rowref row, long argc, t_atom *argv)
{
    if (argc > 0)
        resolveconflicts_choose(conflict_of(x, row), long(atom_getlong(argv)));
}

// A version cell opens that version: the collective's copy, or the file on
// disk (which the user then opened, so it goes to the recent files).
void rcviewer_doubleclick(t_rcviewer *x, t_symbol *col, t_rowref row)
{
    t_xpcoll *coll = collective_of(x);
    t_xpcentry *e = conflict_of(x, row);
    if (!e || (col != sym("device") && col != sym("disk")))
        return;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", e->rec->name.c_str());
    const short from = col == sym("device") ? xpcoll_getvol(coll) : e->diskpath;
    t_object *o = static_cast<t_object *>(fileload_type(name, from, e->rec->type));
    if (!o)
        return;
    object_method(o, sym("front"));
    if (col == sym("disk"))
        app_recent_add(name, from);
}

// Must run after the attributes are read, since font name, font size and row height come from the
// box. Sizes of 0 or less fall back to 14.
void make_table(t_rcviewer *x)
{
    t_object *dv = jdataview_new();
    x->dv = dv;
    if (!dv)
        return;
    jdataview_setclient(dv, &x->b.ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setheight(dv, long(x->rowheight > 0 ? x->rowheight : 14));
    jdataview_setfontname(dv, x->b.fontname);
    jdataview_setusesystemfont(dv, 0);
    jdataview_setfontsize(dv, x->b.fontsize > 0 ? x->b.fontsize : 14);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    jdataview_linktoolcolors(dv);
    // The widths add up to 200 + 160 + 140 + 160 = 660, the default width of the window. The names
    // are the keys that getcelltext and doubleclick compare against.
    struct {
        const char *name, *label;
        long width, minimum, maximum;
    } const columns[] = {{"name", "Name", 200, 30, 450},
                         {"device", "Device Version", 160, 30, 250},
                         {"action", "Action", 140, 35, 250},
                         {"disk", "Disk Version", 160, 30, 250}};
    for (const auto &c : columns) {
        t_object *col = jdataview_addcolumn(dv, sym(c.name), nullptr, 0);
        jcolumn_setlabel(col, sym(tr(c.label)));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minimum);
        jcolumn_setmaxwidth(col, c.maximum);
        // The rows are the conflicts in entry order: refilled, not sorted.
        jcolumn_setsortable(col, 0);
    }
    t_object *action = jdataview_getnamedcolumn(dv, sym("action"));
    jcolumn_sethideable(action, 1);
    // These message names must match the ones registered for rcviewer in
    // resolveconflicts_initclass; they are looked up by text, so a mismatch is not caught at
    // compile time.
    jcolumn_setrowcomponentmsg(action, sym("action_rowcomponent"));
    jcolumn_setvaluemsg(action, sym("action_setvalue"), nullptr, nullptr);
    jcolumn_setcelltextcolormsg(action, sym("getcelltextcolor"));
    jcolumn_setcelltextstylemsg(action, sym("getcelltextstyle"));
}

// Rows come and go at the end: the table is refilled, not sorted.
void set_rows(t_rcviewer *x, long n)
{
    if (!x->dv)
        return;
    // From 3 rows to 5 adds 4 and 5; from 5 to 2 deletes 5, 4 and 3. With an equal count the ids
    // stay the same but may stand for other conflicts, so the table is redrawn.
    if (n > x->rows) {
        for (long r = x->rows + 1; r <= n; ++r) {
            jdataview_addrow(x->dv, row_of(r));
            jdataview_showrow(x->dv, row_of(r));
        }
    } else if (n < x->rows) {
        for (long r = x->rows; r > n; --r)
            jdataview_deleterow(x->dv, row_of(r));
    } else
        jdataview_redrawrow(x->dv, nullptr);
    x->rows = std::max(0L, n);
    jdataview_resort(x->dv);
}

// ---------------------------------------------------------------- the viewer box

void *rcviewer_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_viewerclass)
        return nullptr;
    auto *x = static_cast<t_rcviewer *>(object_alloc(s_viewerclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->dv = nullptr;
    const double b[4] = {1, 1, 1, 1}, f[4] = {0.96, 0.96, 0.96, 1}, f2[4] = {0.65, 0.67, 0.75, 1};
    for (int i = 0; i < 4; i++) {
        x->brgba[i] = b[i];
        x->frgba[i] = f[i];
        x->frgba2[i] = f2[i];
    }
    // A default, set before the attributes are read so that "@rowheight 22." from
    // resolveconflicts_show replaces it.
    x->rowheight = 14;
    x->owner = nullptr;
    x->rows = 0;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    // The table comes last, when the box is complete, because the box becomes its client.
    make_table(x);
    return x;
}

void rcviewer_free(t_rcviewer *x)
{
    // The table goes before jbox_free, since its client is this box.
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    jbox_free(&x->b);
}

void rcviewer_newpatcherview(t_rcviewer *x, t_object *view)
{
    jdataview_patchervis(x->dv, view, &x->b.ob);
}

void rcviewer_freepatcherview(t_rcviewer *x, t_object *view)
{
    jdataview_patcherinvis(x->dv, view);
}

// Bound to "containersizechange", which thereby does nothing for this box.
void rcviewer_nothing(t_rcviewer *) {}

t_kiv_err rcviewer_notify(t_rcviewer *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

// ---------------------------------------------------------------- the editor

std::vector<t_xpcentry *> selected(t_resolveconflicts *x)
{
    // Gives the entries behind the selected rows. Numbers without a conflict are left out, so the
    // result can be shorter than the selection. The array of rows belongs to the caller and is
    // freed below.
    std::vector<t_xpcentry *> out;
    if (!x->viewer || !x->viewer->dv)
        return out;
    long count = 0;
    t_rowref *rows = jdataview_getselectedrows(x->viewer->dv, &count);
    for (long i = 0; rows && i < count; i++)
        if (t_xpcentry *e = resolveconflicts_conflict(x->collective, number_of(rows[i])))
            out.push_back(e);
    if (rows)
        sysmem_freeptr(rows);
    return out;
}

void refresh(t_resolveconflicts *x)
{
    if (!x->collective || !x->viewer)
        return;
    // The merge is set up before counting, so the row numbers fit the state of the collective that
    // the cells will then ask about.
    xpcoll_initmerge(x->collective, 0);
    set_rows(x->viewer, long(xpcoll_numconflicts(x->collective)));
}

long cmd_refreshconflicts(t_resolveconflicts *x, t_symbol *, long, t_atom *, t_atom *result)
{
    refresh(x);
    if (result)
        atom_setlong(result, 1);
    return 1;
}

long cmd_listconflicts(t_resolveconflicts *x, t_symbol *, long, t_atom *, t_atom *result)
{
    // Runs until a number has no conflict: with three conflicts, n = 4 gives null and ends the
    // loop. Without a collective it does not start.
    for (long n = 1; x->collective; n++) {
        t_xpcentry *e = resolveconflicts_conflict(x->collective, n);
        if (!e)
            break;
        const std::string device = resolveconflicts_versiontext(e->rec->moddate, e->rec->size, e->rec->type);
        const std::string disk = resolveconflicts_versiontext(e->diskmoddate, e->disksize, e->rec->type);
        object_post(&x->ob, "conflict %ld: %s: device (%s), disk (%s)", n, e->rec->name.c_str(),
                    device.c_str(), disk.c_str());
    }
    if (result)
        atom_setlong(result, 1);
    return 1;
}

long cmd_revealinfinder(t_resolveconflicts *x, t_symbol *, long, t_atom *, t_atom *result)
{
    const std::vector<t_xpcentry *> rows = selected(x);
    // Only the first selected conflict is revealed. The command still reports 1 when nothing is
    // selected.
    if (!rows.empty())
        if (auto *ws = static_cast<t_object *>(object_new(sym("nobox"), sym("workspace")))) {
            // The short path id is widened to pointer size because object_method passes its
            // arguments untyped.
            object_method(ws, sym("revealinfinder"), reinterpret_cast<void *>(intptr_t(rows[0]->diskpath)),
                          const_cast<char *>(rows[0]->rec->name.c_str()));
            object_free(ws);
        }
    if (result)
        atom_setlong(result, 1);
    return 1;
}

long en_always(t_resolveconflicts *, t_symbol *)
{
    return 1;
}

// Uses the same list as the command itself, so "revealinfinder" is enabled just when it has an
// entry to reveal.
long en_selection(t_resolveconflicts *x, t_symbol *)
{
    return selected(x).empty() ? 0 : 1;
}

long editor_updatecommand(t_resolveconflicts *x, t_symbol *command, long *handled)
{
    method fn = nullptr;
    // A command without an enabler returns 0 and leaves *handled alone, so the asker can tell "not
    // mine" from "mine but disabled".
    if (object_getenabler(&x->ob, command, &fn) != 0 || !fn)
        return 0;
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, command);
}

// Must run while windowpatcher is still set.
void save_rect(t_resolveconflicts *x)
{
    if (!x->patcher || !x->windowpatcher)
        return;
    t_rect r{};
    // An unreadable or empty rectangle is not saved, so the last good one survives.
    if (object_attr_get_rect(x->windowpatcher, sym("rect"), &r) != 0 || r.width <= 0)
        return;
    t_object *old = nullptr;
    // An existing record is changed in place; a new one is stored only the first time.
    if (object_obex_lookup(x->patcher, sym("resolveconflicts_editor_prefs"), &old) == 0 && old) {
        reinterpret_cast<t_rcpreferences *>(old)->rect = r;
        return;
    }
    auto *p = static_cast<t_rcpreferences *>(object_alloc(s_prefsclass));
    if (!p)
        return;
    p->rect = r;
    object_obex_store(x->patcher, sym("resolveconflicts_editor_prefs"), &p->ob);
}

// Frees the window when the editor goes first. When the window went first, editor_notify has
// already cleared windowpatcher and nothing is left to do.
void editor_free(t_resolveconflicts *x)
{
    if (x->windowpatcher) {
        t_object *w = x->windowpatcher;
        // Detached before the window is freed, so that its "free" notice does not come back to an
        // editor that is being destroyed.
        object_detach_byptr(&x->ob, w);
        x->windowpatcher = nullptr;
        x->viewer = nullptr;
        if (!x->closing)
            object_free(w);
    }
}

void editor_release(t_resolveconflicts *x, t_symbol *, long, t_atom *)
{
    object_free(x);
}

t_kiv_err editor_notify(t_resolveconflicts *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    // Reacts only to the editor's own window being freed, and only once.
    if (msg != sym("free") || !sender || sender != x->windowpatcher || x->closing)
        return 0;
    // The window went: its rectangle is kept for the next one.
    x->closing = true;
    save_rect(x);
    object_detach_byptr(&x->ob, x->windowpatcher);
    x->windowpatcher = nullptr;
    x->viewer = nullptr;
    // Taken out of the patcher at once, so that a resolveconflicts_show before the deferred
    // release makes a new editor and does not find this one without a window.
    if (x->patcher)
        object_obex_chuck(x->patcher, sym("resolveconflicts_editor"));
    // Freed later and not here, because the notification is still running on this object.
    defer_low(x, fm(editor_release), nullptr, 0, nullptr);
    return 0;
}

// Formats the text first and passes it on through "%s", so a percent sign in a title is not read
// as a format a second time. Text beyond 2047 characters is cut.
t_dictionary *dictionary_of(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
t_dictionary *dictionary_of(const char *fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return dictionary_sprintf("%s", text);
}

// Puts a value in quotes so that spaces or an @ in it stay part of it. Quotes and backslashes get
// a backslash: My "A" becomes "My \"A\"".
std::string quoted(const char *text)
{
    std::string q = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            q += '\\';
        q += *c;
    }
    return q + "\"";
}

void patcher_resolveconflicts(t_object *patcher)
{
    resolveconflicts_show(patcher);
}

} // namespace

// Numbers start at 1 and follow entry order. n is counted down only at conflicts: with conflicts
// at indexes 1 and 3 and n = 2, index 1 leaves 1, index 3 reaches 0 and is returned. Null for a
// null collective, a number below 1 or one past the last.
t_xpcentry *resolveconflicts_conflict(t_xpcoll *coll, long n)
{
    if (!coll || n < 1)
        return nullptr;
    for (long i = 0, count = xpcoll_getnumentries(coll); i < count; i++) {
        t_xpcentry *e = xpcoll_getentry(coll, i);
        if (e && xpcentry_isconflict(e) && --n == 0)
            return e;
    }
    return nullptr;
}

std::string resolveconflicts_versiontext(uint32_t moddate, uint32_t size, t_fourcc type)
{
    t_datetime date{};
    systime_secondstodate(moddate, &date);
    char text[256] = "";
    sysdateformat_formatdatetime(&date, 16, nullptr, text, sizeof text);
    std::string out = text;
    // Entries of this type show the date without a size.
    if (type == KIV_FOURCC('i', 'L', 'a', 'X'))
        return out;
    char amount[64];
    // Whole units, rounded down: 1023 gives bytes, 1024 gives 1 KB, 2560 gives 2 KB, 1048575 gives
    // 1023 KB and 1048576 gives 1 MB. The translated formats must keep their one %ld.
    if (size < 1024)
        std::snprintf(amount, sizeof amount, tr(" - %ld bytes"), long(size));
    else if (size > 1048575)
        std::snprintf(amount, sizeof amount, tr(" - %ld MB"), long(size / 1048576));
    else
        std::snprintf(amount, sizeof amount, tr(" - %ld KB"), long(size / 1024));
    return out + amount;
}

// Any action other than the two versions counts as undecided and gets the "Choose..." text with
// red set. The texts are empty until resolveconflicts_initclass has run.
std::string resolveconflicts_actiontext(long action, bool *red)
{
    if (red)
        *red = action != XPCENTRY_MERGE_USECOLLECTIVE && action != XPCENTRY_MERGE_USEDISK;
    if (action == XPCENTRY_MERGE_USECOLLECTIVE)
        return s_usedevice;
    if (action == XPCENTRY_MERGE_USEDISK)
        return s_usedisk;
    return s_choose;
}

// Needs a valid entry. The order of the items, the index in *value and the actions table in
// resolveconflicts_choose must agree: "use disk" is item 2 in all three.
std::vector<std::string> resolveconflicts_actionmenu(t_xpcentry *e, long *value)
{
    const long action = xpcentry_mergeaction(e);
    if (value)
        *value = action == XPCENTRY_MERGE_USECOLLECTIVE ? 1 : action == XPCENTRY_MERGE_USEDISK ? 2 : 0;
    char device[256], disk[256], text[300];
    // A device date of 200 against a disk date of 100 gives "Newer" here and "Older" for the disk.
    std::snprintf(device, sizeof device, tr("Use (%s) Device Version"),
                  tr(e->rec->moddate > e->diskmoddate ? "Newer" : "Older"));
    std::snprintf(disk, sizeof disk, tr("Use (%s) Disk Version"),
                  tr(e->diskmoddate > e->rec->moddate ? "Newer" : "Older"));
    std::vector<std::string> items{tr("No Action")};
    // The arrows point at the chosen version's column: Device Version stands left of Action, Disk
    // Version right of it.
    std::snprintf(text, sizeof text, "\xe2\x86\x90 %s", device);
    items.emplace_back(text);
    std::snprintf(text, sizeof text, "%s \xe2\x86\x92", disk);
    items.emplace_back(text);
    return items;
}

void resolveconflicts_choose(t_xpcentry *e, long item)
{
    const long actions[] = {XPCENTRY_MERGE_UNRESOLVED, XPCENTRY_MERGE_USECOLLECTIVE, XPCENTRY_MERGE_USEDISK};
    // A null entry or an index outside 0 to 2 changes nothing, so a row whose conflict has
    // vanished can be passed in.
    if (e && item >= 0 && item < 3)
        xpcentry_setmergeaction(e, actions[item]);
}

// Null unless the patcher has an editor whose table has a component, which takes a view; with
// several views it is the first one's table.
juce::TableListBox *resolveconflicts_table(t_object *patcher)
{
    t_object *o = nullptr;
    if (!patcher || object_obex_lookup(patcher, sym("resolveconflicts_editor"), &o) != 0 || !o)
        return nullptr;
    auto *x = reinterpret_cast<t_resolveconflicts *>(o);
    t_jdataview *dv = x->viewer ? jdataview_cast(x->viewer->dv) : nullptr;
    return dv && !dv->components->empty() ? &dv->components->front()->getTable() : nullptr;
}

t_object *resolveconflicts_show(t_object *patcher)
{
    resolveconflicts_initclass();
    if (!patcher)
        return nullptr;
    t_object *existing = nullptr;
    // One editor per patcher: a second call brings up the window already there and does not
    // refresh its rows.
    if (object_obex_lookup(patcher, sym("resolveconflicts_editor"), &existing) == 0 && existing) {
        auto *x = reinterpret_cast<t_resolveconflicts *>(existing);
        if (x->windowpatcher)
            object_method(x->windowpatcher, sym("vis"));
        return x->windowpatcher;
    }
    auto *x = static_cast<t_resolveconflicts *>(object_alloc(s_editorclass));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    // May be null; the window then opens with no rows, because refresh returns early.
    x->collective = reinterpret_cast<t_xpcoll *>(object_attr_getobj(patcher, sym("collective")));
    x->windowpatcher = nullptr;
    x->viewer = nullptr;
    x->closing = false;
    // The default place, replaced by the rectangle save_rect kept from an earlier window.
    t_rect r{200, 100, 660, 380};
    t_object *prefs = nullptr;
    if (object_obex_lookup(patcher, sym("resolveconflicts_editor_prefs"), &prefs) == 0 && prefs)
        r = reinterpret_cast<t_rcpreferences *>(prefs)->rect;
    t_symbol *name = object_attr_getsym(patcher, sym("name"));
    char title[512];
    std::snprintf(title, sizeof title, tr("%s Conflicts"), name ? name->name : "");
    t_dictionary *d = dictionary_of("@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f "
                                    "@presentation 0 @noedit 1 @toolbarid resolveconflictswindow",
                                    r.x, r.y, r.width, r.height, quoted(title).c_str(), 1.0, 1.0, 1.0, 1.0);
    x->windowpatcher = jpatcher_newwindowpatcher(d, 1, nullptr);
    if (!x->windowpatcher) {
        object_free(x);
        return nullptr;
    }
    const char *font = systemfontname();
    // The box fills the whole window, starting at 0, 0 with the window's width and height.
    d = dictionary_of("@kivclass rcviewer @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize 14. "
                      "@rowheight 22.",
                      0.0, 0.0, r.width, r.height, quoted(font && font[0] ? font : "Arial").c_str());
    t_object *box = d ? newobject_fromdictionary(x->windowpatcher, d) : nullptr;
    if (d)
        object_free(d);
    // The window is freed here and its pointer cleared before the editor is freed; otherwise
    // editor_free would free it a second time.
    if (!box) {
        object_error(patcher, "could not make rcviewer");
        object_free(x->windowpatcher);
        x->windowpatcher = nullptr;
        object_free(x);
        return nullptr;
    }
    x->viewer = reinterpret_cast<t_rcviewer *>(box);
    // Set before refresh adds rows, since each cell reaches the collective through the owner.
    x->viewer->owner = &x->ob;
    // Brings the window's "free" notice to editor_notify, which is how the editor learns that the
    // window was closed.
    object_attach_byptr_register(&x->ob, x->windowpatcher, sym("nobox"));
    object_obex_store(patcher, sym("resolveconflicts_editor"), &x->ob);
    object_method(x->windowpatcher, sym("vis"));
    // The view is looked up after "vis"; if there is none, the step is skipped.
    if (t_object *view = object_attr_getobj(x->windowpatcher, sym("firstview")))
        object_attr_setobj(view, sym("owner"), &x->ob);
    refresh(x);
    return x->windowpatcher;
}

void resolveconflicts_initclass(void)
{
    // Runs on every resolveconflicts_show; the editor class doubles as the mark that everything
    // below is done.
    if (s_editorclass)
        return;
    char text[256];
    std::snprintf(text, sizeof text, "\xe2\x86\x90 %s", tr("Use Device Version"));
    // Translated once and kept, unlike the menu texts, which are translated each time the menu is
    // built.
    s_usedevice = text;
    std::snprintf(text, sizeof text, "%s \xe2\x86\x92", tr("Use Disk Version"));
    s_usedisk = text;
    s_choose = tr("Choose...");

    t_kivclass *c =
        class_new("resolveconflicts", nullptr, fm(editor_free), long(sizeof(t_resolveconflicts)), nullptr, 0);
    // Each command is registered with its enabler, which editor_updatecommand looks up by the
    // command's name.
    class_addcommand(c, fm(cmd_revealinfinder), fm(en_selection), nullptr, sym("revealinfinder"));
    class_addcommand(c, fm(cmd_listconflicts), fm(en_always), nullptr, sym("listconflicts"));
    class_addcommand(c, fm(cmd_refreshconflicts), fm(en_always), nullptr, sym("refreshconflicts"));
    class_addmethod(c, fm(editor_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, fm(editor_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_editorclass = c;

    // Has no free function because it holds only a rectangle.
    c = class_new("rcpreferences", nullptr, nullptr, long(sizeof(t_rcpreferences)), nullptr, 0);
    class_register(sym("nobox"), c);
    s_prefsclass = c;

    c = class_new("rcviewer", fm(rcviewer_new), fm(rcviewer_free), long(sizeof(t_rcviewer)), nullptr, A_GIMME,
                  0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // From here on the names are the messages the table sends its client; the column-specific ones
    // begin with "action_".
    class_addmethod(c, fm(rcviewer_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_nothing), "containersizechange", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_getcelltext), "getcelltext", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_getcellmenu), "getcellmenu", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_getcellvalue), "getcellvalue", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_getcelltextcolor), "getcelltextcolor", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_getcelltextstyle), "getcelltextstyle", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_action_setvalue), "action_setvalue", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_action_rowcomponent), "action_rowcomponent", A_CANT, 0);
    class_addmethod(c, fm(rcviewer_doubleclick), "doubleclick", A_CANT, 0);
    class_addattr(c, attr_offset_array_new("brgba", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_rcviewer, brgba))));
    class_addattr(c, attr_offset_array_new("frgba", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_rcviewer, frgba))));
    class_addattr(c, attr_offset_array_new("frgba2", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_rcviewer, frgba2))));
    class_addattr(c, attr_offset_new("rowheight", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_rcviewer, rowheight))));
    class_addattr(
        c, attr_offset_new("dv", sym("object"), 514, nullptr, nullptr, long(offsetof(t_rcviewer, dv))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    // rcviewer_new returns null until this is set.
    s_viewerclass = c;

    // The patcher's message opens the window from here on.
    if (t_kivclass *jp = class_findbyname(sym("nobox"), sym("jpatcher")))
        class_replacemethod(jp, fm(patcher_resolveconflicts), "resolveconflicts", 0);
}
