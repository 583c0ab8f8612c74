// errno to DOS error numbers.
#include "platform/dos_error.h"

#include <cerrno>

namespace merk {

// Folds errno values into a few DOS error numbers, several sharing one: ELOOP and ENAMETOOLONG
// count as a bad path, 3, while EACCES takes the default, 5.
int DosErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EBADF:
        return 6;
    case EAGAIN:
    case EDEADLK:
        return 33;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return 101;
    case EIO:
        return 100;
    default:
        return 5;
    }
}

} // namespace merk
