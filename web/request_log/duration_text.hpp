#pragma once

#include <chrono>
#include <string>

namespace web {

/// An elapsed time as the request log shows it, in the largest unit it reaches, with the
/// exact decimals of its nanoseconds and no trailing zeros: "0s", "850ns", "23.456µs",
/// "1.234567ms", "1.5s", "2m3.004s", "1h0m0s". A negative time shows as "0s".
std::string duration_text(std::chrono::nanoseconds elapsed);

}  // namespace web
