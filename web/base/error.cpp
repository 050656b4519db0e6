/*
 * Turns an error number into the system's message text, with its first letter lowered so it reads
 * mid-sentence.
 */
#include "web/base/error.hpp"

#include <system_error>

#include "web/base/ascii.hpp"

namespace web {

std::string system_message(int error_number) {
    std::string message = std::system_category().message(error_number);
    if (!message.empty()) message.front() = ascii::to_lower(message.front());
    return message;
}

}  // namespace web
