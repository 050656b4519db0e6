/*
 * Readies the process's descriptors: the soft open-file limit rises to the hard one, and closed
 * standard descriptors get /dev/null.
 */
#include "web/process/open_files.hpp"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace web {

void raise_open_file_limit() {
    rlimit limit{};
    // Equal limits leave nothing to raise.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void reserve_standard_descriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);  // takes the lowest: this one
}

}  // namespace web
