# One test executable for the code (GoogleTest, run under Wine for the Windows build), and
# script tests that check the payload archives with independent tools.
option(QV_BUILD_TESTS "Build the tests" ON)
if(QV_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
