#pragma once
// What differs between the POSIX systems in the loopback connection (loopback_socket_posix.cpp): how
// a socket is made close-on-exec and non-blocking, and how a write to a host that went away stays an
// error of the write instead of ending the process with SIGPIPE (stream_socket_linux.cpp: flags of
// socket and send; stream_socket_macos.cpp: fcntl and SO_NOSIGPIPE).
#include <sys/types.h>

#include <cstddef>

namespace korvane::host {

// A TCP socket over IPv4, close-on-exec and non-blocking, whose writes never raise SIGPIPE; -1 with
// errno set when it cannot be made.
int openStreamSocket();

// send(2) that never raises SIGPIPE.
ssize_t sendWithoutSignal(int fd, const char* data, std::size_t size);

}  // namespace korvane::host
