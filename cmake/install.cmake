# `cmake --install`: the shared library and its header, the in-memory C++
# interface with a static library to link it from, the tool, a CMake package
# (find_package(vormik): vormik::vormik, vormik::static) and vormik.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The in-memory C++ interface is not among the shared library's exports, so
# C++ hosts that use vormik.hpp link this archive of the same code.
add_library(vormik_static STATIC $<TARGET_OBJECTS:vormik_objects>)
set_target_properties(vormik_static PROPERTIES OUTPUT_NAME vormik EXPORT_NAME static)
target_include_directories(vormik_static INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS vormik vormik_static EXPORT vormikTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/vormik.h include/vormik.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET vormik_tool)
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
