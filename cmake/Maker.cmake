# The maker: its name, which names the folders that every one of its installers shares (the
# settings file, the log, the locks), and the company its words are signed with. Not a build
# setting: every installer of the maker's, old and new, must find the same folders.
set(QV_MAKER_NAME "Quorvane")
set(QV_MAKER_COMPANY "Quorvane, Inc.")
set(QV_MAKER_INSTALLER "${QV_MAKER_NAME} Plugin Manager")
# The key of the product's entry among the installed apps, and its winget ProductCode: made from
# the maker and the product, the same for every version, never random.
set(QV_APPS_ENTRY_KEY "${QV_MAKER_NAME} ${QV_PRODUCT_DISPLAY_NAME}")
configure_file("${CMAKE_SOURCE_DIR}/product/MakerInfo.h.in" "${QV_GENERATED_DIR}/MakerInfo.h" @ONLY)
