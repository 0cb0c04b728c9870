#include "kernel/prefs/prefs_seams.h"

#include <atomic>

namespace
{

template <class T> struct Seam {
    std::atomic<const T *> table{nullptr};
    const T *get() const { return table.load(std::memory_order_acquire); }
    void set(const T *t) { table.store(t, std::memory_order_release); }
};

Seam<t_prefseam_app> s_app;
Seam<t_prefseam_patcher> s_patcher;
Seam<t_prefseam_fill> s_fill;

} // namespace

// ---------------------------------------------------------------- application shell
void prefseam_set_app(const t_prefseam_app *s)
{
    s_app.set(s);
}

void prefseam_app_overdrive_menu(long on)
{
    if (const t_prefseam_app *t = s_app.get(); t && t->overdrive_menu)
        t->overdrive_menu(on);
}

void prefseam_app_refresh_scrollbars(void)
{
    if (const t_prefseam_app *t = s_app.get(); t && t->refresh_scrollbars)
        t->refresh_scrollbars();
}

long prefseam_app_alert(const char *title, const char *text, const char *button1, const char *button2)
{
    const t_prefseam_app *t = s_app.get();
    return (t && t->alert) ? t->alert(title, text, button1, button2) : 2;
}

void prefseam_app_relaunch(void)
{
    if (const t_prefseam_app *t = s_app.get(); t && t->relaunch)
        t->relaunch();
}

// ---------------------------------------------------------------- patcher model
void prefseam_set_patcher(const t_prefseam_patcher *s)
{
    s_patcher.set(s);
}

void prefseam_patcher_crashrecovery_log(long on)
{
    if (const t_prefseam_patcher *t = s_patcher.get(); t && t->crashrecovery_log)
        t->crashrecovery_log(on);
}

t_object *prefseam_patcher_box_patcher(t_object *box)
{
    const t_prefseam_patcher *t = s_patcher.get();
    return (t && t->box_patcher) ? t->box_patcher(box) : nullptr;
}

void prefseam_patcher_box_prepare_font(t_object *box)
{
    if (const t_prefseam_patcher *t = s_patcher.get(); t && t->box_prepare_font)
        t->box_prepare_font(box);
}

void prefseam_patcher_box_update_size(t_object *box)
{
    if (const t_prefseam_patcher *t = s_patcher.get(); t && t->box_update_size)
        t->box_update_size(box);
}

void prefseam_patcher_redraw_all(t_object *patcher)
{
    if (const t_prefseam_patcher *t = s_patcher.get(); t && t->patcher_redraw_all)
        t->patcher_redraw_all(patcher);
}

long prefseam_patcher_template_names(long *count, t_symbol ***names)
{
    const t_prefseam_patcher *t = s_patcher.get();
    if (t && t->template_names)
        return t->template_names(count, names);
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    return 0;
}

t_object *prefseam_patcher_style_override(t_object *patcher)
{
    const t_prefseam_patcher *t = s_patcher.get();
    return (t && t->style_override) ? t->style_override(patcher) : nullptr;
}

long prefseam_patcher_boxes(t_object *patcher, long *count, t_object ***boxes)
{
    const t_prefseam_patcher *t = s_patcher.get();
    if (t && t->boxes)
        return t->boxes(patcher, count, boxes);
    *count = 0;
    *boxes = nullptr;
    return 0;
}

long prefseam_patcher_dictionary_modernui(void)
{
    const t_prefseam_patcher *t = s_patcher.get();
    return (t && t->dictionary_modernui) ? t->dictionary_modernui() : 1;
}

// ---------------------------------------------------------------- fill attributes
void prefseam_set_fill(const t_prefseam_fill *s)
{
    s_fill.set(s);
}

const t_prefseam_fill *prefseam_fill(void)
{
    return s_fill.get();
}
