#include "web/process/listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <thread>

namespace web {
namespace {

using namespace std::chrono_literals;

/// Accept failures that pass: how long to wait before accepting again. Any other failure
/// ends accepting.
struct PassingAcceptFailure {
    int error_number;
    std::chrono::milliseconds pause;
};

constexpr PassingAcceptFailure passing_accept_failures[] = {
    {EINTR, 0ms},         // a signal came in
    {ECONNABORTED, 0ms},  // the peer gave up before its connection was taken
    {ETIMEDOUT, 1000ms},
    // Out of descriptors or kernel memory: a closing connection soon frees some, and the
    // waiting ones stay queued meanwhile. Ending here would let any client stop the server.
    {EMFILE, 100ms},
    {ENFILE, 100ms},
    {ENOBUFS, 100ms},
    {ENOMEM, 100ms},
};

/// The IPv4 address of "host:port"; an empty host means every local address.
std::optional<sockaddr_in> parse_address(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string host(address.substr(0, colon));
    const std::string_view port = address.substr(colon + 1);

    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!host.empty() && inet_pton(AF_INET, host.c_str(), &result.sin_addr) != 1) return std::nullopt;
    unsigned short number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || error != std::errc() || end != port.data() + port.size()) return std::nullopt;
    result.sin_port = htons(number);
    return result;
}

int listen_backlog() {
    std::ifstream file("/proc/sys/net/core/somaxconn");
    std::string text;
    std::getline(file, text);
    return backlog_from(text);
}

}  // namespace

int backlog_from(std::string_view somaxconn) {
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(somaxconn.data(), somaxconn.data() + somaxconn.size(), number);
    if (end == somaxconn.data()) return 128;
    if (error == std::errc::result_out_of_range || number > INT_MAX) return INT_MAX;  // the kernel caps it
    return number == 0 ? 128 : static_cast<int>(number);
}

Listener::~Listener() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

Result Listener::open(std::string_view address) {
    const std::string prefix = "listen tcp4 " + std::string(address) + ": ";
    const std::optional<sockaddr_in> local = parse_address(address);
    if (!local) return Error{prefix + "invalid address"};

    auto failed = [&](const char* call) {
        const int error_number = errno;
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
        return Error{prefix + call + ": " + system_message(error_number)};
    };

    descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) return failed("socket");
    // A restart binds the port even while connections of the previous run linger in TIME_WAIT.
    const int on = 1;
    if (::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return failed("setsockopt");
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0) return failed("bind");
    if (::listen(descriptor_, listen_backlog()) != 0) return failed("listen");

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return failed("getsockname");
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &bound.sin_addr, host, sizeof host);
    port_ = ntohs(bound.sin_port);
    local_address_ = std::string(host) + ":" + std::to_string(port_);
    return std::nullopt;
}

Error Listener::accept_each(const std::function<void(int descriptor)>& hand_off) {
    for (;;) {
        const int connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            hand_off(connection);
            continue;
        }
        const int error_number = errno;
        const auto* passing = std::find_if(std::begin(passing_accept_failures), std::end(passing_accept_failures),
                                           [&](const PassingAcceptFailure& f) { return f.error_number == error_number; });
        if (passing == std::end(passing_accept_failures))
            return Error{"accept tcp4 " + local_address_ + ": accept4: " + system_message(error_number)};
        std::this_thread::sleep_for(passing->pause);
    }
}

void Listener::shut_down() { ::shutdown(descriptor_, SHUT_RDWR); }

}  // namespace web
