# The window's languages: the catalogues in resources/languages (gettext .po, one a language)
# are checked against the messages the sources pass to tr() and compiled into the executable
# (scripts/catalogues.py): a missing or broken translation fails the build, naming the file and
# the message. For Japanese and Chinese, Noto Sans CJK is cut down to exactly the characters
# their catalogues and the maker's licences in them use (fontTools' subsetter) and embedded with the other resources.
find_program(QV_XGETTEXT xgettext REQUIRED)
find_program(QV_MSGFMT msgfmt REQUIRED)
# The system's Python, which Debian's python3-fonttools extends.
find_program(QV_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(QV_CJK_FONT_DIR "/usr/share/fonts/opentype/noto" CACHE PATH "Where NotoSansCJK-Regular.ttc is (Debian's fonts-noto-cjk)")
if(NOT EXISTS "${QV_CJK_FONT_DIR}/NotoSansCJK-Regular.ttc")
    message(FATAL_ERROR "QV_CJK_FONT_DIR (${QV_CJK_FONT_DIR}) holds no NotoSansCJK-Regular.ttc: install fonts-noto-cjk")
endif()

file(GLOB QV_WORDS_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/ui/*.cpp" "${CMAKE_SOURCE_DIR}/ui/*.h" "${CMAKE_SOURCE_DIR}/look/*.cpp" "${CMAKE_SOURCE_DIR}/app/*.cpp")
file(GLOB QV_CATALOGUES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/languages/*.po")
set(QV_CATALOGUE_SOURCE "${QV_GENERATED_DIR}/Catalogues.cpp")
set(characters "${QV_GENERATED_DIR}/characters")
add_custom_command(
    OUTPUT "${QV_CATALOGUE_SOURCE}" "${characters}/ja.txt" "${characters}/zh_CN.txt"
    COMMAND "${QV_SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/scripts/catalogues.py"
            --po-dir "${CMAKE_SOURCE_DIR}/resources/languages" --pot "${QV_GENERATED_DIR}/messages.pot"
            --cpp "${QV_CATALOGUE_SOURCE}" --characters "${characters}"
            --text "ja=${QV_GENERATED_DIR}/licence_ja.txt" --text "zh_CN=${QV_GENERATED_DIR}/licence_zh_CN.txt"
            ${QV_WORDS_SOURCES}
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/catalogues.py" ${QV_CATALOGUES} ${QV_WORDS_SOURCES}
            "${QV_GENERATED_DIR}/licence_ja.txt" "${QV_GENERATED_DIR}/licence_zh_CN.txt"
    COMMENT "Checking and compiling the window's catalogues"
    VERBATIM)

# One subset a script: Japanese and Chinese draw some of the same characters differently.
set(QV_CJK_FONTS "")
foreach(pair "ja;0;jp" "zh_CN;2;sc")
    list(GET pair 0 language)
    list(GET pair 1 number)
    list(GET pair 2 script)
    set(font "${QV_GENERATED_DIR}/fonts/NotoSansCJK${script}-Subset.otf")
    add_custom_command(
        OUTPUT "${font}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${QV_GENERATED_DIR}/fonts"
        COMMAND "${QV_SYSTEM_PYTHON}" -m fontTools.subset "${QV_CJK_FONT_DIR}/NotoSansCJK-Regular.ttc"
                --font-number=${number} --text-file=${characters}/${language}.txt --output-file=${font}
                --layout-features=kern,liga,locl,palt --no-hinting --desubroutinize
        DEPENDS "${characters}/${language}.txt"
        COMMENT "Cutting Noto Sans CJK ${script} down to the characters of ${language}"
        VERBATIM)
    list(APPEND QV_CJK_FONTS "${font}")
endforeach()
add_custom_target(qv_catalogues DEPENDS "${QV_CATALOGUE_SOURCE}" ${QV_CJK_FONTS})
