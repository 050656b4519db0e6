#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

/// The request path: the target up to the first '?' or '#', byte for byte as sent. An
/// absolute-form target routes by its path alone ("http://h/plot?x" gives "/plot"), and
/// so does "//h/plot" when the request has no Host header. A target with a control byte,
/// or a Host header that is no host with an optional port, gives the empty path.
std::string_view request_path(std::string_view target, std::optional<std::string_view> host_header);

/// The key that routes a request path: 'A'..'Z' in lower case, then trailing '/' removed
/// from a key longer than one byte. "/PLOT/" gives "/plot", "/" stays, "//" gives "".
std::string routing_key(std::string_view request_path);

/// The routing path of a registration: "" and "static/" are "/" and "/static", then as
/// `routing_key`.
std::string routing_path(std::string_view registered_path);

}  // namespace web
