#pragma once

#include <array>
#include <asio/buffer.hpp>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace web::http {

/// The responses waiting to go out in one gather write: heads and small bodies copied in,
/// larger and constant bodies referenced where they lie.
class OutputQueue {
public:
    explicit OutputQueue(std::size_t capacity) : capacity_(capacity) { copied_.reserve(capacity); }

    std::size_t capacity() const { return capacity_; }
    /// The copied bytes, to append to.
    std::string& copied() { return copied_; }
    /// Room left for copies before the queue is full.
    std::size_t room() const { return copied_.size() < capacity_ ? capacity_ - copied_.size() : 0; }
    /// Queues `bytes` where they lie, behind what is queued so far; they must stay valid
    /// until the queue is sent. Only when not `full()`.
    void reference(std::string_view bytes);

    bool empty() const { return copied_.empty() && references_ == 0; }
    /// Whether it must be sent before more is queued.
    bool full() const { return copied_.size() >= capacity_ || references_ == referenced_.size(); }

    /// Everything queued, in order, as the buffers of one write.
    std::span<const asio::const_buffer> buffers();
    /// Empties the queue once it has been sent.
    void clear();

private:
    struct Reference {
        std::size_t offset;  ///< the copied bytes queued before it
        std::string_view bytes;
    };

    std::size_t capacity_;
    std::string copied_;
    std::array<Reference, 16> referenced_{};
    std::size_t references_ = 0;
    std::array<asio::const_buffer, 2 * 16 + 1> gather_{};
};

}  // namespace web::http
