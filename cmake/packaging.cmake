# What `cmake --install` puts in place, and the packages CPack builds from it:
#  - on Linux, veskar-cli and its manual page; `cpack -G DEB` in the build folder makes
#    veskar-cli_<version>_<arch>.deb;
#  - on Windows, veskar.exe, veskar-cli.exe, simdevice.exe and a short README, side by side;
#    `cpack -G ZIP` in the build folder makes veskar-<version>-win32.zip (or -win64).
include(GNUInstallDirs)

if(WIN32)
    install(TARGETS veskar veskar-cli simdevice RUNTIME DESTINATION .)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt.in
        ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
    set(CPACK_PACKAGE_NAME veskar)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(CPACK_SYSTEM_NAME win32)
    else()
        set(CPACK_SYSTEM_NAME win64)
    endif()
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    install(TARGETS veskar-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Manual pages are installed compressed, as Debian's policy asks.
    set(man_page ${CMAKE_BINARY_DIR}/veskar-cli.1.gz)
    add_custom_command(OUTPUT ${man_page}
        COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/cli/veskar-cli.1 > ${man_page}
        DEPENDS ${CMAKE_SOURCE_DIR}/cli/veskar-cli.1
        COMMENT "Compressing the manual page")
    add_custom_target(veskar-cli-man ALL DEPENDS ${man_page})
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    set(CPACK_PACKAGE_NAME veskar-cli)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veskar developers <veskar@example.org>")
    # One string: separate arguments of set() would make a list, joined with semicolons.
    set(CPACK_PACKAGE_DESCRIPTION "veskar-cli reads the byte stream of the Veskar I2C monitoring \
device from a serial port, cuts it into transactions and shows, records or converts them: live \
rows, rotating tab-separated logs, csv, JSON lines and Wireshark pcap, with filters, statistics \
and losses reported, never silent.")
endif()

set(CPACK_PACKAGE_VENDOR "Veskar")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monitor, record and convert I2C bus traffic")
set(CPACK_PACKAGE_CONTACT "veskar@example.org")
include(CPack)
