// Fuzzing the sound-file header readers: any bytes, read as each of the
// three families, must give a refusal or a record whose data lies inside
// the input, and free copies of the chunks it made.
#include "kiv.h"
#include "kiv_sndfile.h"

#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    std::vector<char> bytes(data, data + size);
    bytes.reserve(1);
    for (t_fourcc type :
         {KIV_FOURCC('A', 'I', 'F', 'F'), KIV_FOURCC('W', 'A', 'V', 'E'), KIV_FOURCC('N', 'x', 'T', 'S')}) {
        t_filehandle fh = nullptr;
        if (sysfile_openptrsize(bytes.data(), t_atom_long(size), 0, &fh) != 0)
            abort();
        t_sndfileinfo info;
        if (soundfile_info_fromhandle(fh, "fuzz", type, &info) == 0) {
            if (info.nchans <= 0 || info.samplewidth <= 0 || info.datasize < 0 ||
                (info.datasize > 0 && info.dataoffset + info.datasize > int64_t(size)))
                abort();
            if (info.inst)
                sysmem_freeptr(info.inst);
            if (info.mark)
                sysmem_freeptr(info.mark);
        }
        sysfile_close(fh);
    }
    return 0;
}
