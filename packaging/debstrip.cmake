# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after the install into its staging tree: strips the
# executable as Debian's packaging does, without the compiler's .comment and
# .note sections.
file(GLOB_RECURSE executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(executable ${executables})
    execute_process(COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note --strip-unneeded
                            "${executable}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "strip ${executable} failed")
    endif()
endforeach()
