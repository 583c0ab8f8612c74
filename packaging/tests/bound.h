// The names a loader binds, in the layout of the terminal adapter's list.
#define BOUND_NAMES(X)                                                                             \
    X(Open, lib_open)                                                                              \
    X(Wide, lib_wide)                                                                              \
    X(Info, info_get)                                                                              \
    X(Later, info_later)                                                                           \
    X(Rows, ROWS)
