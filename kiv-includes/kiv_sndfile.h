/* Sound-file headers: the information record of an AIFF, AIFF-C, AU or
   RIFF WAVE file read from its header, and writing such a header ahead of
   sample data that the caller writes itself. No sample data is read. */
#ifndef KIV_SNDFILE_H
#define KIV_SNDFILE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _filestruct;

typedef struct _sndfileinfo {
    int32_t sr;            /* samples per second (fractional rates truncated) */
    int64_t datasize;      /* bytes of sample data */
    int64_t samplewidth;   /* bytes per sample of one channel */
    t_fourcc filetype;     /* the type the file was opened as */
    t_fourcc comptype;     /* "NONE", "FL32", "FL64", "ULAW", "ALAW", "UNSN" or "????" */
    char filename[128];    /* the caller's name, zero-terminated, truncated */
    int32_t bigendianflag; /* 1 when samples are stored most significant byte first */
    int32_t nchans;        /* interleaved channels */
    int64_t frames;        /* datasize / framesize */
    void *inst;            /* copy of an AIFF "INST" chunk (native order) or null; the caller frees it */
    void *mark;            /* copy of an AIFF "MARK" chunk (native order) or null; the caller frees it */
    int64_t framesize;     /* samplewidth * nchans */
    int64_t dataoffset;    /* position of the first sample byte */
} t_sndfileinfo;

/* Fills *info from the header of the file `name` in `path` (type 0: the
   file's own type). 0, the file layer's error from finding or opening the
   file, or -1 for an unknown type or an unusable header. */
KIV_API long sndfile_info(const char *name, short path, t_fourcc type, t_sndfileinfo *info);
KIV_API long soundfile_info(const char *name, short path, t_fourcc type, t_sndfileinfo *info);
/* The same over an open handle, from its current position; `name` is only
   copied into the record. The handle stays open. */
KIV_API long soundfile_info_fromhandle(struct _filestruct *fh, const char *name, t_fourcc type,
                                       t_sndfileinfo *info);
/* Writes a whole header at the handle's position: type "AIFF" (AIFF, or
   AIFF-C for any compression but "NONE"), "ULAW" (AU) or "WAVE". -1 and
   nothing written for any other type, else 0 or the file layer's error. */
KIV_API long sndfile_writeheader(struct _filestruct *fh, t_fourcc type, t_atom_long datasize, long nchans,
                                 long samplewidth, long sr, t_fourcc comptype);

KIV_EXTERN_C_END

#endif
