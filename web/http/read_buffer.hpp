#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace web::http {

/// The bytes read from a connection and not yet used: they come in at the end and are
/// consumed from the front. Its size is fixed, and a request head must fit in it.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t capacity) : bytes_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

    std::size_t capacity() const { return capacity_; }
    /// The bytes waiting, as text and as the parser's mutable view.
    std::string_view view() const { return {bytes_.get() + begin_, end_ - begin_}; }
    std::span<char> pending() { return {bytes_.get() + begin_, end_ - begin_}; }
    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }
    bool full() const { return size() == capacity_; }
    /// Room from the first byte waiting to the end of the buffer, without moving anything.
    std::size_t room_from_front() const { return capacity_ - begin_; }

    /// The room after the waiting bytes, for the next read.
    std::span<char> free_space() { return {bytes_.get() + end_, capacity_ - end_}; }
    /// Takes in `count` bytes just read into `free_space`.
    void commit(std::size_t count) { end_ += count; }
    /// Drops `count` bytes from the front.
    void consume(std::size_t count);
    /// Moves the waiting bytes to the front, so that all the room lies behind them. This
    /// moves the bytes that views of a parsed head point to.
    void compact();
    void clear() { begin_ = end_ = 0; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace web::http
