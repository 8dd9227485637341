#pragma once
// A loopback port that nobody listens on at the moment of asking, for
// servers the tests start and for connections that must be refused.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

inline int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

}  // namespace qv::test
