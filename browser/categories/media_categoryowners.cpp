// The image and video categories: image files and movie files, with a tab
// per collection that holds a file of the kind and a switch that includes
// or leaves out the application's built-in content. The two owners are
// twins; what differs is in their description table.

#include "browser/categories/owners.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_linklist.h"
#include "kiv_preferences.h"
#include "kiv_smallstores.h"

#include "kernel/object/attributes_internal.h"
#include "kernel/seams/graphics_services.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Implements the image and video owners with one set of functions driven by a t_mediakind record.
// A base scan runs in two passes, without and with built-in content, and fills one collection list
// per pass; the includefactory flag later selects the list that supplies the tabs. media_query
// builds the row statement from the search text and the same flag, and media_filter drops or
// shapes each row. When the switch changes, media_notify updates the flag and asks the browser to
// refresh its tabs and then its rows. Video previews are handed to a separate preview object.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Process-wide choices that the registered preferences point at. A new owner starts from the
// value, and media_notify writes a changed switch back to it.
char s_image_factory = 1, s_video_factory = 1;

struct t_mediakind {
    const char *classname, *category, *label, *description, *omnistring, *kind, *resultskey, *rowkind;
    const char *viewfirst, *viewsecond;
    char multiselect;
    char *factory; // the process-wide option
    // Both are printf formats: baseformat takes the built-in content condition, queryformat the
    // search condition and then the built-in content condition.
    const char *baseformat, *queryformat;
    bool video;
};

// Vector images are selected too, but media_filter reports their rows with the single kind
// imagefile.
const t_mediakind k_image = {
    "image_categoryowner",
    "browser_images",
    "Images",
    "image files",
    "kind:image factory:true",
    "imagefile",
    "image_categoryowner_resultsclass",
    "imagefile",
    "View by Image",
    "View by Name",
    0,
    &s_image_factory,
    "SELECT DISTINCT _filename FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') AND _kind IN "
    "('imagefile', 'vectorimagefile') AND _kind NOT IN ('folder', 'application') %s)",
    "SELECT DISTINCT _filename, _path FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') AND "
    "_kind NOT "
    "IN ('folder', 'application')) AND (_kind IN ('imagefile', 'vectorimagefile')) %s %s ORDER BY _filename",
    false,
};

// Literal percent signs are written twice because these texts go through snprintf: '%%lesson%%'
// reaches the database as '%lesson%'.
const t_mediakind k_video = {
    "video_categoryowner",
    "browser_video",
    "Videos",
    "videos",
    "kind:video factory:true",
    "videofile",
    "video_categoryowner_resultsclass",
    "moviefile",
    "View by Preview",
    "View by Name",
    1,
    &s_video_factory,
    "SELECT DISTINCT _filename FROM _things WHERE _kind IS 'moviefile' AND _path NOT LIKE '%%lesson%%' AND "
    "_status "
    "= '' %s",
    "SELECT DISTINCT _filename, _path FROM _things WHERE _kind IS 'moviefile' %s %s AND _path NOT LIKE "
    "'%%lesson%%' AND _status = '' ORDER BY _filename",
    true,
};

struct t_mediaowner {
    t_ownerhead head;
    const t_mediakind *what;
    // The owner's own copy of the option, which decides both the tab list and the row statement.
    char includefactory;
    t_collectiontabs *tabs; // list 0: without the built-in content, 1: with it
    // Null until media_option_layout has run; media_notify sends its refresh messages here.
    t_object *browser;
    t_ownerswitch *factoryswitch;
    t_videopreview *preview; // videos only
};

t_kivclass *s_image = nullptr, *s_video = nullptr;
// Shared by both owners and by base and row statements alike, so a returned statement must be used
// before the next one is built.
char s_sql[CATEGORYOWNER_CONDITION_BUFFER];
std::string s_display;

t_object *media_new(const t_mediakind &k, t_kivclass *c)
{
    auto *x = static_cast<t_mediaowner *>(object_alloc(c));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, k.label, k.description, k.omnistring, k.kind, 20, 60, k.multiselect);
    // Restores the view that media_close saved under the same key.
    x->head.results_classname = categoryowner_rememberedview(k.resultskey);
    // Only the address is kept, so k has to outlive the owner, as the two static records do.
    x->what = &k;
    x->includefactory = *k.factory;
    x->tabs = new t_collectiontabs;
    collectiontabs_init(*x->tabs, 2);
    x->browser = nullptr;
    x->factoryswitch = new t_ownerswitch;
    x->preview = k.video ? videopreview_new(&x->head.ob) : nullptr;
    if (t_object *manager = sym("##collectionmanager##")->thing)
        object_attach_byptr(&x->head.ob, manager);
    return &x->head.ob;
}

