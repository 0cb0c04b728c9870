// Dictionaries in files and in the compact text forms. Every settings and
// document file that is a JSON dictionary passes through dictionary_read and
// dictionary_write; YAML goes to the outside "yaml" component, made by name
// once and reached through two methods looked up by name, so that the kernel
// does not depend on how YAML is parsed.
#include "kiv_atomtext.h"
#include "kiv_attributes.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_dispatch.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dictionary_files_internal.h"

#include <climits>
#include <mutex>

namespace
{

// Passed by dictionary_write as the type of each file it creates.
constexpr t_fourcc k_type_json = KIV_FOURCC('J', 'S', 'O', 'N');

using t_yamlread = t_kiv_err (*)(t_object *, const char *, short, t_dictionary **);
using t_yamlwrite = t_kiv_err (*)(t_object *, t_dictionary *, const char *, short);

// yaml_setup fills the three variables below inside one std::call_once, so a thread that has
// returned from dictionary_yaml_init sees them complete and needs no lock. Read them only after
// that call.
std::once_flag s_yaml_once;
t_object *s_yaml;
t_yamlread s_yaml_read;
t_yamlwrite s_yaml_write;

// Keeps a dictionary result; frees any other object the reader made.
t_dictionary *take_dictionary(const t_atom &result)
{
    // A result still at the A_NOTHING its caller set, or a plain number or text at the top level,
    // holds no object and ends here.
    if (result.type != A_OBJ || !result.value.w_obj)
        return nullptr;
    if (data_isdictionary(result.value.w_obj))
        return reinterpret_cast<t_dictionary *>(result.value.w_obj);
    object_free(result.value.w_obj);
    return nullptr;
}

// Runs once per process. If the component cannot be made, both method pointers stay null, and
// dictionary_read_yaml and dictionary_write_yaml test their own pointer, so a component with only
// one of the methods still serves that one.
void yaml_setup()
{
    s_yaml = static_cast<t_object *>(object_new(gensym("nobox"), gensym("yaml")));
    if (!s_yaml)
        return;
    s_yaml_read = data_fn<t_yamlread>(object_getmethod(s_yaml, gensym("dictionary_yamlread")));
    s_yaml_write = data_fn<t_yamlwrite>(object_getmethod(s_yaml, gensym("dictionary_yamlwrite")));
}

} // namespace

t_kiv_err dictionary_file_readtext(const char *name, short path, t_handle *out)
{
    *out = nullptr;
    t_filehandle fh = nullptr;
    short err = path_opensysfile(name, path, &fh, PATH_READ_PERM);
    if (err)
        return err;
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        sysfile_close(fh);
        return KIV_ERR_OUT_OF_MEM;
    }
    // The file is closed before the result is looked at, so the success path and the failure path
    // both leave no open file; only the handle still has to be freed on failure.
    t_kiv_err rerr = sysfile_readtextfile(fh, h, 0, TEXTFILE_TERMINATE);
    sysfile_close(fh);
    if (rerr) {
        sysmem_freehandle(h);
        return rerr;
    }
    // An empty file may leave an empty handle: make it an empty text.
    if (sysmem_handlesize(h) == 0 && sysmem_resizehandle(h, 1) == 0)
        (*h)[0] = 0;
    // Still zero here means that the one-byte resize above failed. Such a handle has no byte to
    // hold a terminator, and the callers read *h as text, so it is not handed out.
    if (sysmem_handlesize(h) == 0) {
        sysmem_freehandle(h);
        return KIV_ERR_OUT_OF_MEM;
    }
    *out = h;
    return 0;
}

t_kiv_err dictionary_file_writetext(t_handle text, const char *name, short path, t_fourcc type)
{
    t_filehandle fh = nullptr;
    short cerr = path_createsysfile(name, path, type, &fh);
    if (cerr) {
        object_error(nullptr, "error %d writing %s", int(cerr), name);
        return cerr;
    }
    // The file is closed even after a failed write, and the first error is the one returned: a
    // close code shows only when the write itself went well.
    t_kiv_err err = sysfile_writetextfile(fh, text, TEXTFILE_BREAKS_NATIVE);
    // Closing puts the new file in place; a failure there is a failed write.
    t_kiv_err closeerr = sysfile_close(fh);
    return err ? err : closeerr;
}

