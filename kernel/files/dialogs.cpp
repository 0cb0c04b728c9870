// The kernel's side of the file dialogs: one-shot settings, folders
// remembered per dialog key and kept in "kivdialogpaths.txt", suppression
// for automated testing, and the queries about host-application device
// loads.

#include "kernel/data/dict_seams.h"
#include "kernel/seams/windows_services.h"
#include "kiv_atoms.h"
#include "kiv_dialog.h"
#include "kiv_dictionary.h"
#include "kiv_eventcontext.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_prefs.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Small setters write one static t_state; open_dialog, saveasdialog_extended and getfolder then
// read it, hand the work to the windows_ services and store the folder that came back under a
// four-character key. The key, the starting folders and the preselected type are used up by the
// dialog that reads them, while prompts, messages and switches stay until they are set again.
// Entries leave as text through fileutils_saveprefs, and fileutils_setdialogpath turns such text
// back into an entry. The state has no lock of its own.
const char k_file[] = "kivdialogpaths.txt";
const t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
const t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

struct t_dialogpath {
    t_fourcc key;
    short path;
    char cancelled;
};

struct t_state {
    std::vector<t_dialogpath> paths; // in order of first use
    // Zero means that no key is set: the open and save dialogs then store no folder.
    t_fourcc key = 0;
    short open_start = 0;
    short save_start = 0;
    t_fourcc selected = 0;
    std::string open_prompt, open_message, save_prompt, save_message;
    bool autoextension = true;
    bool follow_filepath = false;
    bool suppress = false;
};

t_state &state()
{
    static t_state s_state;
    return s_state;
}

// The pointer goes into the vector, so it holds only until the next push_back in
// fileutils_savedialogpath.
t_dialogpath *entry_of(t_fourcc key)
{
    for (t_dialogpath &e : state().paths)
        if (e.key == key)
            return &e;
    return nullptr;
}

// The key's four characters up to the first blank (a leading blank gives
// the empty symbol).
t_symbol *key_symbol(t_fourcc key)
{
    // key_code is the inverse for keys whose blanks are all at the end: 'a', 'b', blank, blank
    // gives "ab", which is padded back to the same code.
    char text[5];
    for (int i = 0; i < 4; i++)
        text[i] = static_cast<char>((key >> (24 - 8 * i)) & 0xff);
    text[4] = 0;
    for (int i = 0; i < 4; i++)
        if (text[i] == ' ' || text[i] == 0) {
            text[i] = 0;
            break;
        }
    return gensym(text);
}

// At most the first four characters, padded with blanks.
t_fourcc key_code(const char *text)
{
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text && text[i]; i++)
        c[i] = static_cast<unsigned char>(text[i]);
    return KIV_FOURCC(c[0], c[1], c[2], c[3]);
}

// Scheduler cancel requests are ignored while a panel is up.
struct IgnoreCancel {
    // The previous value is restored rather than 0, so a guard inside another one does not switch
    // cancelling back on too early.
    long previous = sched_ignorecancel(1);
    ~IgnoreCancel() { sched_ignorecancel(previous); }
};

// Consumes and returns the key of this dialog.
t_fourcc take_key()
{
    const t_fourcc key = state().key;
    state().key = 0;
    return key;
}

// The dictionary of the innermost device load of this thread, or null.
t_dictionary *okvd_info()
{
    // The walk starts at the current context and goes outward, so a load nested in another is
    // found first and contexts of other kinds are passed over.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING && c->variant == EVENTCONTEXT_VARIANT_OKVD)
            return reinterpret_cast<t_dictionary *>(c->object);
    return nullptr;
}

} // namespace

