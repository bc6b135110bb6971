# Sources that more than one build compiles: the installer, the build's tools (which check the
# archives with the installer's own code) and the fuzzers.
#   QV_READER_SOURCES  the portable readers of outside input (readers/): juce_core, no OS calls
#   QV_UNPACK_SOURCES  with them, unpacking a bundle onto the build machine's disk (Linux)
set(qv_source_root "${CMAKE_CURRENT_LIST_DIR}/..")
set(QV_READER_SOURCES
    "${qv_source_root}/readers/EntryName.cpp"
    "${qv_source_root}/text/ListInWords.cpp"
    "${qv_source_root}/readers/NameCase.cpp"
    "${qv_source_root}/readers/PayloadBlock.cpp"
    "${qv_source_root}/readers/PeVersionReader.cpp"
    "${qv_source_root}/readers/SettingsDocument.cpp"
    "${qv_source_root}/readers/StrictText.cpp"
    "${qv_source_root}/readers/ZipDirectory.cpp"
    "${qv_source_root}/readers/ZipSkeleton.cpp")
set(QV_UNPACK_SOURCES
    "${qv_source_root}/installer/engine/BundleArchive.cpp"
    "${qv_source_root}/installer/engine/Crc32.cpp"
    "${qv_source_root}/installer/state/FileOperations.cpp"
    "${qv_source_root}/platform/FileSystem_linux.cpp"
    "${qv_source_root}/platform/FileWriter_linux.cpp"
    "${qv_source_root}/platform/LargeMemory_linux.cpp"
    "${qv_source_root}/platform/SystemError.cpp"
    "${qv_source_root}/platform/SystemError_linux.cpp")
# The folders their headers lie in.
set(QV_SHARED_INCLUDE_DIRS
    "${qv_source_root}/text" "${qv_source_root}/readers" "${qv_source_root}/platform" "${qv_source_root}/product"
    "${qv_source_root}/installer/state" "${qv_source_root}/installer/engine")
