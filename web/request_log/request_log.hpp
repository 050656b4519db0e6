#pragma once

#include <memory>

#include "web/context.hpp"
#include "web/request_log/clock_text.hpp"
#include "web/request_log/output.hpp"

namespace web {

/// Creates the request log: a handler that passes each request on, writes the Error answer
/// for an error that ended the chain, and writes the request's line on standard output,
/// with colours when standard output shows them now. Its clock task refreshes the time
/// text every 500 ms from now on.
Handler make_request_log();

/// The request log writing to `output`, with the time of day that `clock` holds; it starts
/// no clock task of its own.
Handler make_request_log(std::shared_ptr<LogOutput> output, std::shared_ptr<const ClockText> clock);

}  // namespace web
