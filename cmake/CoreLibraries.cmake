# SPDX-License-Identifier: GPL-3.0-or-later
# The rule that keeps the program's rules free of widgets: a library marked
# with talvero_core_library() may link Qt Core but neither Qt Gui nor
# anything built on it, directly or through another library. The check runs
# once every target is known and fails the configure step with the path of
# links that breaks the rule.

set_property(GLOBAL PROPERTY TALVERO_CORE_LIBRARIES "")

function(talvero_core_library target)
    set_property(GLOBAL APPEND PROPERTY TALVERO_CORE_LIBRARIES ${target})
endfunction()

set(TALVERO_GUI_LIBRARY_PATTERN
    "^Qt6?::(Gui|Widgets|PrintSupport|Pdf|PdfWidgets|Svg|SvgWidgets|OpenGL|OpenGLWidgets|Quick|Qml|Charts)$")

# Depth-first walk over the link libraries of target; chain is the path so
# far. Sets TALVERO_GUI_CHAIN in the caller's scope when a GUI library is
# reached, empty otherwise.
function(_talvero_find_gui target chain)
    set(TALVERO_GUI_CHAIN "" PARENT_SCOPE)
    if(target MATCHES "${TALVERO_GUI_LIBRARY_PATTERN}")
        set(TALVERO_GUI_CHAIN "${chain}" PARENT_SCOPE)
        return()
    endif()
    if(NOT TARGET ${target})
        return()
    endif()
    get_property(seen GLOBAL PROPERTY _TALVERO_SEEN)
    if(target IN_LIST seen)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY _TALVERO_SEEN ${target})
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        _talvero_find_gui(${aliased} "${chain}")
        set(TALVERO_GUI_CHAIN "${TALVERO_GUI_CHAIN}" PARENT_SCOPE)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    set(links "")
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND links ${interface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND links ${direct})
        endif()
    endif()
    foreach(link IN LISTS links)
        # $<LINK_ONLY:x> names a real dependency; other generator
        # expressions are configuration switches and are skipped.
        if(link MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
            set(link "${CMAKE_MATCH_1}")
        elseif(link MATCHES "^\\$<")
            continue()
        endif()
        _talvero_find_gui(${link} "${chain} -> ${link}")
        if(TALVERO_GUI_CHAIN)
            set(TALVERO_GUI_CHAIN "${TALVERO_GUI_CHAIN}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

function(talvero_check_core_libraries)
    get_property(core GLOBAL PROPERTY TALVERO_CORE_LIBRARIES)
    foreach(target IN LISTS core)
        set_property(GLOBAL PROPERTY _TALVERO_SEEN "")
        _talvero_find_gui(${target} "${target}")
        if(TALVERO_GUI_CHAIN)
            message(FATAL_ERROR
                "${target} must stay free of widgets, but links a GUI library: ${TALVERO_GUI_CHAIN}")
        endif()
    endforeach()
endfunction()
