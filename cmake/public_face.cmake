# The public face of the toolkit: the headers a program of BIOSUTIL and
# SCRNUTIL includes, and what they include, each by the path it is included
# as. These, and only these, are installed (under include/lxorb/), and in the
# tree the virtual PC's library gives its users exactly these through an
# include root of their own, so an example that builds in the tree builds
# against the installation too.
set(LXORB_PUBLIC_HEADERS
  biosutil.h=biosutil/biosutil.h
  scrnutil.h=scrnutil/scrnutil.h
  virtual_pc.h=platform/machine/virtual_pc.h
  base/basic_text.h=base/basic_text.h
  base/bit_conversions.h=base/bit_conversions.h
  base/interrupt_calls.h=base/interrupt_calls.h
  platform/common/error_stop.h=platform/common/error_stop.h)

add_library(lxorb_public INTERFACE)
foreach(entry ${LXORB_PUBLIC_HEADERS})
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 include_path)
  list(GET entry 1 source)
  lxorb_include_root(lxorb_public ${include_path} ${CMAKE_SOURCE_DIR}/${source})
  list(APPEND LXORB_PUBLIC_INCLUDE_PATHS ${include_path})
endforeach()
target_link_libraries(lxorb_pc PUBLIC $<BUILD_INTERFACE:lxorb_public>)
target_include_directories(lxorb_pc PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/lxorb>)
# A program of the toolkit may be C++17 or later; the project itself is C++20.
target_compile_features(lxorb_pc PUBLIC cxx_std_17)

# Each public header compiles on its own with nothing but the public face,
# in C++17 and in C++20.
foreach(standard 17 20)
  set(sources "")
  foreach(include_path ${LXORB_PUBLIC_INCLUDE_PATHS})
    string(MAKE_C_IDENTIFIER ${include_path} stem)
    set(source ${CMAKE_BINARY_DIR}/public_header_checks/${stem}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${include_path}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(lxorb_public_header_check_cxx${standard} OBJECT ${sources})
  target_link_libraries(lxorb_public_header_check_cxx${standard} PRIVATE lxorb_public)
  set_target_properties(lxorb_public_header_check_cxx${standard} PROPERTIES CXX_STANDARD ${standard})
endforeach()
