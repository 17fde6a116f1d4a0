// Opening a name as a blocking open would, without blocking on a FIFO.
#pragma once

// open(name, flags, mode) for a file the run names.  A non-blocking open
// of a file under another's lease fails at once with EWOULDBLOCK, though
// the holder has been asked to give it up.  So while /proc/locks lists a
// lease or a delegation on the file, the open is tried again after naps
// that grow, until it succeeds or the system's lease-break time has
// passed (/proc/sys/fs/lease-break-time, 45 s where it cannot be read),
// after which the kernel breaks the lease itself.  Any other "would
// block" fails at once, as a blocking open would; where /proc/locks
// cannot be read, it is waited out like a lease.  No FIFO open fails
// that way, so a FIFO is still never waited for.
int openName(const char *name, int flags, int mode = 0);
