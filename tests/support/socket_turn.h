// The program's local remote-control socket has one name for every process
// of a user (the protocol's): suites that serve on it at once (ctest -j,
// another checkout's suites) would answer each other's clients. A suite
// holding a turn makes the others wait for it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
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

// A loopback port nobody listens on; with held, one a listener of the
// caller's holds (its socket handed over to close).
inline int loopback_port(int *held = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    if (held) {
        ::listen(fd, 1);
        *held = fd;
    } else {
        ::close(fd);
    }
    return ntohs(a.sin_port);
}

} // namespace kivtest
