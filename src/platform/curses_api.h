// The ncursesw calls of the terminal adapter, bound when the full screen first opens.
#pragma once

#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>
#include <term.h>

namespace merk {

// Each call and variable of the library the adapter uses, as member and library name. The
// command line never opens the full screen, so it never loads the library: loading it and its
// terminfo library would be a tenth of every short run.
#define MERK_CURSES_NAMES(X)                                                                       \
    X(Beep, beep)                                                                                  \
    X(Cbreak, cbreak)                                                                              \
    X(Clearok, clearok)                                                                            \
    X(CursSet, curs_set)                                                                           \
    X(DefProgMode, def_prog_mode)                                                                  \
    X(Delscreen, delscreen)                                                                        \
    X(Doupdate, doupdate)                                                                          \
    X(Endwin, endwin)                                                                              \
    X(HasColors, has_colors)                                                                       \
    X(InitPair, init_pair)                                                                         \
    X(Intrflush, intrflush)                                                                        \
    X(Keypad, keypad)                                                                              \
    X(Newterm, newterm)                                                                            \
    X(Noecho, noecho)                                                                              \
    X(Nonl, nonl)                                                                                  \
    X(ResizeTerm, resize_term)                                                                     \
    X(Scrollok, scrollok)                                                                          \
    X(SetTerm, set_term)                                                                           \
    X(Setcchar, setcchar)                                                                          \
    X(StartColor, start_color)                                                                     \
    X(Tigetnum, tigetnum)                                                                          \
    X(Tigetstr, tigetstr)                                                                          \
    X(Tputs, tputs)                                                                                \
    X(UseTioctl, use_tioctl)                                                                       \
    X(WaddWchnstr, wadd_wchnstr)                                                                   \
    X(Wmove, wmove)                                                                                \
    X(Wnoutrefresh, wnoutrefresh)                                                                  \
    X(Colors, COLORS)                                                                              \
    X(ColorPairs, COLOR_PAIRS)                                                                     \
    X(Cols, COLS)                                                                                  \
    X(Lines, LINES)                                                                                \
    X(Curscr, curscr)                                                                              \
    X(Stdscr, stdscr)

// Pointers to the library's functions, and to its variables (`*Cols`), typed by its header.
struct TCursesApi {
#define MERK_CURSES_MEMBER(member, name) decltype(&::name) member = nullptr;
    MERK_CURSES_NAMES(MERK_CURSES_MEMBER)
#undef MERK_CURSES_MEMBER
};

// The calls of the shared library `library` (a run-time name such as "libncursesw.so.6"),
// loaded by the first call that finds them all and kept for the rest of the run; nullptr, with
// `problem` in words, when the library or one of its names cannot be found.
const TCursesApi* LoadCurses(const char* library, std::string& problem);

} // namespace merk
