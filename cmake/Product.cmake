# The product one build carries. Everything here is fixed at build time.
set(QV_PRODUCT_NAME "Nimbra 3" CACHE STRING "Name of the carried plug-in product")
set(QV_PRODUCT_VERSION "3.0.14" CACHE STRING "Version of the carried plug-in product")
set(QV_PRODUCT_PAGE_URL "https://shop.quorvane.example/products/nimbra-3"
    CACHE STRING "Link to the product's page on the maker's web shop")
set(QV_MANUAL_URL "https://files.quorvane.example/manuals/Nimbra-3-Manual.pdf"
    CACHE STRING "Direct link to the product manual (PDF)")
set(QV_PAYLOAD_DIR "" CACHE PATH
    "Folder holding vst3.zip, clap.zip and aax.zip from the product's build; empty: generate stand-ins")
option(QV_SMALL_PAYLOADS "Generate small stand-in payloads for quick builds" OFF)

# The product name becomes a file name in every install folder and a C++ string literal, so it
# may not carry path separators, quotes or anything a Windows file name forbids.
if(QV_PRODUCT_NAME STREQUAL "" OR QV_PRODUCT_NAME MATCHES "[<>:\"/\\\\|?*]"
   OR QV_PRODUCT_NAME MATCHES "^[. ]|[. ]$")
    message(FATAL_ERROR "QV_PRODUCT_NAME \"${QV_PRODUCT_NAME}\" is not usable as a file name")
endif()
if(NOT QV_PRODUCT_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "QV_PRODUCT_VERSION \"${QV_PRODUCT_VERSION}\" is not a dotted version of up to four numbers")
endif()
foreach(link QV_PRODUCT_PAGE_URL QV_MANUAL_URL)
    if(NOT ${link} MATCHES "^https?://[^\" \\\\]+$")
        message(FATAL_ERROR "${link} \"${${link}}\" is not a plain web link")
    endif()
endforeach()

set(QV_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/product/ProductInfo.h.in" "${QV_GENERATED_DIR}/ProductInfo.h" @ONLY)
