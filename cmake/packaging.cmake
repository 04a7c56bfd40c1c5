# What `cmake --install` puts in place, and the packages CPack builds from it:
#  - on Linux, veskar-cli, its manual page, veskar-extcap in Wireshark's extcap folder, and the
#    copyright file and changelog a Debian package carries; `cpack -G DEB` in the build folder
#    makes veskar-cli_<version>_<arch>.deb;
#  - on Windows, veskar.exe, veskar-cli.exe, veskar-extcap.exe, simdevice.exe and a short
#    README, side by side;
#    `cpack -G ZIP` in the build folder makes veskar-<version>-win32.zip (or -win64).
include(GNUInstallDirs)

if(WIN32)
    install(TARGETS veskar veskar-cli veskar-extcap simdevice RUNTIME DESTINATION .)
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
    # Wireshark's own extcap folder, where it finds veskar-extcap for every user: on Debian
    # /usr/lib/<multiarch>/wireshark/extcap (Wireshark 4.0).
    if(CMAKE_LIBRARY_ARCHITECTURE)
        set(extcap_dir lib/${CMAKE_LIBRARY_ARCHITECTURE}/wireshark/extcap)
    else()
        set(extcap_dir ${CMAKE_INSTALL_LIBDIR}/wireshark/extcap)
    endif()
    install(TARGETS veskar-extcap RUNTIME DESTINATION ${extcap_dir})
    # Manual pages and a native package's changelog are installed compressed, as Debian's policy
    # asks (gzip -9n: the best compression, no name or time stamp in the file).
    set(man_page ${CMAKE_BINARY_DIR}/veskar-cli.1.gz)
    add_custom_command(OUTPUT ${man_page}
        COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/cli/veskar-cli.1 > ${man_page}
        DEPENDS ${CMAKE_SOURCE_DIR}/cli/veskar-cli.1
        COMMENT "Compressing the manual page")
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
    set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
    add_custom_command(OUTPUT ${changelog}
        COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/changelog > ${changelog}
        DEPENDS ${CMAKE_BINARY_DIR}/changelog
        COMMENT "Compressing the changelog")
    # The manual page, and the package's changelog beside it.
    add_custom_target(veskar-cli-man ALL DEPENDS ${man_page} ${changelog})
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # The copyright file (Debian's machine-readable format) and the changelog, where Debian
    # keeps a package's documents.
    set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/veskar-cli)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog} DESTINATION ${doc_dir})

    set(CPACK_PACKAGE_NAME veskar-cli)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # veskar-extcap is of use only with Wireshark.
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS wireshark)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veskar developers <veskar@example.org>")
    # Installed programs are stripped of their symbols, as Debian's policy asks.
    set(CPACK_STRIP_FILES ON)
    # The extended description in lines of at most 80 characters; one string, as separate
    # arguments of set() would make a list, joined with semicolons.
    set(CPACK_PACKAGE_DESCRIPTION "veskar-cli reads the byte stream of the Veskar I2C monitoring device
from a serial port, cuts it into transactions and shows, records or converts
them: live rows, rotating tab-separated logs, csv, JSON lines and Wireshark
pcap or pcapng, with filters, statistics and losses reported, never silent.
veskar-extcap adds the device to Wireshark's list of capture interfaces.")
endif()

set(CPACK_PACKAGE_VENDOR "Veskar")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monitor, record and convert I2C bus traffic")
set(CPACK_PACKAGE_CONTACT "veskar@example.org")
include(CPack)
