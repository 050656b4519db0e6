#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "web/base/error.hpp"

namespace web {

/// The listening socket: IPv4 TCP only, with address reuse, and the loop that accepts on it.
class Listener {
public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener();

    /// Opens the socket on `address` (":8000" for every local address, "127.0.0.1:0" for an
    /// ephemeral port). The error reads "listen tcp4 :8000: bind: address already in use".
    Result open(std::string_view address);

    /// The port of the socket's own address.
    unsigned short port() const { return port_; }

    /// Accepts connections one after another, handing each descriptor to `hand_off`, which
    /// then owns it. Returns only with the failure that ends accepting, which reads
    /// "accept tcp4 0.0.0.0:8000: accept4: bad file descriptor".
    Error accept_each(const std::function<void(int descriptor)>& hand_off);

    /// Makes a running `accept_each` return, from any thread.
    void shut_down();

private:
    int descriptor_ = -1;
    unsigned short port_ = 0;
    std::string local_address_;  ///< "0.0.0.0:8000", for the accept failures' text
};

/// The listen backlog that the text of /proc/sys/net/core/somaxconn gives: its leading
/// decimal number, or 128 when it has none or it is 0.
int backlog_from(std::string_view somaxconn);

}  // namespace web
