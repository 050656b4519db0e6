#pragma once

#include <cstddef>

namespace web::http {

/// What the connection layer holds its connections to; the server above it sets them.
struct Limits {
    std::size_t body_limit;         ///< the largest request body accepted, in bytes
    std::size_t concurrency;        ///< connections served at once, idle ones included
    std::size_t read_buffer_size;   ///< per connection; also the limit of a request head
    std::size_t write_buffer_size;  ///< per connection
};

}  // namespace web::http
