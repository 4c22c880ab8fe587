# What `cmake --install` puts under the prefix: BIOSUTIL and SCRNUTIL with the
# virtual PC they run on (three libraries), the public headers, a CMake
# package (find_package(lxorb)), a pkg-config file (lxorb.pc), the reference
# and the guide, the programs and the manual page of lx_orb.
include(CMakePackageConfigHelpers)

set(LXORB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/lxorb)
set(LXORB_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/lxorb)

# Every library, each one before the libraries it links: the order of a
# static link line.
set(LXORB_LIBRARIES scrnutil biosutil lxorb_pc)

# The files take the project's prefix (liblxorb-biosutil.a), the package's
# targets the names the tree uses (lxorb::biosutil, lxorb::scrnutil, lxorb::pc).
set_target_properties(lxorb_pc PROPERTIES EXPORT_NAME pc)
# Shared, each library is liblxorb-NAME.so.1.0.0 with the SONAME
# liblxorb-NAME.so.1: the project's version, and its major number.
set_target_properties(${LXORB_LIBRARIES} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

# A library that links one listed before it would break the static link line
# of lxorb.pc: refused when the tree is configured.
foreach(library ${LXORB_LIBRARIES})
  list(FIND LXORB_LIBRARIES ${library} position)
  get_target_property(links ${library} LINK_LIBRARIES)
  foreach(link ${links})
    if(NOT TARGET ${link})
      continue()
    endif()
    list(FIND LXORB_LIBRARIES ${link} link_position)
    if(link_position GREATER -1 AND link_position LESS_EQUAL position)
      message(FATAL_ERROR "${library} links ${link}, so LXORB_LIBRARIES in cmake/install.cmake must list ${link} after ${library}")
    endif()
  endforeach()
endforeach()

install(TARGETS ${LXORB_LIBRARIES} EXPORT lxorb-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT lxorb-targets NAMESPACE lxorb:: DESTINATION ${LXORB_CMAKE_DIR})

# The public headers (cmake/public_face.cmake), each at its include path.
foreach(entry ${LXORB_PUBLIC_HEADERS})
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 include_path)
  list(GET entry 1 source)
  get_filename_component(folder ${include_path} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${source} DESTINATION ${LXORB_INCLUDE_DIR}/${folder})
endforeach()

# The package: the static libraries' users link the pkg-config modules and
# threads too, which it finds again.
list(JOIN LXORB_PC_MODULES " " LXORB_PC_MODULE_LIST)
if(BUILD_SHARED_LIBS)
  set(LXORB_STATIC_LINK FALSE)
else()
  set(LXORB_STATIC_LINK TRUE)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/lxorb-config.cmake.in ${CMAKE_BINARY_DIR}/lxorb-config.cmake
  INSTALL_DESTINATION ${LXORB_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/lxorb-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/lxorb-config.cmake ${CMAKE_BINARY_DIR}/lxorb-config-version.cmake
  DESTINATION ${LXORB_CMAKE_DIR})

# pkg-config: with static libraries every program's link needs the modules,
# so they are required outright; shared libraries carry them.
set(LXORB_PC_LIBS "")
foreach(library ${LXORB_LIBRARIES})
  get_target_property(file_name ${library} OUTPUT_NAME)
  string(APPEND LXORB_PC_LIBS " -l${file_name}")
endforeach()
if(LXORB_STATIC_LINK)
  set(LXORB_PC_REQUIRES "${LXORB_PC_MODULE_LIST}")
  set(LXORB_PC_REQUIRES_PRIVATE "")
  string(APPEND LXORB_PC_LIBS " -pthread")
  set(LXORB_PC_LIBS_PRIVATE "")
else()
  set(LXORB_PC_REQUIRES "")
  set(LXORB_PC_REQUIRES_PRIVATE "${LXORB_PC_MODULE_LIST}")
  set(LXORB_PC_LIBS_PRIVATE "-pthread")
endif()
# The prefix is found from the file's own place, so that the file holds for
# the prefix given to `cmake --install --prefix` too.
file(RELATIVE_PATH LXORB_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" LXORB_PC_PREFIX "${LXORB_PC_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/lxorb.pc.in ${CMAKE_BINARY_DIR}/lxorb.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lxorb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS lx_orb browse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(driver/lx_orb.1.in ${CMAKE_BINARY_DIR}/lx_orb.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lx_orb.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
