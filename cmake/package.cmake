# `cpack -G DEB` builds lomir_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
# One package per backend, each installing the program `lomir`: GTK 3's is
# `lomir`, GTK 4's `lomir-gtk4`, and either replaces the other.
set(LOMIR_PACKAGE_gtk3 lomir)
set(LOMIR_PACKAGE_gtk4 lomir-gtk4)
set(CPACK_PACKAGE_NAME ${LOMIR_PACKAGE_${LOMIR_PLATFORM}})
set(other_packages ${LOMIR_PACKAGE_gtk3} ${LOMIR_PACKAGE_gtk4})
list(REMOVE_ITEM other_packages ${CPACK_PACKAGE_NAME})
list(JOIN other_packages ", " other_packages)
set(CPACK_DEBIAN_PACKAGE_CONFLICTS "${other_packages}")
set(CPACK_DEBIAN_PACKAGE_REPLACES "${other_packages}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The maker")
set(CPACK_PACKAGE_CONTACT "The maker <support@maker.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop workstation for the maker's studio web application")
set(CPACK_PACKAGE_DESCRIPTION
    "The LOMIR workstation opens the maker's studio web application in a native\n"
    "window and gives its pages a fixed, access-controlled set of native\n"
    "functions: window facts and events, standard folders, dropped files, menus.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://maker.example/studio/")
# Library dependencies come from the program's own links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web content process runs in bubblewrap's sandbox, with a filtered
# session bus; the program refuses to show the studio without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# The menu title is Chinese; without a CJK font it shows as empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
include(CPack)