// A return of 0 means that the text was valid JSON, not that there is a dictionary: a file holding
// [1, 2] parses without error, take_dictionary frees the array, and *d stays null. Callers have to
// test *d as well as the code.
t_kiv_err dictionary_read(const char *name, short path, t_dictionary **d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    if (!name)
        return KIV_ERR_GENERIC;
    t_handle h = nullptr;
    t_kiv_err err = dictionary_file_readtext(name, path, &h);
    if (err)
        return err;
    t_jsonreader *reader = jsonreader_new();
    if (!reader) {
        sysmem_freehandle(h);
        return KIV_ERR_GENERIC;
    }
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_long = 0;
    err = jsonreader_parse(reader, *h, &result);
    if (err) {
        // The console is not the place for a damaged settings file: the
        // caller decides what the user sees.
        char why[JSONREADER_ERRORSTRING_SIZE];
        // The message is made from the reader's state and the text together, so this has to come
        // before both are freed below.
        jsonreader_errorstring(reader, *h, why);
        cpost("dictionary_read error in %s:\n", name);
        cpost("%s\n", why);
        cpost("\n");
    } else {
        *d = take_dictionary(result);
    }
    object_free(reader);
    sysmem_freehandle(h);
    return err;
}

t_kiv_err dictionary_write(t_dictionary *d, const char *name, short path)
{
    if (!d || !name)
        return KIV_ERR_INVALID_PTR;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return KIV_ERR_GENERIC;
    t_handle text = nullptr;
    t_kiv_err err = jsonwriter_writedictionary(writer, d);
    if (!err)
        err = jsonwriter_getoutput(writer, &text);
    if (err || !text) {
        object_free(writer);
        return err ? err : t_kiv_err(KIV_ERR_GENERIC);
    }
    err = dictionary_file_writetext(text, name, path, k_type_json);
    object_free(writer);
    return err;
}

void dictionary_yaml_init(void)
{
    // A failed setup also counts as done: the component is not looked for again, and later YAML
    // calls report the missing reader or writer each time.
    std::call_once(s_yaml_once, yaml_setup);
}

t_kiv_err dictionary_read_yaml(const char *name, short path, t_dictionary **d)
{
    dictionary_yaml_init();
    if (!s_yaml_read) {
        // The component normally receives d; when there is none, the result is cleared here so
        // that the caller does not go on with an old pointer. The name may be null, and the
        // message then shows an empty one.
        if (d)
            *d = nullptr;
        object_error(nullptr, "cannot read YAML file %s: no YAML reader", name ? name : "");
        return KIV_ERR_GENERIC;
    }
    return s_yaml_read(s_yaml, name, path, d);
}

t_kiv_err dictionary_write_yaml(t_dictionary *d, const char *name, short path)
{
    dictionary_yaml_init();
    if (!s_yaml_write) {
        object_error(nullptr, "cannot write YAML file %s: no YAML writer", name ? name : "");
        return KIV_ERR_GENERIC;
    }
    return s_yaml_write(s_yaml, d, name, path);
}

// Null comes back only when no dictionary could be made. Null, empty or unparsable text gives an
// empty dictionary, unlike dictionary_fromjson, which answers null for text it cannot use.
t_dictionary *dictionary_fromtext(const char *text)
{
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    // Without the limit a count of 40000 would turn into -25536 as a short; with it the first
    // 32767 atoms are used and the rest ignored.
    if (text && atom_setparse(&ac, &av, text) == 0 && ac > 0 && av) {
        // The attribute-argument walk counts in 16 bits.
        attr_args_dictionary(d, short(ac > SHRT_MAX ? SHRT_MAX : ac), av);
    }
    if (av)
        sysmem_freeptr(av);
    return d;
}

t_dictionary *dictionary_vsprintf(const char *fmt, va_list args)
{
    char text[4096];
    // Makes a null format act as empty text, so the result is an empty dictionary. The formatted
    // text has 4096 bytes here, terminator included.
    text[0] = 0;
    if (fmt)
        vsnprintf_zero(text, sizeof text, fmt, args);
    return dictionary_fromtext(text);
}

t_dictionary *dictionary_sprintf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_dictionary *d = dictionary_vsprintf(fmt, args);
    va_end(args);
    return d;
}

// Errors are not reported anywhere: a parse error, a top level that is no dictionary and a missing
// reader all give null. The caller owns the dictionary it gets.
t_dictionary *dictionary_fromjson(const char *text)
{
    if (!text)
        return nullptr;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return nullptr;
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_long = 0;
    t_dictionary *d = nullptr;
    if (jsonreader_parse(reader, text, &result) == 0)
        d = take_dictionary(result);
    object_free(reader);
    return d;
}
