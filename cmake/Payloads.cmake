# The payload archives, one a format, come out of tools/, a project of its own that is always built for
# the build machine, so the Windows cross-build gets the same generator and checker. It rebuilds
# incrementally on every build: a changed product setting or supplied archive is picked up, and
# an archive that breaks a rule fails the build.
include(ExternalProject)

set(QV_PAYLOAD_OUT "${CMAKE_BINARY_DIR}/payloads")
list(TRANSFORM QV_FORMAT_ARCHIVES PREPEND "${QV_PAYLOAD_OUT}/" OUTPUT_VARIABLE QV_PAYLOAD_FILES)    # in slot order

# The shipped list travels as one argument: "|" stands for the list's ";" until it arrives.
string(REPLACE ";" "|" shipped_formats "${QV_SHIPPED_FORMATS}")
ExternalProject_Add(qv_tools
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/tools"
    BINARY_DIR "${CMAKE_BINARY_DIR}/tools"
    CMAKE_ARGS
        --no-warn-unused-cli
        -DCMAKE_BUILD_TYPE=Release
        -DQV_BUNDLE_NAME=${QV_PRODUCT_DISPLAY_NAME}
        -DQV_PRODUCT_VERSION=${QV_PRODUCT_VERSION}
        -DQV_MAKER_COMPANY=${QV_MAKER_COMPANY}
        -DQV_PAYLOAD_DIR=${QV_PAYLOAD_DIR}
        -DQV_SMALL_PAYLOADS=${QV_SMALL_PAYLOADS}
        -DQV_PAYLOAD_OUT=${QV_PAYLOAD_OUT}
        -DQV_FORMATS=${shipped_formats}
    LIST_SEPARATOR |
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QV_PAYLOAD_FILES}
    USES_TERMINAL_BUILD ON)

# qv_carry_payloads(TARGET [SIGNED]): after each link, makes the target's lean copy beside it
# (TARGET_lean, carrying each archive's directory and none of the data), signs it for a SIGNED
# target where a certificate is set, then appends the archives, in slot order, and the lean copy
# to the target's file, as the block the program reads them from (readers/PayloadBlock.h). The
# target links again when an archive changes. For a signed target, call it before
# qv_sign_and_sum, so that the signature covers the archives.
set(QV_PAYLOAD_APPEND "${CMAKE_BINARY_DIR}/tools/qv_payload_append")
function(qv_carry_payloads target)
    set(lean "$<TARGET_FILE_DIR:${target}>/${target}_lean$<TARGET_FILE_SUFFIX:${target}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${target}>" "${lean}"
        COMMAND "${QV_PAYLOAD_APPEND}" --lean "${lean}" ${QV_PAYLOAD_FILES}
        COMMENT "Making the lean copy of $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
    if("SIGNED" IN_LIST ARGN AND COMMAND qv_sign)
        qv_sign(${target} "${lean}")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${QV_PAYLOAD_APPEND}" "$<TARGET_FILE:${target}>" "${lean}" ${QV_PAYLOAD_FILES}
        COMMENT "Carrying the plug-in archives and the lean copy in $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QV_PAYLOAD_FILES})
    add_dependencies(${target} qv_tools)
endfunction()
