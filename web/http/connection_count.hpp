#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace web::http {

/// The connections being served at once, idle ones included, held to a limit.
class ConnectionCount {
public:
    /// One connection's place in the count, given back when it ends.
    class Place {
    public:
        explicit Place(ConnectionCount& count) : count_(&count) {}
        Place(Place&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
        Place& operator=(Place&&) = delete;
        ~Place() {
            if (count_) count_->count_.fetch_sub(1, std::memory_order_relaxed);
        }

    private:
        ConnectionCount* count_;
    };

    /// A place for one more connection; nothing when `limit` are being served.
    std::optional<Place> enter(std::size_t limit) {
        if (count_.fetch_add(1, std::memory_order_relaxed) < limit) return Place(*this);
        count_.fetch_sub(1, std::memory_order_relaxed);
        return std::nullopt;
    }

private:
    std::atomic<std::size_t> count_{0};
};

}  // namespace web::http
