# Each layer of the virtual PC, and each library, is reached through an
# include root of its own in the build tree that holds nothing but a link to
# its folder (platform/<layer>, base) or to its public header. A target sees
# a folder's headers only when it links that folder's target, so an include
# against the layers fails to compile.
set(LXORB_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# lxorb_include_root(target link_path source): puts `source` into the
# target's include root as `link_path`.
function(lxorb_include_root target link_path source)
  set(root ${LXORB_INCLUDE_ROOTS}/${target})
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  get_filename_component(parent ${root}/${link_path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${link_path})
    file(CREATE_LINK ${source} ${root}/${link_path} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

# lxorb_check_headers(target folder_link header...): every header compiles on
# its own with only what its target links, so a header cannot lean on an
# include that its folder may not use.
function(lxorb_check_headers target folder_link)
  set(sources "")
  foreach(header ${ARGN})
    string(MAKE_C_IDENTIFIER ${header} stem)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem}.cpp)
    if(folder_link STREQUAL ".")
      set(include ${header})
    else()
      set(include ${folder_link}/${header})
    endif()
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${include}\"\n")
    list(APPEND sources ${source})
  endforeach()
  if(sources)
    add_library(${target}_header_check OBJECT ${sources})
    target_link_libraries(${target}_header_check PRIVATE ${target})
  endif()
endfunction()

# lxorb_add_layer(name SOURCES ... HEADERS ... PUBLIC ... PRIVATE ...): the
# layer platform/<name> as the target lxorb_<name> (alias lxorb::<name>).
function(lxorb_add_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;HEADERS;PUBLIC;PRIVATE" ${ARGN})
  set(target lxorb_${name})
  if(LAYER_SOURCES)
    add_library(${target} ${LAYER_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  add_library(lxorb::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME lxorb-${name})
  lxorb_include_root(${target} platform/${name} ${CMAKE_CURRENT_SOURCE_DIR})
  if(LAYER_PUBLIC)
    target_link_libraries(${target} ${scope} ${LAYER_PUBLIC})
  endif()
  if(LAYER_PRIVATE)
    target_link_libraries(${target} PRIVATE ${LAYER_PRIVATE})
  endif()
  lxorb_check_headers(${target} platform/${name} ${LAYER_HEADERS})
endfunction()
