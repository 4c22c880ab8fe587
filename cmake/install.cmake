# What `cmake --install` puts under the prefix: BIOSUTIL and SCRNUTIL with the
# layers of the virtual PC they run on, the headers a program needs to use
# them and to start the PC, a CMake package (find_package(lxorb)), a
# pkg-config file (lxorb.pc), the programs and the manual page of lx_orb.
include(CMakePackageConfigHelpers)

set(LXORB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/lxorb)
set(LXORB_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/lxorb)

# Every library, each one before the libraries it links: the order of a
# static link line.
set(LXORB_LIBRARIES scrnutil biosutil lxorb_pc)

# The files take the project's prefix (liblxorb-biosutil.a), the package's
# targets the names the tree uses (lxorb::biosutil).
set_target_properties(lxorb_pc PROPERTIES EXPORT_NAME platform)
# Shared, each library is liblxorb-NAME.so.1 (the major version).
set_target_properties(${LXORB_LIBRARIES} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The headers need C++20 (<span>); a program of the package is compiled so.
target_compile_features(lxorb_pc PUBLIC cxx_std_20)

install(TARGETS ${LXORB_LIBRARIES} EXPORT lxorb-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${LXORB_INCLUDE_DIR})
install(EXPORT lxorb-targets NAMESPACE lxorb:: DESTINATION ${LXORB_CMAKE_DIR})

# The headers a program includes: the two libraries' and what it needs to
# start the PC (the Machine and its configuration, the screen and stream
# backends, the terminal check, the guest calls, code page 437). Every header
# of the tree they include, however deep, is installed with them; a header is
# named by its include path, which is its place under include/lxorb/.
set(LXORB_PROGRAM_HEADERS
  biosutil.h scrnutil.h platform/machine/machine_assembly.h platform/backends/screen_backend.h
  platform/backends/stream_backend.h platform/host/terminal.h platform/guest/pc.h platform/common/cp437.h)

# The source of a header by its include path: biosutil.h and scrnutil.h sit
# in their folders, every other header where its path says.
function(lxorb_header_source include_path out)
  if(include_path MATCHES "^([a-z]+)\\.h$")
    set(${out} ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}/${include_path} PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_SOURCE_DIR}/${include_path} PARENT_SCOPE)
  endif()
endfunction()

# The headers given and every header of the tree they include, however deep.
function(lxorb_header_closure out)
  set(pending ${ARGN})
  set(closure "")
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${header})
    lxorb_header_source(${header} source)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "the installed headers include ${header}, which is not in the tree")
    endif()
    # A change of the header's includes configures the tree again.
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} include_lines REGEX "^#include \"")
    foreach(line ${include_lines})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

lxorb_header_closure(LXORB_INSTALLED_HEADERS ${LXORB_PROGRAM_HEADERS})
foreach(header ${LXORB_INSTALLED_HEADERS})
  lxorb_header_source(${header} header_source)
  get_filename_component(header_folder ${header} DIRECTORY)
  install(FILES ${header_source} DESTINATION ${LXORB_INCLUDE_DIR}/${header_folder})
endforeach()

# The pkg-config modules the virtual PC links: lxorb.pc requires them.
list(JOIN LXORB_PC_MODULES " " LXORB_PC_MODULE_LIST)

# The package: its dependencies are found again by the program that uses it;
# the static libraries need those modules and threads at its link.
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
