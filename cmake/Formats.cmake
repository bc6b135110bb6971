# The format table (product/Formats.cmake), read once for the installer's build and for the
# tools' build, and the formats this product ships, QV_FORMATS: a list of the table's names in
# any order (every row unless set). A product need not ship every format the table knows: most
# makers have no AAX build. It gives:
#   QV_TABLE_FORMATS      every row's name, in slot order
#   QV_SHIPPED_FORMATS    the shipped names, in slot order
#   QV_FORMAT_IDS         the shipped names in lower case: the command line's words, the archives' stems
#   QV_FORMAT_ARCHIVES    the shipped archive file names (vst3.zip, ...)
#   QV_FORMAT_EXTENSIONS  the shipped bundle extensions
#   QV_UNSHIPPED_ARCHIVES the archive file names of the rows not shipped
# and qv_write_format_rows(FILE), which writes the whole table as C++ (readers/FormatRows.h.in),
# each row saying whether it is shipped: the settings file keeps every row's folder.
set(QV_TABLE_FORMATS)
set(qv_format_row_texts)
set(qv_format_row_extensions)
set(qv_format_table "${CMAKE_CURRENT_LIST_DIR}/../product/Formats.cmake")

macro(qv_format name extension folder module folder_library settings_place)
    list(APPEND QV_TABLE_FORMATS "${name}")
    list(APPEND qv_format_row_extensions "${extension}")
    list(APPEND qv_format_row_texts "\"${name}\", \"<id>\", \"${extension}\", \"${folder}\", \"${module}\", \"${folder_library}\", ${settings_place}")
endmacro()
include("${qv_format_table}")
list(LENGTH QV_TABLE_FORMATS QV_FORMAT_COUNT)

# "vst3.zip, clap.zip and aax.zip": a list of the table's words for messages.
function(qv_format_words out_var list_var last_joint)
    set(words ${${list_var}})
    list(POP_BACK words last)
    list(JOIN words ", " text)
    if(words)
        set(text "${text} ${last_joint} ")
    endif()
    set(${out_var} "${text}${last}" PARENT_SCOPE)
endfunction()

set(QV_FORMATS "${QV_TABLE_FORMATS}" CACHE STRING
    "The formats this product ships, from the format table (VST3;CLAP): a list, in any order")
qv_format_words(qv_known_formats QV_TABLE_FORMATS and)
if(QV_FORMATS STREQUAL "")
    message(FATAL_ERROR "QV_FORMATS is empty: a product ships at least one of ${qv_known_formats}")
endif()
set(qv_asked)
foreach(asked IN LISTS QV_FORMATS)
    string(TOUPPER "${asked}" asked_upper)
    set(found "")
    foreach(name IN LISTS QV_TABLE_FORMATS)
        string(TOUPPER "${name}" name_upper)
        if(name_upper STREQUAL asked_upper)
            set(found "${name}")
        endif()
    endforeach()
    if(found STREQUAL "")
        message(FATAL_ERROR "QV_FORMATS names \"${asked}\", which the format table does not have: "
                            "it knows ${qv_known_formats}")
    endif()
    if(found IN_LIST qv_asked)
        message(FATAL_ERROR "QV_FORMATS names ${found} twice")
    endif()
    list(APPEND qv_asked "${found}")
endforeach()

set(QV_SHIPPED_FORMATS)
set(QV_FORMAT_IDS)
set(QV_FORMAT_ARCHIVES)
set(QV_FORMAT_EXTENSIONS)
set(QV_UNSHIPPED_ARCHIVES)
set(qv_format_rows "")
foreach(name extension row IN ZIP_LISTS QV_TABLE_FORMATS qv_format_row_extensions qv_format_row_texts)
    string(TOLOWER "${name}" id)
    string(REPLACE "<id>" "${id}" row "${row}")
    if(name IN_LIST qv_asked)
        list(APPEND QV_SHIPPED_FORMATS "${name}")
        list(APPEND QV_FORMAT_IDS "${id}")
        list(APPEND QV_FORMAT_ARCHIVES "${id}.zip")
        list(APPEND QV_FORMAT_EXTENSIONS "${extension}")
        string(APPEND qv_format_rows "    { ${row}, true },\n")
    else()
        list(APPEND QV_UNSHIPPED_ARCHIVES "${id}.zip")
        string(APPEND qv_format_rows "    { ${row}, false },\n")
    endif()
endforeach()

function(qv_write_format_rows file)
    set(QV_FORMAT_ROWS "${qv_format_rows}")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../readers/FormatRows.h.in" "${file}" @ONLY)
endfunction()
