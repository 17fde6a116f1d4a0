// Opening a name as a blocking open would, without blocking on a FIFO.
#pragma once

// open(name, flags, mode) for a file the run names.  A non-blocking open
// of a file under a conflicting lease fails at once with EWOULDBLOCK,
// although the holder has already been asked to give the lease up; such
// an open is tried again after naps that grow, until it succeeds or the
// system's lease-break time (/proc/sys/fs/lease-break-time, 45 s where it
// cannot be read) has passed, after which the kernel breaks the lease
// itself.  No FIFO open fails that way, so a FIFO is still never waited
// for.
int openName(const char *name, int flags, int mode = 0);
