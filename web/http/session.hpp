// One connection's life. While it waits idle between requests it is only a pending read
// of its own (`wait_for_request`): the socket, the peer's address and 512 bytes, with no
// coroutine frame and no buffers, so that many idle connections cost little. When bytes
// come, a coroutine (`serve_session`) borrows a workspace from its event loop and serves
// every request that has come, one after another (`Session`); then the connection waits
// idle again.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/error.hpp>
#include <asio/execution_context.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "web/http/chunked.hpp"
#include "web/http/connection_count.hpp"
#include "web/http/date.hpp"
#include "web/http/failure.hpp"
#include "web/http/keep_alive.hpp"
#include "web/http/limits.hpp"
#include "web/http/multipart.hpp"
#include "web/http/parse.hpp"
#include "web/http/serialize.hpp"
#include "web/http/workspace.hpp"

namespace web::http {

/// Completions as values: an end of file or a reset is an outcome, not an exception.
inline constexpr auto as_values = asio::experimental::as_tuple(asio::use_awaitable);

/// The bytes that a connection waiting idle reads by itself: most request heads fit, and a
/// read that is already waiting needs no system call to start, as a readiness wait does.
inline constexpr std::size_t idle_read_size = 512;

/// What a connection keeps while it waits idle between requests: no workspace, only its
/// stream, its peer's address, its place among the connections served, what serves its
/// requests and the room for the first bytes of its next request.
///
/// `Handler` is called as `handler(request, response, peer_ip)` for each request read
/// whole, and fills in the response; should it throw, the answer is a 500 and the
/// connection closes. It and the limits outlive the connection.
template <class Stream, class Handler>
struct Connection {
    Stream stream;
    std::string peer_ip;  ///< dotted decimal: short enough to need no allocation
    std::optional<ConnectionCount::Place> place;
    const Limits* limits;
    const Handler* handler;
    bool served_a_request = false;
    std::array<char, idle_read_size> first_bytes{};
};

/// How the read of a connection waiting idle ended.
struct IdleRead {
    std::error_code error;
    std::size_t count = 0;
};

/// The requests of one connection whose bytes come in one go, served with a borrowed
/// workspace: read the head, parse, 100-continue, body, handler, write, keep-alive.
/// `Stream` is a socket, or an in-memory stream in tests: anything with async_read_some and
/// async_write_some.
template <class Stream, class Handler>
class Session {
public:
    Session(Connection<Stream, Handler>& connection, IdleRead first_read, Workspace& work)
        : connection_(connection), stream_(connection.stream), limits_(*connection.limits), work_(&work),
          first_read_(first_read) {}

    /// Serves requests until none is left in the read buffer; whether the connection stays open.
    asio::awaitable<bool> run() {
        ReadBuffer& input = work_->input;
        const Request& request = work_->request;
        for (;;) {
            work_->response.clear();
            head_parsed_ = false;
            HeadParse head;
            Read read = co_await read_head(head);
            if (read == Read::ok && head.expects_continue) {
                work_->output.copied().append(continue_answer);
                if (!co_await flush()) co_return false;
            }
            if (read == Read::ok) read = co_await read_body(head);
            if (read == Read::close) {
                co_await flush();
                co_return false;
            }
            if (read == Read::failed) {
                co_await answer_failure();
                co_return false;
            }

            const bool answered = handle();
            const bool closes = !answered || closes_after(request) || head.body.length_beside_chunked;
            const bool sent = co_await send({.sends_body = request.method != "HEAD",
                                             .closes = closes,
                                             .keeps_alive = !closes && !request.http11});
            if (!sent) co_return false;
            connection_.served_a_request = true;
            input.consume(request_bytes_);
            work_->trim();
            // Answers to pipelined requests wait in the queue until no request is left.
            if (closes || input.empty()) co_return co_await flush() && !closes;
        }
    }

private:
    /// How reading a request ended.
    enum class Read {
        ok,
        close,   ///< close without an answer
        failed,  ///< answer `failure_` and close
    };

    asio::awaitable<Read> read_head(HeadParse& head) {
        ReadBuffer& input = work_->input;
        for (;;) {
            // Empty lines ahead of the request line stay in the buffer until the head is
            // complete: they count toward its limit.
            if (!input.empty()) {
                head = parse_head(input.pending(), work_->request);
                if (head.outcome == HeadParse::Outcome::complete) {
                    head_parsed_ = true;
                    co_return Read::ok;
                }
                if (head.outcome == HeadParse::Outcome::failed) co_return fail(head.failure, head.subject);
            }
            if (input.full()) co_return fail(Failure::head_too_large);
            input.compact();
            const std::error_code error = co_await read_some();
            if (!error) continue;
            const bool only_line_breaks = input.view().find_first_not_of("\r\n") == std::string_view::npos;
            if (only_line_breaks && (error == asio::error::eof || connection_.served_a_request)) co_return Read::close;
            co_return fail(error == asio::error::eof && !only_line_breaks ? Failure::head_eof : read_failure(error));
        }
    }

