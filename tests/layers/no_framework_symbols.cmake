# cmake -DNM=nm -DLIBRARY=lib.a -P no_framework_symbols.cmake
# Fails when an object of LIBRARY refers to a symbol of namespace merk::ui (the screen and the
# views), read from the demangled list of its undefined symbols.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -C --undefined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()
# A library of this project refers to others of it: a list without any shows that nm, or
# its demangling, has not read what it should have.
if(NOT symbols MATCHES "merk::")
    message(FATAL_ERROR "no undefined symbol of merk:: in ${LIBRARY}: the list is not read")
endif()
string(REGEX MATCHALL "[^\n]*merk::ui::[^\n]*" found "${symbols}")
if(found)
    list(REMOVE_DUPLICATES found)
    list(JOIN found "\n" found)
    message(FATAL_ERROR "${LIBRARY} refers to the framework: ${found}")
endif()
