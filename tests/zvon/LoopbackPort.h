// Ports for the engine's network tests, found through the OS: free ones, and listening sockets.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zvontest {

// A port on 127.0.0.1 that nothing listens on at the moment of asking: one the OS gave and got
// back.
inline unsigned short freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A socket listening at `address` (network order) on a port the OS picks: the socket into *fd,
// the port into *port.
inline void listenOnFreePort(int* fd, unsigned short* port, in_addr_t address = htonl(INADDR_LOOPBACK))
{
    *fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(*fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = address;
    ASSERT_EQ(bind(*fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(*fd, 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    *port = ntohs(addr.sin_port);
}

} // namespace zvontest
