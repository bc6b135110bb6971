# The maker: its name, which names the folders that every one of its installers shares (the
# settings file, the log, the locks), and the company its words are signed with. Not a build
# setting: every installer of the maker's, old and new, must find the same folders.
set(QV_MAKER_NAME "Quorvane")
set(QV_MAKER_COMPANY "Quorvane, Inc.")
set(QV_MAKER_INSTALLER "${QV_MAKER_NAME} Plugin Manager")
configure_file("${CMAKE_SOURCE_DIR}/product/MakerInfo.h.in" "${QV_GENERATED_DIR}/MakerInfo.h" @ONLY)
