// The cost of the request log per request: building its line, and the whole handler
// around a trivial page, with the write discarded, filtered of colours, or made to
// /dev/null. Compare with the chain without the log.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "web/request_log/line.hpp"
#include "web/request_log/request_log.hpp"
#include "web/router.hpp"
#include "web/server.hpp"

namespace {

using namespace std::chrono_literals;

void BM_LogLine(benchmark::State& state) {
    for (auto _ : state) {
        std::string line = web::request_log_line({.time = "15:04:06", .status = 200, .latency = 412345ns,
                                                  .ip = "127.0.0.1", .method = "GET", .path = "/plot"});
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_LogLine);

/// Serves GET "/plot" through a chain of `log` (when given) and a page that does nothing.
void serve_requests(benchmark::State& state, web::Handler log) {
    web::Router router;
    if (log) router.use("/", std::move(log));
    router.get("/plot", [](web::Context&) -> web::Result { return std::nullopt; });
    const web::Config config;
    web::http::Request request;
    request.method = "GET";
    request.target = "/plot";
    request.headers = {{"Host", "localhost:8000"}};
    web::http::Response response;
    for (auto _ : state) {
        response.clear();
        web::Context context(request, response, "127.0.0.1", router, config);
        router.dispatch(context);
        benchmark::DoNotOptimize(response.status);
    }
}

web::Handler log_to(web::LogOutput::Sink sink, bool colours) {
    auto clock = std::make_shared<web::ClockText>(web::ClockText::Text{'1', '5', ':', '0', '4', ':', '0', '6'});
    return web::make_request_log(std::make_shared<web::LogOutput>(sink, colours, sink), clock);
}

int discard(std::string_view bytes) {
    benchmark::DoNotOptimize(bytes.data());
    return 0;
}

void BM_ChainWithoutLog(benchmark::State& state) { serve_requests(state, nullptr); }
BENCHMARK(BM_ChainWithoutLog);

void BM_ChainWithLogDiscarded(benchmark::State& state) { serve_requests(state, log_to(discard, true)); }
BENCHMARK(BM_ChainWithLogDiscarded);

void BM_ChainWithPlainLogDiscarded(benchmark::State& state) { serve_requests(state, log_to(discard, false)); }
BENCHMARK(BM_ChainWithPlainLogDiscarded);

void BM_ChainWithLogToDevNull(benchmark::State& state) {
    const int null = open("/dev/null", O_WRONLY);
    serve_requests(state, log_to(web::descriptor_sink(null), true));
    close(null);
}
BENCHMARK(BM_ChainWithLogToDevNull);

}  // namespace
