# CLI11, the header-only parser of veskar-cli's command line: Debian's libcli11-dev installs it in
# /usr/include/CLI. The build reaches it through a folder of its own that holds only a link to
# that folder, so that the cross builds take the same headers without /usr/include (and glibc's
# headers with it) on mingw's include path. On Windows itself, point VESKAR_CLI11_INCLUDE_DIR at
# the folder that holds CLI/CLI.hpp of a CLI11 copy (2.1 or later; its include/ folder).
set(VESKAR_CLI11_INCLUDE_DIR "" CACHE PATH
    "The folder that holds CLI11's CLI/CLI.hpp (empty: Debian's /usr/include/CLI)")

if(VESKAR_CLI11_INCLUDE_DIR)
    set(cli11_include_dir ${VESKAR_CLI11_INCLUDE_DIR})
elseif(EXISTS /usr/include/CLI/CLI.hpp)
    set(cli11_include_dir ${CMAKE_BINARY_DIR}/cli11)
    file(MAKE_DIRECTORY ${cli11_include_dir})
    file(CREATE_LINK /usr/include/CLI ${cli11_include_dir}/CLI SYMBOLIC)
endif()
if(NOT cli11_include_dir OR NOT EXISTS ${cli11_include_dir}/CLI/CLI.hpp)
    message(FATAL_ERROR "CLI11 not found: install Debian's libcli11-dev (scripts/setup.sh does), "
                        "or set VESKAR_CLI11_INCLUDE_DIR to the folder that holds CLI/CLI.hpp")
endif()

add_library(veskar_cli11 INTERFACE)
# A system folder: CLI11's own code is not held to our warnings.
target_include_directories(veskar_cli11 SYSTEM INTERFACE ${cli11_include_dir})
