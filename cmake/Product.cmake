# The product one build carries. Everything here is fixed at build time.
qv_format_words(archive_words QV_FORMAT_ARCHIVES and)
set(QV_PRODUCT_NAME "Nimbra 3" CACHE STRING "Name of the carried plug-in product")
set(QV_PRODUCT_VERSION "3.0.14" CACHE STRING "Version of the carried plug-in product, as shown")
set(QV_PRODUCT_PAGE_URL "https://shop.quorvane.example/products/nimbra-3"
    CACHE STRING "Link to the product's page on the maker's web shop")
set(QV_MANUAL_URL "https://files.quorvane.example/manuals/Nimbra-3-Manual.pdf"
    CACHE STRING "Direct link to the product manual (PDF)")
set(QV_LICENCE_FILE "${CMAKE_SOURCE_DIR}/resources/licence/template_eula.txt" CACHE FILEPATH
    "The maker's licence agreement: a UTF-8 text file, paragraphs separated by empty lines")
set(QV_SUPPORT_EMAIL "support@quorvane.example" CACHE STRING "The maker's support e-mail address (the E-MAIL tile)")
set(QV_COMMUNITY_URL "https://community.quorvane.example/discord-invite"
    CACHE STRING "Link to the maker's community (the Discord tile)")
set(QV_PAYLOAD_DIR "" CACHE PATH
    "Folder holding ${archive_words} from the product's build; empty: generate stand-ins")
option(QV_SMALL_PAYLOADS "Generate small stand-in payloads for quick builds" OFF)
option(QV_RELEASE "A build to ship: refuse stand-in payloads and placeholder links" OFF)

# Every product setting ends up in C++ string literals, and the name in file names in every
# install folder, in CMake lists (;) and in the archive tool's NAME=SOURCE arguments (=). Text is
# carried as UTF-8 from here to the file system.
string(ASCII 127 control_characters)
foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    string(APPEND control_characters "${character}")
endforeach()
function(qv_refuse_unusable variable forbidden what)
    string(FIND "${${variable}}" ";" semicolon)
    string(REGEX MATCH "[${control_characters}${forbidden}]" found "${${variable}}")
    if(semicolon GREATER_EQUAL 0)
        set(found "\";\"")
    elseif(found MATCHES "[${control_characters}]")
        set(found "a control character")
    elseif(NOT found STREQUAL "")
        set(found "\"${found}\"")
    endif()
    if(NOT found STREQUAL "")
        message(SEND_ERROR "${variable} \"${${variable}}\" holds ${found}, which ${what} cannot carry")
    endif()
endfunction()

if(QV_PRODUCT_NAME STREQUAL "")
    message(SEND_ERROR "QV_PRODUCT_NAME is empty")
endif()
qv_refuse_unusable(QV_PRODUCT_NAME "<>:\"/\\\\|?*=" "a file name in every install folder")
if(QV_PRODUCT_NAME MATCHES "^[. ]|[. ]$")
    message(SEND_ERROR "QV_PRODUCT_NAME \"${QV_PRODUCT_NAME}\" starts or ends with a dot or a space, "
                       "which Windows drops from file names")
endif()
if(QV_PRODUCT_VERSION STREQUAL "")
    message(SEND_ERROR "QV_PRODUCT_VERSION is empty")
endif()
qv_refuse_unusable(QV_PRODUCT_VERSION "\"\\\\" "the installer's text")

# The name is shown, and its bundles are named, with its first underscore as a space. Worked out
# once here, so the archives' check, the stand-ins, the program and the tests agree.
string(FIND "${QV_PRODUCT_NAME}" "_" underscore)
set(QV_PRODUCT_DISPLAY_NAME "${QV_PRODUCT_NAME}")
if(underscore GREATER_EQUAL 0)
    string(SUBSTRING "${QV_PRODUCT_NAME}" 0 ${underscore} before)
    math(EXPR after_start "${underscore} + 1")
    string(SUBSTRING "${QV_PRODUCT_NAME}" ${after_start} -1 after)
    set(QV_PRODUCT_DISPLAY_NAME "${before} ${after}")
