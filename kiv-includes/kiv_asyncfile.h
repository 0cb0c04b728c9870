/* Asynchronous file requests: reads and writes queued to one worker thread,
   carried out in queue order without caching their bytes; the callback of
   each request runs on the worker thread. */
#ifndef KIV_ASYNCFILE_H
#define KIV_ASYNCFILE_H

#include "kiv_path.h"
#include "kiv_sysfile.h"

KIV_EXTERN_C_BEGIN

enum {
    ASYNCFILE_READ = 1,
    ASYNCFILE_WRITE = 2,
    ASYNCFILE_CLOSE = 3,
    ASYNCFILE_GETEOF = 4,
    ASYNCFILE_SETEOF = 5,
    ASYNCFILE_STOP = 116
};
enum { ASYNCFILE_FLAG_WAIT = 0x1 };
#define ASYNCFILE_QUEUE_SIZE 4096

typedef struct _asyncfile {
    t_filehandle handle; /* null after a successful close */
    int32_t value;
    int32_t permission;
} t_asyncfile;

struct _asyncfile_params;
typedef void (*t_asyncfile_callback)(struct _asyncfile_params *params);

typedef struct _asyncfile_params {
    t_asyncfile *file;
    int32_t kind;
    int32_t flags;
    int64_t requested;   /* after the request, the bytes transferred */
    int64_t transferred; /* the bytes transferred */
    void *buffer;
    int64_t position; /* from the start; the size for get size and set size */
    t_asyncfile_callback callback;
    int64_t userdata;
    int64_t result; /* the file layer's code; -1 when not carried out */
} t_asyncfile_params;

KIV_API void asyncfile_init(void);
KIV_API t_kiv_err asyncfile_create(const char *name, short path, long permission, t_fourcc type, t_asyncfile **file,
                                   long value);
KIV_API t_kiv_err asyncfile_read(t_asyncfile_params *params);
KIV_API t_kiv_err asyncfile_write(t_asyncfile_params *params);
KIV_API t_kiv_err asyncfile_close(t_asyncfile *file);
KIV_API t_kiv_err asyncfile_geteof(t_asyncfile *file, int64_t *size);
KIV_API t_kiv_err asyncfile_seteof(t_asyncfile *file, int64_t size);
KIV_API t_asyncfile_params *asyncfile_params_new(void);
KIV_API void asyncfile_params_default(t_asyncfile_params *params);
KIV_API void asyncfile_params_free(t_asyncfile_params *params);
KIV_API t_asyncfile_callback asyncfile_callback_new(t_asyncfile_callback fn);
KIV_API void asyncfile_callback_free(t_asyncfile_callback fn);
KIV_API void asyncfile_terminate(void);
/* Queues a request as it stands: 0, or -1 when refused. */
KIV_API t_kiv_err asyncfile_makerequest(t_asyncfile_params *params);

KIV_EXTERN_C_END

#endif
