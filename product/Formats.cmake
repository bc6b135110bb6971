# The plug-in formats the installer carries: one row each, in slot order, which is the order of
# the screen's rows, of the command line's lists, of the settings file's attributes and of the
# archives in the program's payload block. The rest of a format follows from its row:
#   its archive            <name in lower case>.zip, in QV_PAYLOAD_DIR and in the payload block
#   its command-line word  <name in lower case>
#   its settings attribute <name>_Path
#   its icon               resources/icons/icon_<name in lower case>.svg
#   its stand-in           qv_stand_in_<name in lower case>() in tools/StandInPayloads.cmake
# The version module is the file whose version resource gives the installed version as shown:
# empty for the bundle itself, or a path inside the bundle in which <bundle> stands for the
# bundle's name. A bundle itself that is a folder has no version to show; where its library lies
# inside it (the next column, empty for none), that library's version is the one that decides
# whether the copy is the carried one: a check, a repair.
# The settings file's attributes are written in their own order, which other installers of the
# maker's share: the last column gives each format's place in it.
# Read by the installer's build, by the tools' build and by scripts that need the formats.
#
#         name   bundle extension   default folder, below Common Files   version module            library of a folder bundle       place
qv_format(VST3   .vst3              "VST3"                               ""                        "Contents/x86_64-win/<bundle>"   1)
qv_format(CLAP   .clap              "CLAP"                               ""                        ""                               0)
qv_format(AAX    .aaxplugin         "Avid/Audio/Plug-Ins"                "Contents/x64/<bundle>"   ""                               2)
