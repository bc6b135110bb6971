# The format table (product/Formats.cmake), read once for the installer's build and for the
# tools' build. It gives, in slot order:
#   QV_FORMATS            the names (VST3, ...)
#   QV_FORMAT_IDS         the same in lower case: the command line's words, the archives' stems
#   QV_FORMAT_ARCHIVES    the archive file names (vst3.zip, ...)
#   QV_FORMAT_EXTENSIONS  the bundle extensions
# and qv_write_format_rows(FILE), which writes the table as C++ (product/FormatRows.h.in).
set(QV_FORMATS)
set(QV_FORMAT_IDS)
set(QV_FORMAT_ARCHIVES)
set(QV_FORMAT_EXTENSIONS)
set(qv_format_rows "")
set(qv_format_table "${CMAKE_CURRENT_LIST_DIR}/../product/Formats.cmake")

macro(qv_format name extension folder module settings_place)
    string(TOLOWER "${name}" qv_format_id)
    list(APPEND QV_FORMATS "${name}")
    list(APPEND QV_FORMAT_IDS "${qv_format_id}")
    list(APPEND QV_FORMAT_ARCHIVES "${qv_format_id}.zip")
    list(APPEND QV_FORMAT_EXTENSIONS "${extension}")
    string(APPEND qv_format_rows "    { \"${name}\", \"${qv_format_id}\", \"${extension}\", \"${folder}\", \"${module}\", ${settings_place} },\n")
endmacro()
include("${qv_format_table}")
list(LENGTH QV_FORMATS QV_FORMAT_COUNT)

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

function(qv_write_format_rows file)
    set(QV_FORMAT_ROWS "${qv_format_rows}")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../product/FormatRows.h.in" "${file}" @ONLY)
endfunction()
