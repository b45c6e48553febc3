# SPDX-License-Identifier: GPL-3.0-or-later
# The rules that keep the program's rules free of widgets. A library marked
# with talvero_core_library() may link Qt Core but neither Qt Gui nor
# anything built on it, directly or through another library. A library
# marked with talvero_gui_library() may draw and print (Qt Gui and
# PrintSupport) but links no widgets, directly or through another library of
# ours. The check runs once every target is known and fails the configure
# step with the path of links that breaks a rule.

set_property(GLOBAL PROPERTY TALVERO_CORE_LIBRARIES "")
set_property(GLOBAL PROPERTY TALVERO_GUI_LIBRARIES "")

function(talvero_core_library target)
    set_property(GLOBAL APPEND PROPERTY TALVERO_CORE_LIBRARIES ${target})
endfunction()

function(talvero_gui_library target)
    set_property(GLOBAL APPEND PROPERTY TALVERO_GUI_LIBRARIES ${target})
endfunction()

# What a library of talvero_gui_library() must not reach. Qt's own targets
# are not walked into: PrintSupport carries Qt's print dialogs and so links
# Widgets itself, which the rule accepts, since it asks for what our code
# links, not for what Qt's printing is made of.
set(TALVERO_WIDGETS_LIBRARY_PATTERN
    "^Qt6?::(Widgets|PdfWidgets|SvgWidgets|OpenGLWidgets|Quick|QuickWidgets|Qml)$")

set(TALVERO_GUI_LIBRARY_PATTERN
    "^Qt6?::(Gui|Widgets|PrintSupport|Pdf|PdfWidgets|Svg|SvgWidgets|OpenGL|OpenGLWidgets|Quick|Qml|Charts)$")

# Depth-first walk over the link libraries of target; chain is the path so
# far. Sets TALVERO_GUI_CHAIN in the caller's scope when a GUI library is
# reached, empty otherwise.
# The pattern is TALVERO_FORBIDDEN_PATTERN of the caller; with
# TALVERO_SKIP_QT set, Qt's own targets end the walk.
function(_talvero_find_gui target chain)
    set(TALVERO_GUI_CHAIN "" PARENT_SCOPE)
    if(target MATCHES "${TALVERO_FORBIDDEN_PATTERN}")
        set(TALVERO_GUI_CHAIN "${chain}" PARENT_SCOPE)
        return()
    endif()
    if(NOT TARGET ${target})
        return()
    endif()
    if(TALVERO_SKIP_QT AND target MATCHES "^Qt6?::")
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

# Checks every library listed in the global property against pattern;
# skipQt: Qt's own targets end the walk. what says the rule in the message.
function(_talvero_check_libraries property pattern skipQt what)
    set(TALVERO_FORBIDDEN_PATTERN "${pattern}")
    set(TALVERO_SKIP_QT ${skipQt})
    get_property(libraries GLOBAL PROPERTY ${property})
    foreach(target IN LISTS libraries)
        set_property(GLOBAL PROPERTY _TALVERO_SEEN "")
        _talvero_find_gui(${target} "${target}")
        if(TALVERO_GUI_CHAIN)
            message(FATAL_ERROR "${target} ${what}: ${TALVERO_GUI_CHAIN}")
        endif()
    endforeach()
endfunction()

function(talvero_check_core_libraries)
    _talvero_check_libraries(TALVERO_CORE_LIBRARIES "${TALVERO_GUI_LIBRARY_PATTERN}" FALSE
        "must stay free of widgets, but links a GUI library")
    _talvero_check_libraries(TALVERO_GUI_LIBRARIES "${TALVERO_WIDGETS_LIBRARY_PATTERN}" TRUE
        "may draw and print but must link no widgets, and links")
endfunction()
