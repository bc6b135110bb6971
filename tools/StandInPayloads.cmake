# Stand-in archives with the shipped archives' layout, for builds without the product's own.
# The plug-in modules are real Windows x64 DLLs carrying the product version in their version
# resource, padded to the shipped modules' sizes unless QV_SMALL_PAYLOADS is on. The same sources
# give the same bytes in every build folder: no link time stamp, and a fixed image base (the
# linker would otherwise derive one from the output path).
find_program(MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc REQUIRED)
find_program(MINGW_WINDRES x86_64-w64-mingw32-windres REQUIRED)

set(stage "${CMAKE_BINARY_DIR}/stand_in")
file(MAKE_DIRECTORY "${stage}")

string(REPLACE "." ";" version_parts "${QV_PRODUCT_VERSION}")
list(LENGTH version_parts count)
while(count LESS 4)
    list(APPEND version_parts 0)
    math(EXPR count "${count} + 1")
endwhile()
list(JOIN version_parts "," QV_VERSION_COMMAS)
list(JOIN version_parts "." QV_VERSION_DOTTED)

configure_file(payload/module.rc.in "${stage}/module.rc" @ONLY)
configure_file(payload/moduleinfo.json.in "${stage}/moduleinfo.json" @ONLY)
configure_file(payload/desktop.ini "${stage}/desktop.ini" NEWLINE_STYLE CRLF)
qv_svg_to_ico("${CMAKE_CURRENT_SOURCE_DIR}/payload/plugin_icon.svg" "${stage}/Plugin.ico")

add_custom_command(OUTPUT "${stage}/module.dll"
    COMMAND "${MINGW_WINDRES}" -O coff -o "${stage}/module.res.o" "${stage}/module.rc"
    COMMAND "${MINGW_CC}" -shared -O2 -s -Wl,--no-insert-timestamp -Wl,--disable-auto-image-base
            -o "${stage}/module.dll" "${CMAKE_CURRENT_SOURCE_DIR}/payload/module.c" "${stage}/module.res.o"
    DEPENDS payload/module.c "${stage}/module.rc"
    COMMENT "Compiling the stand-in plug-in module"
    VERBATIM)

set(entry_time 2026-11-20T14:32:10)
set(b "${QV_BUNDLE_NAME}")
set(common_files "${stage}/desktop.ini" "${stage}/Plugin.ico")

# Each format's recipe: the shipped module's size (the small build keeps the bare DLL), and
# qv_stand_in_<id>(ARCHIVE MODULE), which packs the module into the archive as the format's
# bundle is laid out.
set(module_size_vst3 18151936)
function(qv_stand_in_vst3 archive module)
    add_custom_command(OUTPUT "${archive}"
        COMMAND qv_zip_pack "${archive}" ${entry_time}
                "${b}.vst3\\Contents\\"
                "${b}.vst3\\desktop.ini=${stage}/desktop.ini"
                "${b}.vst3\\Plugin.ico=${stage}/Plugin.ico"
                "${b}.vst3\\Contents\\Resources\\moduleinfo.json=${stage}/moduleinfo.json"
                "${b}.vst3\\Contents\\x86_64-win\\${b}.vst3=${module}"
        DEPENDS qv_zip_pack ${common_files} "${stage}/moduleinfo.json" "${module}"
        COMMENT "Packing vst3.zip"
        VERBATIM)
endfunction()

set(module_size_clap 17792512)
function(qv_stand_in_clap archive module)
    add_custom_command(OUTPUT "${archive}"
        COMMAND qv_zip_pack "${archive}" ${entry_time} "${b}.clap=${module}"
        DEPENDS qv_zip_pack "${module}"
        COMMENT "Packing clap.zip"
        VERBATIM)
endfunction()

set(module_size_aax 17955976)
function(qv_stand_in_aax archive module)
    add_custom_command(OUTPUT "${archive}"
        COMMAND qv_zip_pack "${archive}" ${entry_time}
                "${b}.aaxplugin\\Contents\\"
                "${b}.aaxplugin\\desktop.ini=${stage}/desktop.ini"
                "${b}.aaxplugin\\Plugin.ico=${stage}/Plugin.ico"
                "${b}.aaxplugin\\Contents\\x64\\${b}.aaxplugin=${module}"
        DEPENDS qv_zip_pack ${common_files} "${module}"
        COMMENT "Packing aax.zip"
        VERBATIM)
endfunction()

foreach(format IN LISTS QV_FORMAT_IDS)
    if(NOT COMMAND qv_stand_in_${format})
        message(FATAL_ERROR "The format table names ${format}, which has no stand-in recipe here")
    endif()
    set(size ${module_size_${format}})
    if(QV_SMALL_PAYLOADS)
        set(size 0)
    endif()
    add_custom_command(OUTPUT "${stage}/module_${format}.dll"
        COMMAND qv_pad_module "${stage}/module.dll" "${stage}/module_${format}.dll" ${size} ${format}
        DEPENDS qv_pad_module "${stage}/module.dll"
        VERBATIM)
    cmake_language(CALL qv_stand_in_${format} "${stage}/${format}.zip" "${stage}/module_${format}.dll")
    set(source_${format}.zip "${stage}/${format}.zip")
endforeach()
