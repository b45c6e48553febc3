# SPDX-License-Identifier: GPL-3.0-or-later
# The rule that every library links what its files include: a file of
# src/<a>/ that includes "<b>/..." of another library of ours makes <b> one
# of the libraries <a> itself links. A library that builds only because the
# executable happens to link both leaves every other user of it (a test, a
# tool, a benchmark) with unresolved symbols. The check reads the sources at
# configure time, once every target is known, and fails the configure step
# with each file and the link it lacks.

# talvero_check_include_links(<library folders...>)
function(talvero_check_include_links)
    set(libraries ${ARGN})
    set(faults "")
    foreach(library IN LISTS libraries)
        if(NOT TARGET ${library})
            continue()
        endif()
        get_target_property(sources ${library} SOURCES)
        get_target_property(source_dir ${library} SOURCE_DIR)
        get_target_property(links ${library} LINK_LIBRARIES)
        if(NOT links)
            set(links "")
        endif()
        foreach(source IN LISTS sources)
            if(NOT IS_ABSOLUTE "${source}")
                set(source "${source_dir}/${source}")
            endif()
            # Generated sources do not exist yet and include nothing of ours.
            if(NOT source MATCHES "\\.(h|cpp)$" OR NOT EXISTS "${source}")
                continue()
            endif()
            file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*$" "\\1" used "${line}")
                if(NOT used STREQUAL library AND used IN_LIST libraries AND NOT used IN_LIST links)
                    file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source}")
                    list(APPEND faults "${shown} includes ${used}/ but ${library} does not link ${used}")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(faults)
        list(REMOVE_DUPLICATES faults)
        list(JOIN faults "\n  " shown)
        message(FATAL_ERROR "Every library links what its files include:\n  ${shown}")
    endif()
endfunction()
