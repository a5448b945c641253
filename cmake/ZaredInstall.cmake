# Install: the filter module, the libraries it needs, the public C headers, a
# pkg-config file and an exported CMake package.
include(CMakePackageConfigHelpers)

install(TARGETS zplatform zplatform_headers qzgdi32 qzgdi_headers EXPORT zaredTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# One name for a program that uses the filter: zared::zared.
add_library(zared INTERFACE)
target_link_libraries(zared INTERFACE zared32 zplatform)
install(TARGETS zared32 zared EXPORT zaredTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/zared/zared.h include/zared/zared_records.h include/zared/zared_status.h
  include/zared/zared_host.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zared)

install(EXPORT zaredTargets NAMESPACE zared:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zared)
configure_package_config_file(cmake/zaredConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zaredConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zared)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zaredConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zaredConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/zaredConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zared)

# The .pc file names its prefix relative to where it lies, so the installed
# tree may be moved.
file(RELATIVE_PATH ZARED_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" ZARED_PC_TO_PREFIX "${ZARED_PC_TO_PREFIX}")
configure_file(cmake/zared.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zared.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zared.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET zaredconvert)
  # The high-level interface, with the render library it draws with.
  add_library(convert INTERFACE)
  target_link_libraries(convert INTERFACE zaredconvert)
  install(TARGETS zaredconvert convert EXPORT zaredTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES include/zared/zared_convert.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zared)
  configure_file(cmake/zared-convert.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zared-convert.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zared-convert.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  install(FILES examples/gdf2svg.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# The installed tree, checked by a test.
if(ZARED_BUILD_TESTS)
  configure_file(cmake/ZaredInstallCheck.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/ZaredInstallCheck.cmake @ONLY)
  add_test(NAME install_check COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/ZaredInstallCheck.cmake)
  set_tests_properties(install_check PROPERTIES TIMEOUT 120)
endif()
