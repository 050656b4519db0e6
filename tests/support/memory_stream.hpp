#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/socket_base.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace support {

/// A connection without a socket: the client's bytes come in the pieces given, one piece
/// (or what fits of it) per read, and then the connection ends with `end`; what the server
/// writes is collected. Every operation completes at once, through the executor.
class MemoryStream {
public:
    using executor_type = asio::any_io_executor;

    MemoryStream(executor_type executor, std::vector<std::string> pieces, std::error_code end = asio::error::eof)
        : executor_(std::move(executor)), pieces_(std::move(pieces)), end_(end) {}

    executor_type get_executor() const { return executor_; }

    /// Everything the server wrote.
    const std::string& written() const { return written_; }
    /// The number of writes, to see which answers shared one.
    std::size_t writes() const { return writes_; }
    /// Whether the server read every piece.
    bool drained() const { return next_ == pieces_.size(); }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
            [this](auto handler, const Buffers& into) {
                std::error_code error;
                std::size_t count = 0;
                if (next_ == pieces_.size()) {
                    error = end_;
                } else {
                    count = asio::buffer_copy(into, asio::buffer(pieces_[next_]) + offset_);
                    offset_ += count;
                    if (offset_ == pieces_[next_].size()) ++next_, offset_ = 0;
                }
                complete(std::move(handler), error, count);
            },
            token, buffers);
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
            [this](auto handler, const Buffers& from) {
                const std::size_t before = written_.size();
                written_.resize(before + asio::buffer_size(from));
                asio::buffer_copy(asio::buffer(written_.data() + before, written_.size() - before), from);
                ++writes_;
                complete(std::move(handler), std::error_code(), written_.size() - before);
            },
            token, buffers);
    }

    template <class Token>
    auto async_wait(asio::socket_base::wait_type, Token&& token) {
        return asio::async_initiate<Token, void(std::error_code)>(
            [this](auto handler) {
                asio::post(executor_, [handler = std::move(handler)]() mutable { std::move(handler)(std::error_code()); });
            },
            token);
    }

private:
    template <class Handler>
    void complete(Handler handler, std::error_code error, std::size_t count) {
        asio::post(executor_, [handler = std::move(handler), error, count]() mutable { std::move(handler)(error, count); });
    }

    executor_type executor_;
    std::vector<std::string> pieces_;
    std::error_code end_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
    std::string written_;
    std::size_t writes_ = 0;
};

}  // namespace support