void media_free(t_mediaowner *x)
{
    if (t_object *manager = sym("##collectionmanager##")->thing)
        object_detach_byptr(&x->head.ob, manager);
    // The switch is closed while its record still exists, so the delete must come after.
    categoryowner_closeswitch(&x->head.ob, *x->factoryswitch);
    delete x->factoryswitch;
    videopreview_free(x->preview);
    collectiontabs_free(*x->tabs);
    delete x->tabs;
}

void media_basequery(t_mediaowner *x, long pass, char **sql)
{
    *sql = nullptr;
    // Pass 0 leaves out built-in content and pass 1 includes it. Once the tabs are finalized no
    // statement is given, so the lists are not gathered twice.
    if (x->tabs->finalized || pass < 0 || pass > 1)
        return;
    char condition[CATEGORYOWNER_CONDITION_BUFFER];
    categoryowner_setfactorycontentcondition(condition, pass == 1);
    const int n = std::snprintf(s_sql, sizeof s_sql, x->what->baseformat, condition);
    // snprintf returns the length it wanted to write, so a statement that did not fit is dropped
    // instead of being returned in cut form.
    if (n > 0 && n < int(sizeof s_sql))
        *sql = s_sql;
}

void media_baseresult(t_mediaowner *x, long pass, long, long fields, char **record)
{
    // The pass number is also the list number, so files of pass 0 go to the list used when the
    // switch is off.
    if (fields > 0 && record)
        collectiontabs_gather(*x->tabs, pass, record[0]);
}

void media_finalize(t_mediaowner *x)
{
    collectiontabs_finalize(*x->tabs);
}

t_linklist *tab_list(t_mediaowner *x)
{
    // media_filtertab and media_ouc_dictionary both use this choice, so a tab number is resolved
    // against the list its label came from.
    return x->tabs->lists[x->includefactory ? 1 : 0];
}

void media_filtertab(t_mediaowner *x, t_dictionary **tabs)
{
    *tabs = collectiontabs_tabs(tab_list(x));
}

void media_ouc_dictionary(t_mediaowner *x, long tab, long, t_dictionary **extra)
{
    *extra = collectiontabs_extra(tab_list(x), tab);
}

void media_query(t_mediaowner *x, t_symbol *text, t_dictionary *, char **sql)
{
    char search[CATEGORYOWNER_CONDITION_BUFFER], factory[CATEGORYOWNER_CONDITION_BUFFER];
    categoryowner_setfiltercondition(search, "_filename", text, 0);
    // Both conditions are passed to snprintf as arguments, so percent signs inside them are not
    // read as formats. Either may be empty.
    categoryowner_setfactorycontentcondition(factory, x->includefactory);
    const int n = std::snprintf(s_sql, sizeof s_sql, x->what->queryformat, search, factory);
    *sql = n > 0 && n < int(sizeof s_sql) ? s_sql : nullptr;
}

void media_filter(t_mediaowner *x, long, long fields, char **record, t_dictionary *extra, char **displayname,
                  char *skip, t_dictionary **metadata, t_symbol **kind)
{
    *skip = 1;
    // skip starts as 1 and is cleared only after the tests, so each early return leaves the row
    // out with the other outputs untouched.
    if (fields < 2 || !record || !record[0] || !record[1])
        return;
    const char *file = record[0], *folder = record[1];
    if (x->what->video) {
        char full[MAX_PATH_CHARS * 2], name[MAX_PATH_CHARS];
        int16_t id = 0;
        // Folder ./clips and file a.mov give ./clips/a.mov. The id and name it yields are not used
        // further; what counts is whether the path resolves.
        std::snprintf(full, sizeof full, "%s/%s", folder, file);
        if (path_frompathname(full, &id, name) != 0 || categoryowner_outsidetab(extra, file))
            return;
    } else {
        if (categoryowner_outsidetab(extra, file))
            return;
        // The drawing layer tells readable images; without it every image is taken.
        if (!graphics_image_file_supported(file))
            return;
    }
    *skip = 0;
    // The static string keeps the name alive after the return, until the next accepted row
    // replaces it.
    s_display = categoryowner_displayname(file);
    *displayname = const_cast<char *>(s_display.c_str());
    *kind = sym(x->what->rowkind);
    *metadata = dictionary_new();
    dictionary_appendstring(*metadata, sym("path"), folder);
}

void media_makedetails(t_mediaowner *, t_dictionary *result, char **text, char *mustfree)
{
    *mustfree = 0;
    *text = categoryowner_pathdetails(result);
}

void media_createpreviewcomponent(t_mediaowner *, t_object *, void **component)
{
    *component = nullptr;
}

void media_viewcontrol(t_mediaowner *x, t_symbol **first, t_symbol **second)
{
    *first = sym(x->what->viewfirst);
    *second = sym(x->what->viewsecond);
}

