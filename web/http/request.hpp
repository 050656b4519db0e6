#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace web::http {

/// One header line of a request: views into the connection's read buffer.
struct Header {
    std::string_view name;
    std::string_view value;
};

/// A request read whole from a connection. Every view points into the connection's
/// buffers and stays valid while the request is being served.
struct Request {
    std::string_view method;
    std::string_view target;   ///< the request target as sent
    bool http11 = true;        ///< the version is exactly "HTTP/1.1"
    std::vector<Header> headers;
    std::string_view body;

    /// The value of the first header of that name, compared without regard to letter case.
    std::optional<std::string_view> header(std::string_view name) const;
};

}  // namespace web::http
