/* The preferences folder, where every settings file of the application
   lives, and text preference files: files of messages to the global
   receiver `kiv`, written from a message buffer and read back by loading
   them, which sends each message to its receiver. */
#ifndef KIV_PREFS_H
#define KIV_PREFS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _binbuf;

/* The folder named by the application's preferences folder name (a null or
   empty name) or by `name`, inside the user's application-support folder;
   for the maker folder's name the "Settings" folder inside its product
   folder. create nonzero makes what is missing. 0 with the folder's path id
   in *path, else the path layer's error code (nothing is created when
   create is 0). */
KIV_API short preferences_path(const char *name, short create, int16_t *path);
/* The folder `name` inside `parent`: 0 with its id; missing: the creation's
   result when create is nonzero, else -1. */
KIV_API short preferences_subpath(const char *name, int16_t parent, short create, int16_t *path);

/* Reads one text preference file of the preferences folder (at once 0 when
   skip is nonzero). 0, -1 when the file does not exist, or the path layer's
   error when the folder cannot be found. */
KIV_API short textpreferences_read(const char *filename, short skip, short kind);
/* A new, empty message buffer to fill with the calls below. */
KIV_API struct _binbuf *textpreferences_open(void);
/* Appends `kiv`, then one message whose atoms the format letters give
   ("s" symbol, "l" integer, "f" float, "o" object), ended by a semicolon. */
KIV_API void textpreferences_add(struct _binbuf *b, const char *fmt, ...);
/* The same without the leading `kiv`: the first atom names the receiver. */
KIV_API void textpreferences_addraw(struct _binbuf *b, const char *fmt, ...);
/* `kiv setoption` followed by the given atoms. */
KIV_API void textpreferences_addoption(struct _binbuf *b, const char *fmt, ...);
/* `kiv selector a b c d`. */
KIV_API void textpreferences_addrect(struct _binbuf *buf, const char *selector, long a, long b, long c,
                                     long d);
/* Writes the buffer as message text to the file `filename` of type "TEXT"
   in `path` (replacing it whole) and frees the buffer. 0 or the file
   layer's error. */
KIV_API short textpreferences_close(struct _binbuf *b, const char *filename, int16_t path);

KIV_EXTERN_C_END

#endif