extern "C" {

namespace
{
short dict_saveas(const char *prompt, char *name, short *path, t_fourcc *type, t_fourcc *types, short count)
{
    // saveasdialog_extended has no prompt parameter, so the prompt travels through the shared
    // state and must be set before the call.
    saveas_promptset(prompt);
    return saveasdialog_extended(name, path, type, types, count);
}
// A dictionary or XML tree read or written without a file name asks here.
const t_dictseam_dialogs k_dict_dialogs = {open_dialog, dict_saveas};
} // namespace

void fileutils_init(void)
{
    dictseam_set_dialogs(&k_dict_dialogs);
    // Outside code calls what it finds here with dialog_setkey's own signature.
    gensym("dialog_setkey")->thing = reinterpret_cast<t_object *>(reinterpret_cast<void *>(dialog_setkey));
    // Emptied before the preferences are read; the other way round, folders taken from the file
    // would be dropped.
    state().paths.clear();
    textpreferences_read(k_file, 0, 0);
}

void fileutils_saveprefs(void)
{
    int16_t folder = 0;
    if (preferences_path(nullptr, 1, &folder) != 0)
        return;
    struct _binbuf *b = textpreferences_open();
    if (!b)
        return;
    // An entry is left out when its last dialog was cancelled, when it has no folder, or when the
    // folder no longer has a path name. Each line written has the arguments that
    // fileutils_setdialogpath takes: the key, then the path.
    for (const t_dialogpath &e : state().paths) {
        char name[MAX_PATH_CHARS];
        if (e.cancelled || !e.path || path_topathname(e.path, "", name) != 0)
            continue;
        textpreferences_add(b, "sss", gensym("setdialogpath"), key_symbol(e.key), gensym(name));
    }
    textpreferences_close(b, k_file, folder);
}

void dialog_setkey(t_fourcc key)
{
    state().key = key;
}

void fileutils_setdialogpath(t_symbol *key, t_symbol *path)
{
    if (!key || !path)
        return;
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    // A folder that no longer exists is forgotten.
    if (path_frompathname(path->name, &id, name) != 0 || !id)
        return;
    fileutils_savedialogpath(key_code(key->name), id, 0);
}

void fileutils_savedialogpath(t_fourcc key, short path, char cancelled)
{
    // A known key is updated in place, which keeps one entry per key and the order of first use.
    if (t_dialogpath *e = entry_of(key)) {
        e->path = path;
        e->cancelled = cancelled;
        return;
    }
    state().paths.push_back({key, path, cancelled});
}

short fileutils_getdialogpath(t_fourcc key, short *path)
{
    // On -1 the caller's value is left untouched, so open_dialog and getfolder can ignore the
    // result and keep their own starting value.
    const t_dialogpath *e = entry_of(key);
    if (!e)
        return -1;
    if (path)
        *path = e->path;
    return 0;
}

void saveasdialog_pathset(short path, short force)
{
    // Without force, the folder counts only while fileutils_setdlgtofilepath has switched
    // following on.
    if (force || state().follow_filepath)
        state().save_start = path;
}

void saveas_promptset(const char *text)
{
    state().save_prompt = text ? text : "";
}

void saveas_messageset(const char *text)
{
    state().save_message = text ? text : "";
}

void open_promptset(const char *text)
{
    state().open_prompt = text ? text : "";
}

void open_messageset(const char *text)
{
    state().open_message = text ? text : "";
}

void saveas_autoextension(char on)
{
    state().autoextension = on != 0;
}

void saveas_setselectedtype(t_fourcc type)
{
    state().selected = type;
}

short open_dialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short count)
{
    t_state &s = state();
    if (s.suppress)
        return 1;
    IgnoreCancel ignore;
    short start = s.open_start;
    s.open_start = 0;
    // A starting folder set explicitly wins; the one remembered for the key is only the fallback.
    if (s.key && !start)
        fileutils_getdialogpath(s.key, &start);
    // A count of 0 is handed on as -1; other counts go through unchanged.
    const short result = windows_getfile(name, path, type, types, count ? count : -1, start,
                                         s.open_message.c_str(), s.open_prompt.c_str());
    // The key is taken even when the panel was cancelled, so that it cannot apply to a later,
    // unrelated dialog.
    if (const t_fourcc key = take_key())
        fileutils_savedialogpath(key, path ? *path : 0, result != 0);
    return result;
}

