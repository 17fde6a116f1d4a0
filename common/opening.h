// Opening a name as a blocking open would, without blocking on a FIFO.
#pragma once

// open(name, flags, mode) for a file the run names, flags holding
// O_NONBLOCK, so that no FIFO or terminal is waited for.
// A non-blocking open of a file under another's lease fails at once with
// EWOULDBLOCK, though the holder has been asked to give the lease up.  The
// very file is then opened once more, through a path descriptor of it and
// without O_NONBLOCK, if it is a regular file: the kernel waits for the
// lease exactly as a blocking open of that file would, up to its
// lease-break time, on any file system and in any namespace.  A "would
// block" that persists, a file system's own, fails then, and so does any
// where /proc is missing (no path descriptor can be opened again).  The
// retry needs the name to lead to the file once more; a FIFO's open never
// fails so.
int openName(const char *name, int flags, int mode = 0);
