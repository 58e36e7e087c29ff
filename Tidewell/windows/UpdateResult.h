#pragma once
// The outcome of one update run. The numbers are fixed: the simulation
// switches name these results, and the entry point maps them to exit codes.

enum class UpdateResult : int {
  // The new executable stands at the launcher's path and the backup is gone.
  COMPLETE_SUCCESS = 0,
  // The new executable stands at the launcher's path; the previous one is
  // still there under the backup name.
  LEFTOVER_BACKUP = 1,
  // Nothing was moved: the previous executable is still in place (a run that
  // cannot see it there never ends in this result).
  BACKUP_FAILED = 2,
  // The new executable did not move in; the previous one was put back.
  ROLLED_BACK = 3,
  // The new executable did not move in and the previous one could not be put
  // back: no executable stands at the launcher's path, the previous one (if
  // there was one) is under the backup name.
  COMPLETE_FAILURE = 4,
};
