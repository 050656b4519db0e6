#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace web {

namespace tmpl {
class Engine;
}

/// The server's settings, handed once to server creation and fixed from then on.
struct Config {
    std::shared_ptr<tmpl::Engine> views = nullptr;  ///< template engine; loaded when the server is created
    std::string views_layout = "";                  ///< layout of pages rendered without one of their own
    std::size_t body_limit = 4 * 1024 * 1024;
    std::size_t concurrency = 256 * 1024;           ///< connections served at once
    std::size_t read_buffer_size = 4096;            ///< also the limit of a request head
    std::size_t write_buffer_size = 4096;
};

}  // namespace web
