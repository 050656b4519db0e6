/*
 * Looks a status code up in a fixed table of reason phrases, one entry at a time.
 */
#include "web/http/status.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace web::http {
namespace {

// The size must match the entries. More entries than 12 do not compile, and fewer would leave {0,
// ""} entries that status 0 would match.
constexpr std::array<std::pair<int, std::string_view>, 12> reason_phrases{{
    {100, "Continue"},
    {200, "OK"},
    {400, "Bad Request"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {413, "Request Entity Too Large"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
}};

}  // namespace

std::string_view reason_phrase(int status) {
    const auto* found = std::find_if(reason_phrases.begin(), reason_phrases.end(),
                                     [&](const auto& entry) { return entry.first == status; });
    return found != reason_phrases.end() ? found->second : "Unknown Status Code";
}

}  // namespace web::http