short saveasdialog_extended(char *name, short *path, t_fourcc *type, t_fourcc *types, short count)
{
    t_state &s = state();
    if (s.suppress)
        return 1;
    // Without a type list this goes to saveas_dialog, which calls back with a count of 1, so the
    // two do not recurse further.
    if (count <= 0)
        return saveas_dialog(name, path, nullptr);
    IgnoreCancel ignore;
    const short start = s.save_start;
    s.save_start = 0;
    // The preselected type reaches the service through *type and is then cleared. Without one,
    // *type is zeroed, except when it is the first element of the caller's own list, where zeroing
    // would erase an offered type.
    if (s.selected) {
        if (type)
            *type = s.selected;
        s.selected = 0;
    } else if (type && type != types) {
        *type = 0;
    }
    // The proposal is a copy because name is also handed to the service separately; a longer name
    // is cut to fit.
    char proposed[MAX_FILENAME_CHARS];
    std::snprintf(proposed, sizeof proposed, "%s", name ? name : "");
    const short result =
        windows_savefile(name, path, type, types, count, start, proposed, s.save_prompt.c_str(),
                         s.save_message.c_str(), s.autoextension ? 1 : 0);
    // A cancelled save stores folder 0, whatever *path holds.
    if (const t_fourcc key = take_key())
        fileutils_savedialogpath(key, result == 0 && path ? *path : 0, result != 0);
    return result;
}

short saveas_dialog(char *name, short *path, short *binary)
{
    // With binary given, both types are offered; without it, the pointer starts at the second
    // element and only text is. On success *binary becomes 2 for k_kivb and 0 for text, and a
    // nonzero value on entry preselects k_kivb.
    t_fourcc types[2] = {k_kivb, k_text};
    t_fourcc *offered = binary ? types : types + 1;
    if (binary && *binary)
        saveas_setselectedtype(k_kivb);
    t_fourcc type = 0;
    const short result = saveasdialog_extended(name, path, &type, offered, binary ? 2 : 1);
    if (binary && result == 0)
        *binary = type == k_kivb ? 2 : 0;
    // Any nonzero result becomes 1.
    return result ? 1 : 0;
}

short getfolder(short *path)
{
    if (state().suppress)
        return 1;
    IgnoreCancel ignore;
    short start = 0;
    // This dialog has a fixed key of its own and leaves the one from dialog_setkey alone. If
    // nothing is remembered, start stays 0.
    fileutils_getdialogpath(k_fold, &start);
    const short result = windows_choosefolder(path, start);
    if (result == 0 && path)
        fileutils_savedialogpath(k_fold, *path, 0);
    return result;
}

void fileutils_setdlgtofilepath(long on)
{
    state().follow_filepath = on != 0;
}

void fileutils_dialogsuppress(long on)
{
    state().suppress = on != 0;
}

long fileutils_getdialogsuppress(void)
{
    return state().suppress ? 1 : 0;
}

t_dictionary *fileutils_get_okvd_info(void)
{
    return okvd_info();
}

short fileutils_is_lowload_okvd(t_object *patcher)
{
    t_dictionary *d = okvd_info();
    if (!d)
        return 0;
    t_symbol *key = gensym("patcher");
    // The dictionary only refers to the patcher; it never owns it.
    if (!patcher) {
        // A null patcher withdraws the claim, so the next patcher that asks can make a new one.
        dictionary_chuckentry(d, key);
        return 1;
    }
    // The first patcher to ask during a load claims it and gets 1. Asking again gives the same
    // patcher 1 and a different one 0.
    t_object *claimed = nullptr;
    if (dictionary_getobject(d, key, &claimed) == 0 && claimed)
        return claimed == patcher ? 1 : 0;
    dictionary_appendobject_flags(d, key, patcher, DICTIONARY_ENTRY_FLAG_REF);
    return 1;
}

} // extern "C"
