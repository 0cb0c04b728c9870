// The drawing layer's part in the patcher model's start-up: where this file
// is linked (kivapp and every program that takes the layer whole), the
// model brings the layer up in its places of the order, and the layer fills
// the model's seams whose other side it holds, so that the model draws cords
// and converts fonts alike in every program that starts it. The rest of the
// layer takes the kernel's headers only and links without the model.
#include "graphics/model_startup.h"
#include "graphics/jglbox.h"
#include "graphics/jpatchline_draw.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatcher_api.h"
#include "kiv_mgraphics.h"
#include "kiv_qd.h"
#include "model/patcher/patcher_seams.h"

namespace
{
// Older documents give their default font size in the units of the font's
// character height; the model converts it by this ratio.
double font_heightratio(t_symbol *fontname, double size)
{
    t_jfont *font = jfont_create(fontname && fontname->name ? fontname->name : "",
                                 JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    if (!font)
        return 1.333333333333;
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    return ratio;
}
const t_patcher_font_services k_fonts = {font_heightratio};

void init_for_model()
{
    jgraphics_init();
    patcher_font_services_set(&k_fonts);
    jpatchline_draw_install();
}

// Filled when the file is loaded, for programs that take the layer whole.
struct t_model_slots {
    t_model_slots() { jgraphics_model_startup(); }
} s_model_slots;
} // namespace

void jgraphics_model_startup(void)
{
    jpatcher_api_setinitfn("mgraphics_initclass", mgraphics_initclass);
    jpatcher_api_setinitfn("jgraphics_init", init_for_model);
    jpatcher_api_setinitfn("boxlayer_initclass", boxlayer_initclass);
    jpatcher_api_setinitfn("qd_initclass", qd_initclass);
    jpatcher_api_setinitfn("jglbox_initclass", jglbox_initclass);
}
