# find_package(GTest) for the mingw-w64 build: Debian ships GoogleTest as
# sources only (libgtest-dev, /usr/src/googletest), so build them here with
# the cross compiler, as part of the project.
if(NOT TARGET GTest::gtest)
    set(googletest_source /usr/src/googletest)
    if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
        set(GTest_FOUND FALSE)
        set(GTest_NOT_FOUND_MESSAGE "GoogleTest sources not found in ${googletest_source} (install libgtest-dev)")
        return()
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest's own build names its targets GTest::gtest and so on.
endif()
set(GTest_FOUND TRUE)
