# The libraries of a cross build, made from what Debian ships for the host: GoogleTest built from
# its sources in /usr/src/googletest, and the header-only ones, nlohmann-json and xxHash (which
# the sustained test's block format includes whole, XXH_INLINE_ALL), from an include folder that
# holds nothing else (Debian's nlohmann_json config names /usr/include, which would put the
# host's system headers in front of the cross compiler's).
set(KORVEX_JSON_INCLUDE ${PROJECT_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${KORVEX_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${KORVEX_JSON_INCLUDE}/nlohmann SYMBOLIC)
file(CREATE_LINK /usr/include/xxhash.h ${KORVEX_JSON_INCLUDE}/xxhash.h SYMBOLIC)
include_directories(SYSTEM ${KORVEX_JSON_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${KORVEX_JSON_INCLUDE})

if(KORVEX_WITH_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