    asio::awaitable<Read> read_body(const HeadParse& head) {
        switch (head.body.kind) {
            case BodyFraming::Kind::none: request_bytes_ = head.size; co_return Read::ok;
            case BodyFraming::Kind::length: co_return co_await read_length_body(head.body.length, head.size);
            case BodyFraming::Kind::chunked: co_return co_await read_chunked_body(head.size);
        }
        co_return Read::ok;
    }

    /// A body of `length` bytes after a head of `head_size`: in the read buffer when it fits
    /// there, else in storage of its own.
    asio::awaitable<Read> read_length_body(std::uint64_t length, std::size_t head_size) {
        if (length > limits_.body_limit) co_return fail(Failure::body_too_large);
        ReadBuffer& input = work_->input;
        Request& request = work_->request;
        const auto size = static_cast<std::size_t>(length);
        if (size <= input.room_from_front() - head_size) {
            while (input.size() < head_size + size)
                if (const std::error_code error = co_await read_some()) co_return fail_body(error);
            request.body = input.view().substr(head_size, size);
            request_bytes_ = head_size + size;
        } else {
            std::string& body = work_->body;
            body.assign(input.view().substr(head_size));
            const std::size_t buffered = body.size();
            body.resize(size);
            if (const std::error_code error = co_await read_exactly(body.data() + buffered, size - buffered))
                co_return fail_body(error);
            request.body = body;
            request_bytes_ = input.size();
        }
        if (const std::optional<std::string_view> boundary = form_boundary(request))
            if (const std::optional<Failure> malformed = check_form(request.body, *boundary)) co_return fail(*malformed);
        co_return Read::ok;
    }

    asio::awaitable<Read> read_chunked_body(std::size_t head_size) {
        ReadBuffer& input = work_->input;
        // The head moves out of the way, so that all of the read buffer holds chunk lines;
        // parsed again from its copy, it gives the same request.
        work_->head.assign(input.view().substr(0, head_size));
        parse_head(std::span<char>(work_->head.data(), work_->head.size()), work_->request);
        input.consume(head_size);
        request_bytes_ = 0;
        work_->body.clear();
        ChunkedDecoder decoder(limits_.body_limit, input.capacity());
        for (;;) {
            const ChunkedDecoder::Step step = decoder.decode(input.view(), work_->body);
            input.consume(step.consumed);
            if (step.outcome == ChunkedDecoder::Step::Outcome::done) break;
            if (step.outcome == ChunkedDecoder::Step::Outcome::failed) co_return fail(step.failure);
            input.compact();
            if (const std::error_code error = co_await read_some()) co_return fail_body(error);
        }
        work_->request.body = work_->body;
        co_return Read::ok;
    }

    /// Sends what waits to go out, then reads what comes into the read buffer's room; the
    /// idle connection's read comes first.
    asio::awaitable<std::error_code> read_some() {
        if (!co_await flush()) co_return asio::error::broken_pipe;
        if (first_read_) {
            const IdleRead first = *std::exchange(first_read_, std::nullopt);
            std::memcpy(work_->input.free_space().data(), connection_.first_bytes.data(), first.count);
            work_->input.commit(first.count);
            co_return first.error;
        }
        const std::span<char> room = work_->input.free_space();
        auto [error, count] = co_await stream_.async_read_some(asio::buffer(room.data(), room.size()), as_values);
        work_->input.commit(count);
        co_return error;
    }

    /// Sends what waits to go out, then reads exactly `size` bytes to `out`.
    asio::awaitable<std::error_code> read_exactly(char* out, std::size_t size) {
        if (!co_await flush()) co_return asio::error::broken_pipe;
        auto [error, count] = co_await asio::async_read(stream_, asio::buffer(out, size), as_values);
        co_return error;
    }

    /// Hands the request to the handler; false when it threw, and the answer is a 500.
    bool handle() {
        Response& response = work_->response;
        try {
            (*connection_.handler)(work_->request, response, std::string_view(connection_.peer_ip));
            return true;
        } catch (...) {  // a broken handler costs its own connection, never the process
            response.clear();
            write_error_answer(response, {"Internal Server Error", 500});
            return false;
        }
    }

