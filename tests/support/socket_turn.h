// The program's local remote-control socket has one name for every process
// of a user (the protocol's): suites that serve on it at once (ctest -j,
// another checkout's suites) would answer each other's clients. A suite
// holding a turn makes the others wait for it.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace kivtest
{

class SocketTurn
{
  public:
    SocketTurn()
    {
        fd = ::open(("/tmp/kiv_local_socket_suites." + std::to_string(::geteuid()) + ".lock").c_str(),
                    O_CREAT | O_RDWR, 0600);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~SocketTurn()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SocketTurn(const SocketTurn &) = delete;
    SocketTurn &operator=(const SocketTurn &) = delete;

  private:
    int fd = -1;
};

} // namespace kivtest
