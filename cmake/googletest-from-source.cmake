# GoogleTest for a cross build: Debian ships its sources (libgtest-dev), which are compiled here
# with the target's compiler into static libraries under the names find_package(GTest) gives.
set(TAVREN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest and GoogleMock sources")
if(NOT EXISTS ${TAVREN_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${TAVREN_GTEST_SOURCE} (package libgtest-dev)")
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)
add_subdirectory(${TAVREN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Its code generation at the build's -O3 took twice as long as at -Og, the level of the test
# programs themselves (tests/CMakeLists.txt); what it runs is the tests' bookkeeping.
foreach(library gtest gtest_main gmock gmock_main)
  target_compile_options(${library} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
endforeach()

# Recent GoogleTest releases name their targets GTest::... themselves.
foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
