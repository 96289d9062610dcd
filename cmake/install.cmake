# `cmake --install`: the shared library (the C exports and the in-memory C++
# interface) with its headers, the same code as a static library, the tool,
# a CMake package (find_package(vormik): vormik::vormik, vormik::static),
# and vormik.pc (the tool's manual page and completions: tool/CMakeLists.txt). `cpack -G DEB` packs the same files as vormik_VERSION_ARCH.deb.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The same code as an archive, for hosts that link it in.
add_library(vormik_static STATIC ${VORMIK_SHIPPED_OBJECTS})
set_target_properties(vormik_static PROPERTIES OUTPUT_NAME vormik EXPORT_NAME static)
target_include_directories(vormik_static INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# vormik.hpp is C++20; a C host is not affected.
target_compile_features(vormik INTERFACE cxx_std_20)
target_compile_features(vormik_static INTERFACE cxx_std_20)

install(TARGETS vormik vormik_static EXPORT vormikTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/vormik.h include/vormik_union.h include/vormik.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET vormik_tool)
  # The tool has the library's code linked in (tool/CMakeLists.txt): it
  # needs no run path, in the build tree or installed.
  install(TARGETS vormik_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(VORMIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vormik)
install(EXPORT vormikTargets NAMESPACE vormik:: DESTINATION ${VORMIK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vormikConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vormikConfig.cmake INSTALL_DESTINATION ${VORMIK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vormikConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vormikConfig.cmake ${PROJECT_BINARY_DIR}/vormikConfigVersion.cmake
        DESTINATION ${VORMIK_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so the installed
# tree works wherever --prefix put it.
file(RELATIVE_PATH VORMIK_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vormik.pc.in ${PROJECT_BINARY_DIR}/vormik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vormik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- the Debian package ------------------------------------------------------
# `cpack -G DEB` in the build folder: vormik_VERSION_ARCH.deb, installing
# under /usr.
set(CPACK_PACKAGE_NAME vormik)
set(CPACK_PACKAGE_VENDOR "VORMIK developers")
set(CPACK_PACKAGE_CONTACT "VORMIK developers <vormik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "byte-level HTML filters: library, headers and the vormik tool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The dependencies from the binaries where dpkg-dev and file are there (CPack
# needs both for that), else the libraries that any build here links.
find_program(VORMIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VORMIK_FILE file)
if(VORMIK_DPKG_SHLIBDEPS AND VORMIK_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
