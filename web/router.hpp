#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/context.hpp"
#include "web/methods.hpp"

namespace web {

/// The handler chain: entries in registration order, walked for each request. Registration
/// ends before serving begins; from then on requests only read the chain, without a lock.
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
        bool is_route = false;     ///< a route matches its path only; middleware all below it
        MethodSet methods;         ///< a route's one method; every method for middleware
        std::string path;          ///< as registered
        std::string routing_path;  ///< lower case, trailing '/' removed
        Handler handler;

        bool matches(std::string_view routing_key) const;
    };

    void add(bool is_route, MethodSet methods, std::string_view path, Handler handler);
    /// Runs the next entry after the context's position that serves its request.
    Result run_next(Context& context) const;
    /// The error when no entry is left: 405 with `Allow` when only other methods have a route
    /// for the path, else 404.
    Error routing_error(Context& context) const;

    std::vector<Entry> entries_;
    unsigned handler_count_ = 0;
};

}  // namespace web
