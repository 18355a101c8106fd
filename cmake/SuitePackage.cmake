# The Debian package: cpack -G DEB (in the build folder) makes desksuite_<version>_<arch>.deb from
# the install rules, installed under /usr. Library needs come from dpkg-shlibdeps; the programs
# the suite starts are named here.
include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME desksuite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Desk suite developers")
set(CPACK_PACKAGE_CONTACT "Desk suite developers <desksuite@example.org>")
# Debian's limits: a synopsis under 80 characters, description lines under 80.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculator, docks, disk images, slideshow, monitors and a launcher")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyo (a scientific calculator), KavelDock and its skins, dockhost and its\n"
    "docklings, Diskwright (disk images), Pictavo (slideshow), Heatbay and\n"
    "Strainbay (monitors), and the Wimble launcher with Ascender.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# The install script writes the prefix into launchers, entries and the polkit action, so the
# staging folder is only ever a DESTDIR, never the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision: the package is built from the suite's sources, not native to Debian, so its
# changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SUITE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installed stripped (SuiteInstallTime.cmake strips what CPack asks to); the debug information is
# left out of the package.
set(CPACK_STRIP_FILES ON)
# Programs and plug-ins started or loaded by name at run time, which dpkg-shlibdeps cannot see:
# the desktop's opener, hfsutils for Diskwright's volumes, pkexec for Ascender, dbus-send for
# kaveldock-addlink, Qt's image plug-ins for icon files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, hfsutils, pkexec, dbus-bin, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "pulseaudio | pipewire-pulse, pulseaudio-utils, xclip | xsel | wl-clipboard, gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-session-canberra, catfish | fsearch | searchmonkey")

include(CPack)
