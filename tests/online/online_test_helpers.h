#pragma once

// What the tests of the online client share: the loopback server's address, the test
// account's password, a port nobody listens on, and elapsed time.
#include "online/loopback_battle_server.h"

#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace korvane::test {

inline const QString HOST = QString::fromLatin1(LoopbackBattleServer::HOST);
inline const std::string PASSWORD = "hunter2";
// The player the tests sign in as.
inline constexpr const char* MY_NAME = "Ayaka";

// A port on which nothing listens: bound, then released.
inline std::uint16_t unused_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline long long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace korvane::test
