#pragma once
// The file log: makes the log system write every line to a text file, one
// record per line, each flushed as soon as it is written.
//
// Errors: none are reported. A folder that cannot be created or a file that
// cannot be opened leaves a sink installed that discards everything (the held
// lines included); the run goes on without a log. Throws only what its callees
// throw: the conversion of the path to UTF-16 and allocation failures.
//
// Call it from one thread, not concurrently with itself.

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace logging {

// Creates the file's missing folders through fs, opens the file (emptying it
// unless append is true) and installs its sink, which first receives every
// line held since the start of the process. The file is opened by its UTF-16
// name, in text mode (a line ends in CR LF on Windows, also inside a
// message), and other processes may read and write it meanwhile. A later call
// switches to the new file and closes the former one; it replays nothing.
void initFileLogging(quarvel::filesystem::base_filesystem& fs, const quarvel::filesystem::path& logFile,
                     bool append);

}  // namespace logging

using logging::initFileLogging;