    /// Queues the response; sends the queue when it is full, or when the response's own
    /// bytes would be gone by the next request. False when sending failed.
    asio::awaitable<bool> send(const HeadOptions& options) {
        OutputQueue& output = work_->output;
        const Response& response = work_->response;
        write_head(output.copied(), response, options, as_text(current_date()));
        const std::string_view body = options.sends_body ? response.body() : std::string_view();
        bool send_now = false;
        if (body.empty()) {
        } else if (response.body_is_constant()) {
            output.reference(body);
        } else if (body.size() <= output.room()) {
            output.copied().append(body);
        } else {
            output.reference(body);
            send_now = true;
        }
        if (send_now || output.full()) co_return co_await flush();
        co_return true;
    }

    /// The error translation: the Error answer for `failure_`, with "Connection: close".
    asio::awaitable<void> answer_failure() {
        Response& response = work_->response;
        response.clear();
        write_error_answer(response, {failure_text(failure_, failure_subject_, work_->input.view()), status_of(failure_)});
        const bool sends_body = !(head_parsed_ && work_->request.method == "HEAD");
        if (co_await send({.sends_body = sends_body, .closes = true})) co_await flush();
    }

    /// Sends everything queued; false when the connection failed.
    asio::awaitable<bool> flush() {
        OutputQueue& output = work_->output;
        if (output.empty()) co_return true;
        auto [error, count] = co_await asio::async_write(stream_, output.buffers(), as_values);
        output.clear();
        co_return !error;
    }

    Read fail(Failure failure, std::string_view subject = {}) {
        failure_ = failure;
        failure_subject_ = subject;
        return Read::failed;
    }

    Read fail_body(const std::error_code& error) {
        return fail(error == asio::error::eof ? Failure::body_eof : read_failure(error));
    }

    Connection<Stream, Handler>& connection_;
    Stream& stream_;
    const Limits& limits_;
    Workspace* work_;
    std::optional<IdleRead> first_read_;  ///< not yet taken into the read buffer
    bool head_parsed_ = false;
    std::size_t request_bytes_ = 0;  ///< bytes of the read buffer that the request in flight holds
    Failure failure_{};
    std::string_view failure_subject_;
};

template <class Stream, class Handler>
void wait_for_request(std::unique_ptr<Connection<Stream, Handler>> connection);

/// Serves the requests that have come on an idle connection, then lets it wait again.
template <class Stream, class Handler>
asio::awaitable<void> serve_session(std::unique_ptr<Connection<Stream, Handler>> connection, IdleRead first_read) {
    auto& pool = asio::use_service<WorkspacePool>(asio::query(connection->stream.get_executor(), asio::execution::context));
    bool stays_open = false;
    {
        const Limits& limits = *connection->limits;
        const WorkspacePool::Lease lease = pool.lease(limits.read_buffer_size, limits.write_buffer_size);
        Session<Stream, Handler> session(*connection, first_read, *lease);
        stays_open = co_await session.run();
    }
    if (stays_open) wait_for_request(std::move(connection));
}

/// Waits, with no time limit, for the next request's first bytes; what waits is only the
/// connection and its read, no coroutine and no workspace.
template <class Stream, class Handler>
void wait_for_request(std::unique_ptr<Connection<Stream, Handler>> connection) {
    Stream& stream = connection->stream;
    // Never more than the read buffer takes: the bytes move there.
    const auto room = asio::buffer(connection->first_bytes.data(), std::min(idle_read_size, connection->limits->read_buffer_size));
    stream.async_read_some(room, [connection = std::move(connection)](std::error_code error, std::size_t count) mutable {
        if (error == asio::error::operation_aborted) return;  // closed with the connection
        const auto executor = connection->stream.get_executor();
        asio::co_spawn(executor, serve_session(std::move(connection), IdleRead{error, count}), asio::detached);
    });
}

/// Serves a connection on `stream` with `handler` until it closes; `limits` and `handler`
/// must outlive it.
template <class Stream, class Handler>
void serve_connection(Stream stream, std::string peer_ip, const Limits& limits, const Handler& handler,
                      std::optional<ConnectionCount::Place> place = {}) {
    // Braces, not make_unique: not every compiler we build with makes an aggregate from parentheses.
    auto connection = std::unique_ptr<Connection<Stream, Handler>>(
        new Connection<Stream, Handler>{std::move(stream), std::move(peer_ip), std::move(place), &limits, &handler});
    wait_for_request(std::move(connection));
}

}  // namespace web::http
