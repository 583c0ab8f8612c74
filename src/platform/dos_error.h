// DOS error numbers, the codes the table library and the run-time report use, from errno.
#pragma once

namespace merk {

// Maps an errno value to the DOS error number: ENOENT 2, ENOTDIR 3, EMFILE / ENFILE 4,
// EACCES / EPERM / EROFS / EISDIR / EEXIST 5, EBADF 6, EAGAIN / EWOULDBLOCK on a lock 33,
// ENOSPC / EFBIG / EDQUOT 101 (the run-time's disk write error), EIO 100, anything else 5.
int DosErrorFromErrno(int err);

} // namespace merk
