# The three payload archives come out of tools/, a project of its own that is always built for
# the build machine, so the Windows cross-build gets the same generator and checker. It rebuilds
# incrementally on every build: a changed product setting or supplied archive is picked up, and
# an archive that breaks a rule fails the build.
include(ExternalProject)

set(QV_PAYLOAD_OUT "${CMAKE_BINARY_DIR}/payloads")
set(QV_PAYLOAD_FILES "${QV_PAYLOAD_OUT}/aax.zip" "${QV_PAYLOAD_OUT}/clap.zip" "${QV_PAYLOAD_OUT}/vst3.zip")

ExternalProject_Add(qv_tools
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/tools"
    BINARY_DIR "${CMAKE_BINARY_DIR}/tools"
    CMAKE_ARGS
        --no-warn-unused-cli
        -DCMAKE_BUILD_TYPE=Release
        -DQV_BUNDLE_NAME=${QV_PRODUCT_DISPLAY_NAME}
        -DQV_PRODUCT_VERSION=${QV_PRODUCT_VERSION}
        -DQV_PAYLOAD_DIR=${QV_PAYLOAD_DIR}
        -DQV_SMALL_PAYLOADS=${QV_SMALL_PAYLOADS}
        -DQV_PAYLOAD_OUT=${QV_PAYLOAD_OUT}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QV_PAYLOAD_FILES}
    USES_TERMINAL_BUILD ON)
