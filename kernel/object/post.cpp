// Posting: the formatting calls that hand one finished line to the console,
// and cpost, which writes to the system log. The line is formatted once, on
// the caller's stack, and never used as a format again, so a percent sign in
// the posted text survives unchanged.
#include "kiv_post.h"

#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"

#include "kernel/object/post_seams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
KIV_API int32_t gDisableCpost = -1;
KIV_API char g_kiv_mirrortoconsole = 0;
}

namespace
{

// vsnprintf into a POST_LINE_SIZE buffer: cut to 2,047 characters and always
// terminated, also when formatting fails.
void format_line(char (&line)[POST_LINE_SIZE], const char *fmt, va_list args)
{
    if (!fmt) {
        line[0] = '\0';
        return;
    }
    if (std::vsnprintf(line, sizeof(line), fmt, args) < 0)
        line[sizeof(line) - 1] = '\0';
}

void post_level(t_object *x, long level, const char *fmt, va_list args)
{
    char line[POST_LINE_SIZE];
    format_line(line, fmt, args);
    object_poststring(x, level, POST_FLAGS_LINE, line);
}

// Writes the whole text with as few system calls as the pipe allows, so that
// lines from several threads do not interleave inside one another.
void write_log(const char *text, size_t len)
{
    while (len > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += n;
        len -= static_cast<size_t>(n);
    }
}

bool cpost_silenced()
{
    int32_t state = __atomic_load_n(&gDisableCpost, __ATOMIC_RELAXED);
    if (state == -1) {
        // Decided once; concurrent first callers all compute the same value.
        const char *env = std::getenv("KIV_LOGGING");
        state = (env && std::strcmp(env, "disabled") == 0) ? 1 : 0;
        __atomic_store_n(&gDisableCpost, state, __ATOMIC_RELAXED);
    }
    return state != 0;
}

} // namespace

extern "C" {

void post(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(nullptr, POST_LEVEL_POST, fmt, args);
    va_end(args);
}

void error(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(nullptr, POST_LEVEL_ERROR, fmt, args);
    va_end(args);
}

void warn(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(nullptr, POST_LEVEL_WARN, fmt, args);
    va_end(args);
}

void bug(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(nullptr, POST_LEVEL_BUG, fmt, args);
    va_end(args);
}

void object_post(t_object *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(x, POST_LEVEL_POST, fmt, args);
    va_end(args);
}

void object_error(t_object *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(x, POST_LEVEL_ERROR, fmt, args);
    va_end(args);
}

void object_warn(t_object *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(x, POST_LEVEL_WARN, fmt, args);
    va_end(args);
}

void object_bug(t_object *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_level(x, POST_LEVEL_BUG, fmt, args);
    va_end(args);
}

void poststring(const char *text)
{
    post("%s", text ? text : "");
}

void postatom(const t_atom *a)
{
    if (!a)
        return;
    // appendatom writes into a 2,056-byte buffer; post cuts the line anyway.
    char text[2056];
    text[0] = '\0';
    post_seam_atomtext(a, text, sizeof(text));
    if (text[0])
        post("%s", text);
}

void xsetpost(void)
{
    post("%s", "");
}

void object_postdictionary(t_object *x, struct _dictionary *d)
{
    if (!d)
        return;
    char *text = post_seam_dictionary_stringify(d);
    if (!text)
        return;
    if (text[0])
        object_poststring(x, POST_LEVEL_POST, POST_FLAGS_DICTIONARY, text);
    sysmem_freeptr(text);
}

void postdictionary(struct _dictionary *d)
{
    if (!d)
        return;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return;
    jsonwriter_writedictionary(writer, d);
    t_handle text = nullptr;
    jsonwriter_getoutput(writer, &text);
    if (text && *text) {
        // The writer's text need not end in a zero: never read past it.
        long size = sysmem_handlesize(text);
        int len = static_cast<int>(strnlen(*text, static_cast<size_t>(size > 0 ? size : 0)));
        post("%.*s", len, *text);
    }
    object_free(writer);
}

void error_sym(t_object *x, t_symbol *s)
{
    if (s)
        post_seam_onmainthread(x, s, POST_LEVEL_ERROR);
}

void post_sym(t_object *x, t_symbol *s)
{
    if (s)
        post_seam_onmainthread(x, s, POST_LEVEL_POST);
}

void cpost(const char *fmt, ...)
{
    if (cpost_silenced())
        return;
    char line[POST_LINE_SIZE];
    va_list args;
    va_start(args, fmt);
    format_line(line, fmt, args);
    va_end(args);
    write_log(line, std::strlen(line));
}

} // extern "C"
