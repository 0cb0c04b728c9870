/*
 * Gives the kernel access to patchers and boxes through two separate tables, one for the patcher
 * model and one for styling and drawing. They are installed independently, so one may be present
 * without the other, and each call tests its table and entry at the time of the call. Most
 * fallbacks are 0, null or no action, but fonts come from the preferences, the modern interface
 * counts as on, and patcher files can still be recognised by their content.
 */
#include "kernel/seams/patcher_services.h"

#include "kernel/seams/seam_table.h"
#include "kiv_path.h"
#include "kiv_preferences.h"
#include "kiv_sysfile.h"

#include <cstring>

namespace
{
// Published once by the patcher model, read from the loading thread.
t_seam_table<t_patcher_services> s_table;

const t_patcher_services *table()
{
    return s_table.get();
}
} // namespace

void patcher_services_set(const t_patcher_services *s)
{
    s_table.set(s);
}

long patcherseam_isnewex(t_object *x)
{
    const t_patcher_services *t = table();
    return (t && t->isnewex) ? t->isnewex(x) : 0;
}

long patcherseam_ispatcher(t_object *x)
{
    const t_patcher_services *t = table();
    return (t && t->ispatcher) ? t->ispatcher(x) : 0;
}

t_object *patcherseam_box_get_textfield(t_object *box)
{
    const t_patcher_services *t = table();
    return (t && t->box_get_textfield) ? t->box_get_textfield(box) : nullptr;
}

// Asks the patcher model first and uses its answer as it is. The check of the content below runs
// only when that entry is absent.
long patcherseam_dictionaryfile_isjpatcher(const char *name, short path)
{
    const t_patcher_services *t = table();
    if (t && t->dictionaryfile_isjpatcher)
        return t->dictionaryfile_isjpatcher(name, path);
    // Telling a patcher document by its first bytes needs no patcher model.
    t_filehandle fh = nullptr;
    // A null name or a file that cannot be opened counts as not a patcher, not as an error.
    if (!name || path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0)
        return 0;
    // One byte larger than the read, to leave room for the ending zero. It starts zeroed, so a
    // read that delivers nothing leaves an empty string.
    char head[257] = {0};
    t_atom_long count = 256;
    sysfile_read(fh, &count, head);
    sysfile_close(fh);
    // Ends the string after the bytes read: a count of 100 puts the zero at head[100]. A count
    // outside 1 to 256 puts it at head[0], and the answer is then 0.
    head[count > 0 && count <= 256 ? count : 0] = 0;
    // The quotes are part of the search, so "patchers" does not match. The word must lie wholly
    // within the first 256 bytes, and a zero byte before it ends the search.
    return std::strstr(head, "\"patcher\"") ? 1 : 0;
}

t_object *patcherseam_load_namespace(const char *name, short path, long argc, t_atom *argv, t_object *box)
{
    const t_patcher_services *t = table();
    return (t && t->load_namespace) ? t->load_namespace(name, path, argc, argv, box) : nullptr;
}

t_object *patcherseam_load_device(const char *name, short path, long argc, t_atom *argv)
{
    const t_patcher_services *t = table();
    return (t && t->load_device) ? t->load_device(name, path, argc, argv) : nullptr;
}

// ---------------------------------------------------------------- boxes and patchers as styled and drawn

namespace
{
// A second table with its own setter; installing it leaves s_table as it was.
t_seam_table<t_patcher_drawing_services> s_drawing;

const t_patcher_drawing_services *drawing()
{
    return s_drawing.get();
}
} // namespace

void patcher_drawing_services_set(const t_patcher_drawing_services *s)
{
    s_drawing.set(s);
}

t_object *patcherseam_box_get_patcher(t_object *box)
{
    const t_patcher_drawing_services *t = drawing();
    return (t && t->box_get_patcher) ? t->box_get_patcher(box) : nullptr;
}

t_symbol *patcherseam_box_get_fontname(t_object *box)
{
    const t_patcher_drawing_services *t = drawing();
    // The preference is looked up on each fallback call, so a changed default font shows at the
    // next call.
    return (t && t->box_get_fontname) ? t->box_get_fontname(box) : preferences_getdefaultfontname();
}

double patcherseam_box_get_fontsize(t_object *box)
{
    const t_patcher_drawing_services *t = drawing();
    return (t && t->box_get_fontsize) ? t->box_get_fontsize(box) : preferences_getdefaultfontsize();
}

long patcherseam_box_get_font_weight(t_object *box)
{
    const t_patcher_drawing_services *t = drawing();
    return (t && t->box_get_font_weight) ? t->box_get_font_weight(box) : 0;
}

long patcherseam_box_get_font_slant(t_object *box)
{
    const t_patcher_drawing_services *t = drawing();
    return (t && t->box_get_font_slant) ? t->box_get_font_slant(box) : 0;
}

void patcherseam_box_redraw(t_object *box)
{
    // The table pointer lives only inside the if, and the entry is tested after the pointer, so an
    // absent table is never read.
    if (const t_patcher_drawing_services *t = drawing(); t && t->box_redraw)
        t->box_redraw(box);
}

// Takes a box before its font changes, with patcherseam_box_fontchange_finish as the counterpart
// afterwards. Both go to the drawing table and do nothing where their entry is absent.
void patcherseam_box_fontchange_prepare(t_object *box)
{
    if (const t_patcher_drawing_services *t = drawing(); t && t->box_fontchange_prepare)
        t->box_fontchange_prepare(box);
}

void patcherseam_box_fontchange_finish(t_object *box)
{
    if (const t_patcher_drawing_services *t = drawing(); t && t->box_fontchange_finish)
        t->box_fontchange_finish(box);
}

void patcherseam_patcher_redraw_all(t_object *patcher)
{
    if (const t_patcher_drawing_services *t = drawing(); t && t->patcher_redraw_all)
        t->patcher_redraw_all(patcher);
}

// count and boxes must not be null, since the fallback writes through both. It leaves 0 and no
// array, so a loop over the boxes makes no pass.
long patcherseam_patcher_getboxes(t_object *patcher, long *count, t_object ***boxes)
{
    const t_patcher_drawing_services *t = drawing();
    if (t && t->patcher_getboxes)
        return t->patcher_getboxes(patcher, count, boxes);
    *count = 0;
    *boxes = nullptr;
    return 0;
}

t_object *patcherseam_patcher_style_override(t_object *patcher)
{
    const t_patcher_drawing_services *t = drawing();
    return (t && t->patcher_style_override) ? t->patcher_style_override(patcher) : nullptr;
}

long patcherseam_dictionary_modernui(void)
{
    const t_patcher_drawing_services *t = drawing();
    // Falls back to 1, unlike the other number calls here that fall back to 0.
    return (t && t->dictionary_modernui) ? t->dictionary_modernui() : 1;
}

void patcherseam_crashrecovery_log(long on)
{
    if (const t_patcher_drawing_services *t = drawing(); t && t->crashrecovery_log)
        t->crashrecovery_log(on);
}

// Needs two valid pointers like patcherseam_patcher_getboxes. The fallback returns 0 with an empty
// list, so a caller must look at the count to see that there are no names.
long patcherseam_template_names(long *count, t_symbol ***names)
{
    const t_patcher_drawing_services *t = drawing();
    if (t && t->template_names)
        return t->template_names(count, names);
    *count = 0;
    *names = nullptr;
    return 0;
}
