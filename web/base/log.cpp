#include "web/base/log.hpp"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "web/base/console.hpp"

namespace web::log {
namespace {

void write_line(std::string_view tag, std::string_view message, CallSite site) {
    // The line in one piece, so that lines of several threads never interleave.
    console::write_all(STDERR_FILENO, format_line(tag, message, site));
}

}  // namespace

std::string format_line(std::string_view tag, std::string_view message, CallSite site) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[64];  // room for any int the compiler can imagine in the fields
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%06ld ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec));

    std::string_view file = site.file;
    file.remove_prefix(file.rfind('/') + 1);  // npos + 1 is 0: a bare name stays whole

    std::string line = stamp;
    line.append(file).append(":").append(std::to_string(site.line)).append(": ");
    line.append(tag).append(message).append("\n");
    return line;
}

void fatal(std::string_view message, CallSite site) {
    write_line("[Fatal] ", message, site);
    std::_Exit(1);  // at once: no destructors run while other threads still serve
}

void panic(std::string_view message, CallSite site) { write_line("[Panic] ", message, site); }

void warn(std::string_view message, CallSite site) { write_line("[Warn] ", message, site); }

}  // namespace web::log
