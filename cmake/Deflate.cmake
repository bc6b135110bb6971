# libdeflate decodes each archive entry whole and computes CRC-32s, much faster than zlib's
# streaming inflate. Natively Debian's libdeflate-dev; for Windows the static library that
# scripts/mingw_deps.sh builds from Debian's source. Linked statically in both, as the executable
# ships alone. zlib stays for the framework and for entries too large to decode whole.
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate REQUIRED)
if(NOT TARGET qv_libdeflate)
    add_library(qv_libdeflate INTERFACE)
    target_include_directories(qv_libdeflate SYSTEM INTERFACE "${LIBDEFLATE_INCLUDE_DIR}")
    target_link_libraries(qv_libdeflate INTERFACE "${LIBDEFLATE_LIBRARY}")
endif()
