/*
 * Builds the request-log handler, whose copies share one state: each request reads the clock text
 * on arrival, times the rest of the chain on the steady clock, answers any error the chain
 * returned and writes one line through the shared output. The parameterless factory keeps its
 * clock task in that state, so the task stops when the last copy is destroyed.
 */
#include "web/request_log/request_log.hpp"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string_view>
#include <utility>

#include "web/base/console.hpp"
#include "web/request_log/line.hpp"

namespace web {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::milliseconds clock_interval{500};

/// The request log's state, shared by every copy of its handler.
struct RequestLog {
    std::shared_ptr<LogOutput> output;
    std::shared_ptr<const ClockText> clock;
    std::jthread clock_task;  ///< none when the clock is kept by someone else

    Result handle(Context& context) const {
        const ClockText::Text arrival = clock->load();
        const steady_clock::time_point start = steady_clock::now();
        const Result error = context.next();
        // The Error answer is written before the clock is read again, so its time counts in the
        // latency and the status below is read after it.
        if (error) write_error_answer(context.response(), *error);
        const steady_clock::duration latency = steady_clock::now() - start;

        output->write_line(request_log_line({
            .time = {arrival.data(), arrival.size()},
            .status = context.response().status,
            .latency = latency,
            .ip = context.peer_ip(),
            .method = context.method(),
            .path = context.path(),
            .error = error ? std::optional<std::string_view>(error->text) : std::nullopt,
        }));
        // The error ends here: handlers before the log see success.
        return std::nullopt;
    }
};

Handler make_handler(std::shared_ptr<const RequestLog> log) {
    return [log = std::move(log)](Context& context) { return log->handle(context); };
}

}  // namespace

Handler make_request_log() {
    auto clock = std::make_shared<ClockText>(ClockText::local_time_of_day(std::time(nullptr)));
    std::jthread clock_task = start_clock_task(clock, clock_interval);
    auto output = std::make_shared<LogOutput>(descriptor_sink(STDOUT_FILENO), console::stdout_has_colours(),
                                              descriptor_sink(STDERR_FILENO));
    return make_handler(std::shared_ptr<const RequestLog>(new RequestLog{std::move(output), std::move(clock), std::move(clock_task)}));
}

Handler make_request_log(std::shared_ptr<LogOutput> output, std::shared_ptr<const ClockText> clock) {
    return make_handler(std::shared_ptr<const RequestLog>(new RequestLog{std::move(output), std::move(clock), {}}));
}

}  // namespace web
