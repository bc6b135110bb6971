# The framework comes from Debian's juce-modules-source. Its modules are compiled once, into
# qv_juce; our libraries see them through one of two include views:
#   qv_juce_core_api - juce_core only, so GUI code in the core library fails to compile;
#   qv_juce_gui_api  - every module the program uses.
file(GLOB juce_config_dirs /usr/lib/*/cmake/JUCE-*)
find_package(JUCE CONFIG REQUIRED PATHS ${juce_config_dirs} NO_CMAKE_FIND_ROOT_PATH)

# Debian strips the framework's bundled zlib, libpng and libjpeg; the system's (or, for Windows,
# the ones scripts/mingw_deps.sh built) take their place.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

add_library(qv_juce_config INTERFACE)
target_compile_definitions(qv_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1>)

# The framework does not depend on the product's settings, so a second build of the same target
# with other settings (the maker's tests make some) may take it ready-made from a first build.
set(QV_FRAMEWORK_FROM "" CACHE PATH "A build of these sources for the same target whose compiled framework this build links")
if(QV_FRAMEWORK_FROM)
    add_library(qv_juce STATIC IMPORTED)
    set_target_properties(qv_juce PROPERTIES IMPORTED_LOCATION "${QV_FRAMEWORK_FROM}/libqv_juce.a")
    if(WIN32)
        # What the modules ask MinGW to link (their mingwLibs), as the framework's own build does.
        target_link_libraries(qv_juce INTERFACE qv_juce_config ZLIB::ZLIB PNG::PNG JPEG::JPEG
                                                dxgi uuid wsock32 wininet version ole32 ws2_32 oleaut32 imm32 comdlg32 shlwapi rpcrt4 winmm)
    else()
        find_package(Freetype REQUIRED)
        find_package(Threads REQUIRED)
        target_link_libraries(qv_juce INTERFACE qv_juce_config Freetype::Freetype ZLIB::ZLIB PNG::PNG JPEG::JPEG
                                                rt ${CMAKE_DL_LIBS} Threads::Threads)
    endif()
else()
    add_library(qv_juce STATIC)
    target_link_libraries(qv_juce
        PRIVATE juce::juce_gui_basics ZLIB::ZLIB PNG::PNG JPEG::JPEG
        PUBLIC qv_juce_config)
    set_target_properties(qv_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

set(juce_core_view "${CMAKE_BINARY_DIR}/juce_core_view")
file(MAKE_DIRECTORY "${juce_core_view}")
file(CREATE_LINK "${JUCE_MODULES_DIR}/juce_core" "${juce_core_view}/juce_core" SYMBOLIC)

add_library(qv_juce_core_api INTERFACE)
target_include_directories(qv_juce_core_api SYSTEM INTERFACE "${juce_core_view}")
target_link_libraries(qv_juce_core_api INTERFACE qv_juce)

add_library(qv_juce_gui_api INTERFACE)
target_include_directories(qv_juce_gui_api SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_link_libraries(qv_juce_gui_api INTERFACE qv_juce)