endif()

# A supplied folder may hold archives of formats this product does not ship (one folder for
# several products, say): they stay where they are.
qv_format_words(shipped_words QV_SHIPPED_FORMATS and)
foreach(archive IN LISTS QV_UNSHIPPED_ARCHIVES)
    if(NOT QV_PAYLOAD_DIR STREQUAL "" AND EXISTS "${QV_PAYLOAD_DIR}/${archive}")
        message(WARNING "The payload folder ${QV_PAYLOAD_DIR} holds ${archive}, which this installer does not carry: "
                        "QV_FORMATS ships ${shipped_words} only")
    endif()
endforeach()

if(QV_PAYLOAD_DIR STREQUAL "")
    if(QV_RELEASE)
        message(SEND_ERROR "QV_RELEASE is on but QV_PAYLOAD_DIR is empty: a release carries the product's "
                           "own ${archive_words}, not stand-ins")
    endif()
    message(WARNING "QV_PAYLOAD_DIR is empty: this build carries generated stand-in plug-ins, not the product. "
                    "Set it to the folder holding the product's ${archive_words}.")
    # Only the stand-in modules need the version as the numbers of a version resource.
    if(NOT QV_PRODUCT_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
        message(SEND_ERROR "QV_PRODUCT_VERSION \"${QV_PRODUCT_VERSION}\" is not a dotted version of up to four "
                           "numbers, which the generated stand-in modules need; a product's own archives may "
                           "carry any version text")
    endif()
endif()

foreach(link QV_PRODUCT_PAGE_URL QV_MANUAL_URL)
    if(NOT ${link} MATCHES "^https?://[^\" \\\\]+$")
        message(SEND_ERROR "${link} \"${${link}}\" is not a plain web link")
    endif()
endforeach()
if(NOT QV_COMMUNITY_URL MATCHES "^https://[^\" \\\\]+$")
    message(SEND_ERROR "QV_COMMUNITY_URL \"${QV_COMMUNITY_URL}\" is not a plain https:// link")
endif()
# What a mailto: link carries as it is, with no escaping: no "%", "?", "&", "#" or "/", one "@",
# and a domain of dotted names.
set(local_part "[A-Za-z0-9!$'*+=^_`{|}~-]+")
set(domain_name "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
if(NOT QV_SUPPORT_EMAIL MATCHES "^${local_part}(\\.${local_part})*@${domain_name}(\\.${domain_name})+$")
    message(SEND_ERROR "QV_SUPPORT_EMAIL \"${QV_SUPPORT_EMAIL}\" is not an e-mail address a mailto: link can carry "
                       "(name@domain.tld, without %, ?, &, # or /)")
endif()

# The maker's words: placeholders under quorvane.example and the template licence are warned
# about, and refused for a release.
function(qv_placeholder_given setting what)
    if(QV_RELEASE)
        message(SEND_ERROR "QV_RELEASE is on but ${setting} is still ${what}")
    endif()
    message(WARNING "${setting} is ${what}; set it to the maker's own.")
endfunction()
foreach(setting QV_PRODUCT_PAGE_URL QV_MANUAL_URL QV_COMMUNITY_URL QV_SUPPORT_EMAIL)
    if(${setting} MATCHES "^(https?://([^/]*\\.)?|[^@]*@([^/]*\\.)?)quorvane\\.example([:/]|$)")
        qv_placeholder_given(${setting} "the placeholder ${${setting}}")
    endif()
endforeach()
set(QV_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/product/ProductInfo.h.in" "${QV_GENERATED_DIR}/ProductInfo.h" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/product/InstallerInfo.h.in" "${QV_GENERATED_DIR}/InstallerInfo.h" @ONLY)
