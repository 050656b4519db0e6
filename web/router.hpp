#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/context.hpp"

namespace web {

/// The handler chain: entries in registration order, walked for each request.
class Router {
public:
    /// Registers `handler` as middleware at `path` for every known method.
    void use(std::string_view path, Handler handler);
    /// Registers `handler` as a route at `path`, for HEAD and then for GET.
    void get(std::string_view path, Handler handler);

    /// Handlers registered so far: one per middleware, one per method of a route.
    unsigned handler_count() const { return handler_count_; }

    /// Runs one request through the chain and writes the answer into its response.
    void dispatch(Context& context) const;

private:
    friend class Context;

    struct Entry {
        bool is_route = false;
        std::string method;
        std::string path;          ///< as registered
        std::string routing_path;  ///< lower case, trailing '/' removed
        Handler handler;
    };

    std::vector<Entry> entries_;
    unsigned handler_count_ = 0;
};

}  // namespace web
