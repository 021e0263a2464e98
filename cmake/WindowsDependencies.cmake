# The dependencies of the Windows build (cross build with mingw-w64). Debian carries no mingw
# build of SQLite and no CMake packages of the header-only libraries for the target; their own
# folders and Debian's SQLite source serve instead. Defines dtg_sqlite, utf8cpp,
# nlohmann_json::nlohmann_json and CLI11::CLI11 as the Linux build's packages do.

# Every program stands alone: a static libstdc++, libgcc and winpthread. Linked against the DLLs
# instead, a program that does not find them beside it exits at once and says nothing.
add_link_options(-static)

# SQLite: the single-file form made from Debian's `sqlite3` source package in the version of the
# installed libsqlite3-dev, kept in the build folder by version (scripts/sqlite-amalgamation.sh).
enable_language(C)
set(DTG_SQLITE_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sqlite-amalgamation.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DTG_SQLITE_SCRIPT})
execute_process(
    COMMAND bash ${DTG_SQLITE_SCRIPT} ${CMAKE_BINARY_DIR}/sqlite
    OUTPUT_VARIABLE DTG_SQLITE_DIR
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE DTG_SQLITE_RESULT)
if(NOT DTG_SQLITE_RESULT EQUAL 0 OR NOT EXISTS ${DTG_SQLITE_DIR}/sqlite3.c)
    message(FATAL_ERROR "SQLite for Windows could not be made from Debian's source package")
endif()
message(STATUS "SQLite for Windows: ${DTG_SQLITE_DIR}")

# The compile options of Debian's own build (SQLITE_SECURE_DELETE, SQLITE_USE_URI,
# SQLITE_MAX_VARIABLE_NUMBER, ...), taken from its debian/rules: both builds then behave alike.
file(READ ${DTG_SQLITE_DIR}/debian-rules DTG_SQLITE_RULES)
string(REGEX MATCHALL "-DSQLITE_[A-Z0-9_]+(=[0-9]+)?" DTG_SQLITE_OPTIONS "${DTG_SQLITE_RULES}")
list(TRANSFORM DTG_SQLITE_OPTIONS REPLACE "^-D" "")
list(REMOVE_DUPLICATES DTG_SQLITE_OPTIONS)
message(STATUS "SQLite options: ${DTG_SQLITE_OPTIONS}")

add_library(dtg_sqlite_amalgamation STATIC ${DTG_SQLITE_DIR}/sqlite3.c)
target_compile_definitions(dtg_sqlite_amalgamation PRIVATE ${DTG_SQLITE_OPTIONS})
# Pages are read and written at a position set before the call, not through an OVERLAPPED
# structure: under wine every ReadFile or WriteFile given one asks the wine server to post a
# completion, a round trip per page that made the location log's sort ahead 2.5 to 7 times
# slower than on Linux (a run stood still before the last table, waiting for it). Each
# connection has its own file handles, used by one thread at a time, so a seek and its transfer
# are never split.
target_compile_definitions(dtg_sqlite_amalgamation PRIVATE SQLITE_WIN32_NO_OVERLAPPED)
# SQLite's code is not ours to warn about; optimised in every build type, as the library the
# Linux build links is, so that tests under wine run at its speed.
target_compile_options(dtg_sqlite_amalgamation PRIVATE -w -O2 -g0)
target_include_directories(dtg_sqlite_amalgamation SYSTEM PUBLIC ${DTG_SQLITE_DIR})
target_link_libraries(dtg_sqlite_amalgamation PUBLIC Threads::Threads)
add_library(dtg_sqlite INTERFACE)
target_link_libraries(dtg_sqlite INTERFACE dtg_sqlite_amalgamation)

# Header-only libraries. /usr/include itself must not be on the mingw include path (glibc's
# headers break the build), so each is reached through a folder of its own: utfcpp has one,
# nlohmann-json and CLI11 get a folder with a link to theirs.
add_library(utf8cpp INTERFACE)
target_include_directories(utf8cpp SYSTEM INTERFACE /usr/include/utf8cpp)

foreach(DTG_HEADERS nlohmann CLI)
    set(DTG_HEADER_DIR ${CMAKE_BINARY_DIR}/header-only/${DTG_HEADERS})
    file(MAKE_DIRECTORY ${DTG_HEADER_DIR})
    file(CREATE_LINK /usr/include/${DTG_HEADERS} ${DTG_HEADER_DIR}/${DTG_HEADERS} SYMBOLIC)
endforeach()
add_library(dtg_nlohmann_json INTERFACE)
target_include_directories(dtg_nlohmann_json SYSTEM INTERFACE
    ${CMAKE_BINARY_DIR}/header-only/nlohmann)
add_library(nlohmann_json::nlohmann_json ALIAS dtg_nlohmann_json)
add_library(dtg_cli11 INTERFACE)
target_include_directories(dtg_cli11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/header-only/CLI)
add_library(CLI11::CLI11 ALIAS dtg_cli11)
