# The latest entry of a changelog in Debian's format: its head "NAME (VERSION) ...; urgency=..."
# must name `name` and `version`, and its trailer " -- NAME <ADDRESS>  Day, DD Mon YYYY ..."
# gives the release date, set as YYYY-MM-DD in `out_date`. Anything else stops the build.
#
# As a script: cmake -DCHANGELOG=FILE -DNAME=N -DVERSION=V -P changelog.cmake prints the date.
function(merk_changelog_release file name version out_date)
    file(STRINGS ${file} heads REGEX "^[a-z0-9][a-z0-9.+-]* \\(")
    file(STRINGS ${file} trailers REGEX "^ -- ")
    if(NOT heads OR NOT trailers)
        message(FATAL_ERROR "${file}: no changelog entry")
    endif()
    list(GET heads 0 head)
    list(GET trailers 0 trailer)
    if(NOT head MATCHES "^${name} \\(([^)]+)\\) [^;]+; urgency=")
        message(FATAL_ERROR "${file}: the latest entry is not one of ${name}: ${head}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL version)
        message(FATAL_ERROR "${file}: the latest entry is version ${CMAKE_MATCH_1}, project() "
                            "says ${version}; add an entry for the release")
    endif()
    if(NOT trailer MATCHES
       "^ -- [^<]+<[^>]+>  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "${file}: the latest entry's trailer has no date: ${trailer}")
    endif()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    if(month LESS 0)
        message(FATAL_ERROR "${file}: no month ${CMAKE_MATCH_2}: ${trailer}")
    endif()
    math(EXPR month "${month} + 1")
    if(month LESS 10)
        set(month 0${month})
    endif()
    set(${out_date} ${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    merk_changelog_release(${CHANGELOG} ${NAME} ${VERSION} date)
    message(STATUS "${date}")
endif()
