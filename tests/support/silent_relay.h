// A relay that takes the request and never answers: a listening socket on 127.0.0.1, for the
// tests of a send that must give up on its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace tavren::test {

class SilentRelay {
public:
    SilentRelay() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;
    ~SilentRelay() {
        if (connection_ >= 0) ::close(connection_);
        if (listener_ >= 0) ::close(listener_);
    }
    int port() const { return port_; }
    // Takes the relay thread's connection and reads its request (waiting at most 15 s).
    std::string takeRequest() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 15000) != 1) return {};
        connection_ = ::accept(listener_, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        while (request.find("}") == std::string::npos) {
            pollfd readable{connection_, POLLIN, 0};
            if (::poll(&readable, 1, 15000) != 1) break;
            const ssize_t got = ::read(connection_, buffer, sizeof buffer);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        return request;
    }
    // Whether the client closed the connection, waiting at most 15 s.
    bool clientGaveUp() {
        char byte;
        for (;;) {
            pollfd readable{connection_, POLLIN, 0};
            if (::poll(&readable, 1, 15000) != 1) return false;
            const ssize_t got = ::read(connection_, &byte, 1);
            if (got <= 0) return true;
        }
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
};

} // namespace tavren::test
