#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace support {

/// A connection without a socket: the client's bytes come in the pieces given, one piece
/// (or what fits of it) per read, and then the connection ends with `end`; what the server
/// writes is collected. Every operation completes at once, through the executor. Copies
/// share one connection, so a test keeps one to look at what the server did with another.
class MemoryStream {
public:
    using executor_type = asio::any_io_executor;

    MemoryStream(executor_type executor, std::vector<std::string> pieces, std::error_code end = asio::error::eof)
        : executor_(std::move(executor)), state_(std::make_shared<State>(std::move(pieces), end)) {}

    executor_type get_executor() const { return executor_; }

    /// Everything the server wrote.
    const std::string& written() const { return state_->written; }
    /// The number of writes, to see which answers shared one.
    std::size_t writes() const { return state_->writes; }
    /// Whether the server read every piece.
    bool drained() const { return state_->next == state_->pieces.size(); }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
            [this](auto handler, const Buffers& into) {
                State& s = *state_;
                std::error_code error;
                std::size_t count = 0;
                if (s.next == s.pieces.size()) {
                    error = s.end;
                } else {
                    count = asio::buffer_copy(into, asio::buffer(s.pieces[s.next]) + s.offset);
                    s.offset += count;
                    if (s.offset == s.pieces[s.next].size()) ++s.next, s.offset = 0;
                }
                complete(std::move(handler), error, count);
            },
            token, buffers);
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
            [this](auto handler, const Buffers& from) {
                std::string& written = state_->written;
                const std::size_t before = written.size();
                written.resize(before + asio::buffer_size(from));
                asio::buffer_copy(asio::buffer(written.data() + before, written.size() - before), from);
                ++state_->writes;
                complete(std::move(handler), std::error_code(), written.size() - before);
            },
            token, buffers);
    }

private:
    template <class Handler>
    void complete(Handler handler, std::error_code error, std::size_t count) {
        asio::post(executor_, [handler = std::move(handler), error, count]() mutable { std::move(handler)(error, count); });
    }

    struct State {
        State(std::vector<std::string> pieces, std::error_code end) : pieces(std::move(pieces)), end(end) {}
        std::vector<std::string> pieces;
        std::error_code end;
        std::size_t next = 0;
        std::size_t offset = 0;
        std::string written;
        std::size_t writes = 0;
    };

    executor_type executor_;
    std::shared_ptr<State> state_;
};

}  // namespace support
