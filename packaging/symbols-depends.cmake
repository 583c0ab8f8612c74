# The Debian dependencies of the calls the terminal adapter binds at run time. dpkg-shlibdeps
# sees only the libraries a program is linked with; the adapter opens ncursesw with dlopen and
# looks its calls up with dlsym, which searches the library and then the libraries it needs,
# in that order (ncursesw's terminfo calls and variables live in libtinfo). So each bound name
# is looked up the same way in the libraries' symbols files, and each package that provides
# one is declared with the newest minimum version among the names it provides.
#
# As a script, on files given:
#   cmake -DHEADER=FILE -DLIBRARIES="SONAME=SYMBOLS_FILE;..." -P symbols-depends.cmake
# prints the dependencies, or stops naming the calls no library provides.
cmake_minimum_required(VERSION 3.25)

# The library names of the calls and variables a header lists as X(Member, name).
function(merk_bound_names header out_names)
    # Read whole: each line of the list ends in a backslash, which would escape a list's ";".
    file(READ ${header} text)
    string(REGEX MATCHALL "\n *X\\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\\)" entries "${text}")
    set(names "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\n *X\\([A-Za-z0-9_]+, *([A-Za-z0-9_]+)\\)$" "\\1" name "${entry}")
        list(APPEND names ${name})
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "${header}: no bound call listed")
    endif()
    set(${out_names} ${names} PARENT_SCOPE)
endfunction()

# The part of the symbols file `file` that describes the library `soname`: its package in
# `out_package`, its symbol lines in `out_section`. Stops when the file does not describe it.
function(merk_symbols_section file soname out_package out_section)
    file(READ ${file} text)
    string(REPLACE "." "\\." pattern "${soname}")
    string(REGEX MATCH "(^|\n)${pattern} ([^ \n]+)[^\n]*\n" head "${text}")
    if(NOT head)
        message(FATAL_ERROR "${file} does not describe ${soname}")
    endif()
    set(package ${CMAKE_MATCH_2})
    string(FIND "${text}" "${head}" at)
    string(LENGTH "${head}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${text}" ${at} -1 rest)
    # The section ends where the next library's line starts (at the margin, not a symbol,
    # alternative, field or comment line).
    string(REGEX MATCH "\n[^ |*#\n][^\n]*" next "\n${rest}")
    if(next)
        string(FIND "\n${rest}" "${next}" end)
        string(SUBSTRING "\n${rest}" 0 ${end} rest)
    else()
        set(rest "\n${rest}")
    endif()
    set(${out_package} ${package} PARENT_SCOPE)
    set(${out_section} "${rest}" PARENT_SCOPE)
endfunction()

