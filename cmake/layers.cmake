# Each layer of the virtual PC, and each library, is reached through an
# include root of its own in the build tree that holds nothing but a link to
# its folder (platform/<layer>, base) or to its public header. A target sees
# a folder's headers only when it links that folder's target, so an include
# against the layers fails to compile.
#
# The layers are object libraries: their objects go into one library, the
# virtual PC's (lxorb_pc, liblxorb-pc), and a program of the tree links a
# layer through lxorb::<layer>, which gives it the layer's headers and that
# one library, never a second copy of the layer's objects.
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

# lxorb_add_part(target folder_link SOURCES ... HEADERS ... PUBLIC ... PRIVATE
# ...): a part of the virtual PC's library as the object library `target`
# from the current folder, its headers reached as `folder_link/...`; PUBLIC
# and PRIVATE name the parts (lxorb::<name>) and outside targets it links.
# The rest of the tree links it as lxorb::<name>.
function(lxorb_add_part target folder_link)
  cmake_parse_arguments(PART "" "" "SOURCES;HEADERS;PUBLIC;PRIVATE" ${ARGN})
  add_library(${target} OBJECT ${PART_SOURCES})
  lxorb_include_root(${target} ${folder_link} ${CMAKE_CURRENT_SOURCE_DIR})
  # A part links the other parts' object libraries, which gives it their
  # headers and nothing else.
  foreach(scope PUBLIC PRIVATE)
    set(links "")
    foreach(link ${PART_${scope}})
      string(REGEX REPLACE "^lxorb::" "lxorb_" link ${link})
      list(APPEND links ${link})
    endforeach()
    if(links)
      target_link_libraries(${target} ${scope} ${links})
    endif()
  endforeach()
  lxorb_check_headers(${target} ${folder_link} ${PART_HEADERS})
  # The objects go into the virtual PC's library, and only there.
  target_link_libraries(lxorb_pc PRIVATE "$<BUILD_INTERFACE:${target}>")
  string(REGEX REPLACE "^lxorb_" "" name ${target})
  add_library(${target}_view INTERFACE)
  target_link_libraries(${target}_view INTERFACE ${target} lxorb_pc)
  add_library(lxorb::${name} ALIAS ${target}_view)
endfunction()

# lxorb_add_layer(name SOURCES ... HEADERS ... PUBLIC ... PRIVATE ...): the
# layer platform/<name> as the part lxorb_<name>.
function(lxorb_add_layer name)
  lxorb_add_part(lxorb_${name} platform/${name} ${ARGN})
endfunction()
