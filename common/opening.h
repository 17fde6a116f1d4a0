// Opening a name as a blocking open would, without blocking on a FIFO.
#pragma once

// open(name, flags, mode) for a file the run names.
// A non-blocking open of a file under another's lease fails at once with
// EWOULDBLOCK, though the holder has been asked to give the lease up.
// While /proc/locks lists a lease or a delegation on the file, the open is
// tried again after growing naps.  It gives up when the system's
// lease-break time has passed (/proc/sys/fs/lease-break-time, 45 s where
// it cannot be read): the kernel breaks the lease then.  Any other "would
// block" fails at once, as a blocking open would.  Where /proc/locks
// cannot be read, every "would block" is waited out as a lease.  A FIFO
// open never fails so, and a FIFO is never waited for.
int openName(const char *name, int flags, int mode = 0);
