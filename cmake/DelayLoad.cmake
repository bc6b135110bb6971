# (Windows) The executable imports only KnownDLLs when it is loaded: Windows looks for any other
# DLL in the program's own folder first, and a Downloads folder may hold one of that name. Each
# DLL below gets a delay-loading import library of the same name, lib<name>.a, made from the
# system's import library, in a folder the linker searches before the system's: every target
# that links <name>, the framework included, then calls into it through a delay-load thunk, and
# the DLL is looked for at the first call, after app/StartupSafety_windows.cpp has narrowed the
# search to System32. A new dependency on a DLL that is neither here nor a KnownDLL fails
# tests/planted_dlls.sh.
if(NOT MINGW)
    return()
endif()

set(qv_delay_loaded_dlls comctl32 dxgi rstrtmgr version wininet winmm wsock32)

set(delay_lib_dir "${CMAKE_BINARY_DIR}/delay_load")
file(MAKE_DIRECTORY "${delay_lib_dir}")
foreach(dll IN LISTS qv_delay_loaded_dlls)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=lib${dll}.a
                    OUTPUT_VARIABLE system_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${system_lib}" OR NOT EXISTS "${system_lib}")
        message(FATAL_ERROR "The MinGW-w64 import library lib${dll}.a is missing")
    endif()
    set(delay_lib "${delay_lib_dir}/lib${dll}.a")
    # (IS_NEWER_THAN also holds when a file is missing.)
    if(EXISTS "${delay_lib}" AND NOT "${system_lib}" IS_NEWER_THAN "${delay_lib}"
       AND NOT "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${delay_lib}")
        continue()
    endif()

    # Every function the system's import library offers, under the same names.
    execute_process(COMMAND "${CMAKE_NM}" -g --defined-only "${system_lib}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[ \t]I __imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE "^[ \t]I __imp_" "")
    list(REMOVE_DUPLICATES imports)
    list(JOIN imports "\n" exports)
    file(WRITE "${delay_lib_dir}/${dll}.def" "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
    execute_process(COMMAND "${CMAKE_DLLTOOL}" --input-def "${delay_lib_dir}/${dll}.def" --output-delaylib "${delay_lib}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Searched before the system's folders, which the compiler adds after every -L.
add_link_options("-L${delay_lib_dir}")
