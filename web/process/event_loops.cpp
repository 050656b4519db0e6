#include "web/process/event_loops.hpp"

#include <sched.h>

namespace web {
namespace {

void run(asio::io_context& context) {
    for (;;) {
        try {
            context.run();
            return;
        } catch (...) {
            // A handler that throws ends only its own work; the loop serves the others on.
        }
    }
}

}  // namespace

EventLoops::EventLoops(unsigned count) {
    for (unsigned i = 0; i < std::max(count, 1u); ++i) loops_.push_back(std::make_unique<Loop>());
    // A new thread takes a fraction of a millisecond, so the loops' threads start beside
    // the caller, which may hand out connections at once: one handed to a loop whose
    // thread has not started yet waits in its queue.
    starter_ = std::thread([this] {
        for (auto& loop : loops_) loop->thread = std::thread([&context = loop->context] { run(context); });
    });
}

EventLoops::~EventLoops() {
    starter_.join();
    for (auto& loop : loops_) loop->context.stop();
    for (auto& loop : loops_) loop->thread.join();
}

asio::io_context& EventLoops::next() {
    asio::io_context& context = loops_[next_]->context;
    next_ = (next_ + 1) % loops_.size();
    return context;
}

unsigned cpu_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(std::thread::hardware_concurrency(), 1u);
    return std::max(CPU_COUNT(&set), 1);
}

}  // namespace web
