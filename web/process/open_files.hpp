#pragma once

/// The process's descriptors, made ready before main.
namespace web {

/// Raises the soft limit on open files to the hard limit; when that fails, the limit stays
/// as it was.
void raise_open_file_limit();

/// Opens /dev/null on each closed standard descriptor (0, 1, 2), so that no socket gets
/// its number: a banner or log line written to "standard output" would reach a client.
void reserve_standard_descriptors();

}  // namespace web
