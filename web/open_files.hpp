#pragma once

namespace web {

/// Raises the soft limit on open files to the hard limit; when that fails, the limit stays
/// as it was.
void raise_open_file_limit();

}  // namespace web
