// Locks (flock) that keep runs apart: the working directory's, one run at
// a time, with the caller's own lock behind the same door; and a result
// file's, while another program may be writing it.
#pragma once

// Takes an exclusive lock on fd, waiting about two seconds for whoever
// holds it: nobody can stop a run by holding one for good.  False when it
// is still held then (errno EWOULDBLOCK).  True when locked, and where
// fd's file system has no locks at all.
bool lockBriefly(int fd);

// Locks the working directory for the rest of the run, as lockBriefly
// does, so that no two runs in one directory mix their files:
// - a caller that holds the directory exclusively itself covers the run,
//   and every run it starts: no lock is taken;
// - a caller that holds it shared keeps every run out, at once;
// - where the directory cannot be opened or has no locks, the locks of
//   the result files are all there is.
// False, after saying so on standard error, when the run must not go on.
bool claimWorkingDirectory();
