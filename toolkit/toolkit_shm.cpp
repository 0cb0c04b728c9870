// The toolkit's X shared-memory images are made with shmget(IPC_PRIVATE, ...,
// IPC_CREAT | 0777): any local account could attach the window pixels, read
// them and write them, and the segments of a run that crashed stayed for
// ever. The toolkit is used as installed, so its two calls are answered here
// first (a definition in the program binds its own calls before the C
// library's): private segments are made for the user alone, and each is
// marked for removal as soon as the program has attached it, so that the
// system frees it when the program and the display server let go of it,
// however the program ends. Linux lets the display server attach a segment
// so marked while it still exists.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int shmget(key_t key, size_t size, int flags)
{
    if (key == IPC_PRIVATE)
        flags &= ~0177; // read and write for the user only
    return (int)syscall(SYS_shmget, key, size, flags);
}

extern "C" void *shmat(int id, const void *address, int flags)
{
    const long r = syscall(SYS_shmat, id, address, flags);
    if (r == -1)
        return (void *)-1;
    struct shmid_ds info;
    if (syscall(SYS_shmctl, id, IPC_STAT, &info) == 0 && info.shm_perm.__key == IPC_PRIVATE &&
        info.shm_cpid == getpid())
        syscall(SYS_shmctl, id, IPC_RMID, nullptr);
    return (void *)r;
}
