# Sources that more than one build compiles: the installer, the build's tools (which check the
# archives with the installer's own code) and the fuzzers.
#   QV_READER_SOURCES  the portable readers of outside input (readers/): juce_core, no OS calls
#   QV_UNPACK_SOURCES  with them, unpacking a bundle onto the build machine's disk (Linux)
set(qv_source_root "${CMAKE_CURRENT_LIST_DIR}/..")
set(QV_READER_SOURCES
    "${qv_source_root}/readers/EntryName.cpp"
    "${qv_source_root}/readers/ListInWords.cpp"
    "${qv_source_root}/readers/NameCase.cpp"
    "${qv_source_root}/readers/PayloadBlock.cpp"
    "${qv_source_root}/readers/PeVersionReader.cpp"
    "${qv_source_root}/readers/SettingsDocument.cpp"
    "${qv_source_root}/readers/StrictText.cpp"
    "${qv_source_root}/readers/ZipDirectory.cpp")
set(QV_UNPACK_SOURCES
    "${qv_source_root}/installer/BundleArchive.cpp"
    "${qv_source_root}/installer/FileOperations.cpp"
    "${qv_source_root}/platform/FileSystem_linux.cpp"
    "${qv_source_root}/platform/FileWriter_linux.cpp"
    "${qv_source_root}/platform/SystemError.cpp"
    "${qv_source_root}/platform/SystemError_linux.cpp")
