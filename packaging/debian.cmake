# The Debian package: `cmake --build <build> --target package` writes
# quillane_<version>_<arch>.deb into the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR "Quillane Audio Works")
set(CPACK_PACKAGE_CONTACT "Quillane Audio Works <packages@quillane.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quillane.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of the extended description are kept under 80 columns, as dpkg and
# apt show them unwrapped.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quillane designs the multiple-feedback active bandpass filter: one"
    "operational amplifier, two equal capacitors and three resistors."
    "From a wanted centre frequency, gain and Q and a chosen capacitor value it"
    "computes the three resistances; from the capacitor and the preferred"
    "resistor values picked afterwards it computes the centre frequency, gain"
    "and Q the circuit really has."
    ""
    "Tables of the E12 and E24 preferred-value series and a guide to octave-band"
    "frequencies and the Q that suits them are included.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the fonts the windows are drawn with, and
# the platform plugins, which Qt loads at run time where shlibdeps cannot see
# them and without which the program cannot open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

include(CPack)
