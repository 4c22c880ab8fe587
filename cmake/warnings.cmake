# The warnings of the project's own targets, set on each target rather than
# for every compilation of the tree: -Wall -Wextra -Wshadow, and with
# LXORB_WERROR (which the test command turns on) every warning fails the build.
option(LXORB_WERROR "Make every warning of the project's own targets an error" OFF)

function(lxorb_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow $<$<BOOL:${LXORB_WERROR}>:-Werror>)
endfunction()

# lxorb_warn_in(folder): the warnings on every target that compiles code in
# the folder and the folders below it.
function(lxorb_warn_in folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      lxorb_set_warnings(${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    lxorb_warn_in(${subfolder})
  endforeach()
endfunction()