void media_option_layout(t_mediaowner *x, t_object *browser, t_object *panel, t_object *, t_rect *r)
{
    // Stored even when there is no rectangle to lay out, since media_notify depends on it.
    x->browser = browser;
    if (r)
        categoryowner_layoutswitch(&x->head.ob, *x->factoryswitch, panel, r->x + 3, r->y + 4, r->x + 22, 20,
                                   "Include Built-in Content", x->includefactory);
}

void media_notify(t_mediaowner *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // The first handler that claims the message ends the chain: collection changes, then the video
    // preview, then the switch.
    if (collectiontabs_notify(&x->head.ob, *x->tabs, msg, sender, data))
        return;
    if (x->preview && videopreview_notify(x->preview, msg, sender, data))
        return;
    if (msg != sym("modified"))
        return;
    const long value = categoryowner_switchvalue(*x->factoryswitch, sender);
    // A negative value carries no switch state, so both options stay as they are.
    if (value < 0)
        return;
    // The owner's copy takes effect at the next query; the process-wide one, written next, lets an
    // owner created later start with the same choice.
    x->includefactory = char(value);
    *x->what->factory = char(value);
    if (x->browser) {
        // The tabs come first because the flag now selects another list, and the query should
        // follow the tabs made from it.
        object_method(x->browser, sym("updatefiltertabs"));
        object_method(x->browser, sym("sendquery"));
    }
}

void media_close(t_mediaowner *x)
{
    if (x->preview)
        videopreview_close(x->preview);
    collectiontabs_close(*x->tabs);
    categoryowner_rememberview(x->what->resultskey, x->head.results_classname);
    // media_free makes this call too, so it can run twice on the same record.
    categoryowner_closeswitch(&x->head.ob, *x->factoryswitch);
}

// This handler and the three below use x->preview directly: they are added to the video class
// alone, and media_new asks for a preview for that kind only.
void video_results_customize(t_mediaowner *x, t_object *grid)
{
    videopreview_customize(x->preview, grid);
}

void video_supplyimage(t_mediaowner *x, long index, const char *file, long path, t_jsurface **out)
{
    if (out)
        *out = videopreview_supplyimage(x->preview, index, file, short(path));
}

void video_playpreview(t_mediaowner *x, t_object *grid, long index, const char *file, long, long play)
{
    videopreview_play(x->preview, grid, index, file, play);
}

void video_imagedimensions(t_mediaowner *x, long, long)
{
    videopreview_dimensions(x->preview);
}

// Changes only the pointer's type; each table entry must be called with the arguments its function
// declares.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *media_class(const t_mediakind &k)
{
    return categoryowner_class_new(k.classname, sizeof(t_mediaowner), M(media_free),
                                   {
                                       {M(media_basequery), "basequery"},
                                       {M(media_baseresult), "baseresult"},
                                       {M(media_finalize), "finalize"},
                                       {M(media_filtertab), "filtertab"},
                                       {M(media_ouc_dictionary), "ouc_dictionary"},
                                       {M(media_query), "query"},
                                       {M(media_filter), "filter"},
                                       {M(media_makedetails), "makedetails"},
                                       {M(media_createpreviewcomponent), "createpreviewcomponent"},
                                       {M(media_viewcontrol), "viewcontrol"},
                                       {M(media_option_layout), "option_layout"},
                                       {M(media_notify), "notify"},
                                       {M(media_close), "close"},
                                   });
}

} // namespace

void media_categoryowners_initclass(void)
{
    // s_video is made in the same step, so testing s_image covers both classes and the
    // preferences.
    if (!s_image) {
        s_image = media_class(k_image);
        s_video = media_class(k_video);
        for (auto [fn, name] : {std::pair{M(video_results_customize), "results_customize"},
                                std::pair{M(video_supplyimage), "supplyimage"},
                                std::pair{M(video_playpreview), "playpreview"},
                                std::pair{M(video_imagedimensions), "imagedimensions"}})
            class_addmethod(s_video, fn, name, A_CANT, 0);
        preferences_defineoption("imagesbrowser_factorycontent", "Images Browser Built-in Content",
                                 "interface", &s_image_factory, nullptr, 0);
        preferences_defineoption("videobrowser_factorycontent", "Video Browser Built-in Content", "interface",
                                 &s_video_factory, nullptr, 0);
    }
    // In the order of the browser's categories: videos before images.
    categoryowner_register(sym(k_video.category),
                           [](t_symbol *, t_symbol *) { return media_new(k_video, s_video); });
    // The lambdas capture nothing and so convert to plain creator functions. They read the class
    // pointer when an owner is made, not at registration.
    categoryowner_register(sym(k_image.category),
                           [](t_symbol *, t_symbol *) { return media_new(k_image, s_image); });
}
