#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace web {

/// Event loops that serve the connections, one thread each; connections are spread over
/// them in turn.
class EventLoops {
public:
    /// Starts `count` loops (at least one); their threads start in the background.
    explicit EventLoops(unsigned count);
    EventLoops(const EventLoops&) = delete;
    EventLoops& operator=(const EventLoops&) = delete;
    /// Stops the loops and waits for their threads; what they still held is dropped.
    ~EventLoops();

    /// The loop for the next connection, round robin. Called from one thread only.
    asio::io_context& next();

    std::size_t size() const { return loops_.size(); }

private:
    struct Loop {
        asio::io_context context{1};  // one thread runs it, so it needs no locking inside
        asio::executor_work_guard<asio::io_context::executor_type> keep_running = asio::make_work_guard(context);
        std::thread thread;
    };

    std::vector<std::unique_ptr<Loop>> loops_;
    std::thread starter_;  ///< starts the loops' threads
    std::size_t next_ = 0;
};

/// The number of CPUs that this process may run on (its affinity mask), at least 1.
unsigned cpu_count();

}  // namespace web
