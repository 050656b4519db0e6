#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace support {

/// A log sink that appends the bytes to `text` one by one, yielding between them, so that
/// writers who do not hold the log's lock would interleave their lines.
inline auto slow_sink(std::string& text) {
    return [&text](std::string_view bytes) {
        for (char c : bytes) {
            text += c;
            std::this_thread::yield();
        }
        return 0;
    };
}

}  // namespace support
