#pragma once

#include <functional>
#include <string_view>

#include "web/base/brief_lock.hpp"

namespace web {

/// Where the request log's lines go: each line in one write under a lock, so that lines of
/// requests served at once never interleave.
class LogOutput {
public:
    /// Takes bytes and reports the failure to write them: 0, or the error number.
    using Sink = std::function<int(std::string_view bytes)>;

    /// Lines go to `out`, with their colours when `colours` is set, else without them.
    /// A failed write is reported on `out` itself, and failing that on `fallback`.
    LogOutput(Sink out, bool colours, Sink fallback);

    /// Writes one whole line; a failure is reported as above and never reaches the caller.
    void write_line(std::string_view line);

private:
    BriefLock lock_;
    Sink out_;
    bool colours_;
    Sink fallback_;
};

/// A sink that writes all bytes to the descriptor, going on after partial writes and
/// signals. A broken pipe ends the process, as the signal does by default.
LogOutput::Sink descriptor_sink(int descriptor);

}  // namespace web