# True in `out` when Debian version `a` is newer than `b`.
function(merk_debian_version_newer a b out)
    execute_process(COMMAND dpkg --compare-versions ${a} gt ${b} RESULT_VARIABLE status)
    if(status EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# `names` looked up in `libraries`, a list of SONAME=SYMBOLS_FILE in the order dlsym searches
# them. `out_depends` is "PACKAGE (>= VERSION), ..." in the order the packages are first
# needed; `out_report` says how many names each package provides and which is the newest;
# `out_missing` lists the names none of them provides.
function(merk_symbols_depends names libraries out_depends out_report out_missing)
    set(sections "")
    foreach(entry IN LISTS libraries)
        string(REGEX MATCH "^([^=]+)=(.+)$" matched "${entry}")
        if(NOT matched)
            message(FATAL_ERROR "not SONAME=SYMBOLS_FILE: ${entry}")
        endif()
        merk_symbols_section(${CMAKE_MATCH_2} ${CMAKE_MATCH_1} package section_${CMAKE_MATCH_1})
        set(package_${CMAKE_MATCH_1} ${package})
        list(APPEND sections ${CMAKE_MATCH_1})
    endforeach()
    set(packages "")
    set(missing "")
    foreach(name IN LISTS names)
        set(found "")
        foreach(soname IN LISTS sections)
            # A symbol line may start with tags: " (arch=amd64)name@VERSION MINVER".
            string(REGEX MATCH "\n (\\([^)\n]*\\))?${name}@[^ \n]+ ([^ \n]+)" line
                   "${section_${soname}}")
            if(line)
                set(found ${soname})
                set(version ${CMAKE_MATCH_2})
                break()
            endif()
        endforeach()
        if(NOT found)
            list(APPEND missing ${name})
            continue()
        endif()
        set(package ${package_${found}})
        if(NOT package IN_LIST packages)
            list(APPEND packages ${package})
            set(min_${package} ${version})
            set(newest_${package} ${name})
        elseif(NOT version STREQUAL min_${package})
            merk_debian_version_newer(${version} ${min_${package}} newer)
            if(newer)
                set(min_${package} ${version})
                set(newest_${package} ${name})
            endif()
        endif()
        list(APPEND names_${package} ${name})
    endforeach()
    set(depends "")
    set(report "")
    foreach(package IN LISTS packages)
        list(APPEND depends "${package} (>= ${min_${package}})")
        list(LENGTH names_${package} count)
        list(APPEND report
             "${package} (>= ${min_${package}}) for ${count} names, the newest ${newest_${package}}")
    endforeach()
    list(JOIN depends ", " depends)
    list(JOIN report "; " report)
    set(${out_depends} "${depends}" PARENT_SCOPE)
    set(${out_report} "${report}" PARENT_SCOPE)
    set(${out_missing} "${missing}" PARENT_SCOPE)
endfunction()

# The installed library `soname` of this machine's package database, for the architecture
# `multiarch` (a directory name such as x86_64-linux-gnu; empty takes the first found): its
# file in `out_path` and its package's symbols file in `out_symbols`, both empty when no
# installed package holds it or the package has no symbols file.
function(merk_installed_library soname multiarch out_path out_symbols)
    set(${out_path} "" PARENT_SCOPE)
    set(${out_symbols} "" PARENT_SCOPE)
    execute_process(COMMAND dpkg-query -S "*/${soname}" OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REPLACE "\n" ";" owners "${owners}")
    set(chosen "")
    foreach(owner IN LISTS owners)
        if(NOT owner MATCHES "^([^ ,]+): (/.*/${soname})$")
            continue()
        endif()
        set(package ${CMAKE_MATCH_1})
        set(file ${CMAKE_MATCH_2})
        if(NOT chosen OR (multiarch AND file MATCHES "/${multiarch}/"))
            set(chosen ${package})
            set(path ${file})
        endif()
    endforeach()
    if(NOT chosen)
        return()
    endif()
    execute_process(COMMAND dpkg-query --control-path ${chosen} symbols
                    OUTPUT_VARIABLE symbols OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out_path} ${path} PARENT_SCOPE)
    if(symbols AND EXISTS ${symbols})
        set(${out_symbols} ${symbols} PARENT_SCOPE)
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    merk_bound_names(${HEADER} names)
    merk_symbols_depends("${names}" "${LIBRARIES}" depends report missing)
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "no library provides ${missing}")
    endif()
    message(STATUS "${depends}")
endif()

# The dependencies of the calls `header` lists when they are bound in `soname` (loaded with
# dlopen) as this machine's packages provide it: its library and then the libraries it needs,
# breadth first, as far as a name is still unbound. Empty when the package database does not
# hold the library (a build against a library of its own). Stops at a name that none of them
# provides: the adapter would fail to bind it when the full screen opens. `out_files` lists
# the symbols files read.
function(merk_loaded_library_depends header soname out_depends out_files)
    merk_bound_names(${header} names)
    set(queue ${soname})
    set(seen ${soname})
    set(libraries "")
    set(files "")
    set(depends "")
    set(missing ${names})
    while(queue AND missing)
        list(POP_FRONT queue library)
        merk_installed_library(${library} "${CMAKE_LIBRARY_ARCHITECTURE}" path symbols)
        if(NOT path)
            if(library STREQUAL soname)
                message(STATUS "${soname} is not in an installed package: the Debian package "
                               "names no dependency for it")
                set(${out_depends} "" PARENT_SCOPE)
                set(${out_files} "" PARENT_SCOPE)
                return()
            endif()
            continue()
        endif()
        if(symbols)
            list(APPEND libraries "${library}=${symbols}")
            list(APPEND files ${symbols})
            merk_symbols_depends("${names}" "${libraries}" depends report missing)
        endif()
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${path} OUTPUT_VARIABLE dump ERROR_QUIET)
        string(REGEX MATCHALL "NEEDED +[^ \n]+" needed "${dump}")
        foreach(entry IN LISTS needed)
            string(REGEX REPLACE "^NEEDED +" "" entry "${entry}")
            if(NOT entry IN_LIST seen)
                list(APPEND seen ${entry})
                list(APPEND queue ${entry})
            endif()
        endforeach()
    endwhile()
    if(missing)
        list(JOIN missing ", " missing)
        list(JOIN seen ", " seen)
        message(FATAL_ERROR "the terminal adapter binds ${missing}, which none of ${seen} "
                            "provides by the symbols files of their packages")
    endif()
    message(STATUS "The terminal library's calls need ${report}")
    set(${out_depends} "${depends}" PARENT_SCOPE)
    set(${out_files} "${files}" PARENT_SCOPE)
endfunction()
