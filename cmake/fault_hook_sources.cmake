# tavren_fault_hook_sources(<sources> <changed-var> <same-objects-var> <target>): for the test
# variant of a target, the sources that change with the fault hooks (they mention
# TAVREN_FAULT_..., a TAVREN_FAULT_HOOKS section or shield/fault_hook.h), which the variant
# compiles again, and a generator expression for the target's other objects, which it takes as
# they are. The sources are read when CMake configures: a file that gains its first fault point
# needs a new configure (cmake --preset ...) before the variant has it.
function(tavren_fault_hook_sources sources changed_var same_objects_var target)
  set(changed "")
  set(changed_objects "")
  foreach(source ${sources})
    file(STRINGS ${source} marks REGEX "TAVREN_FAULT_|shield/fault_hook\\.h")
    if(marks)
      list(APPEND changed ${source})
      set(path ${source})
      if(IS_ABSOLUTE ${source})
        file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
      endif()
      string(REGEX REPLACE "([.+])" "\\\\\\1" path "${path}")
      list(APPEND changed_objects "/${path}\\.o(bj)?$")
    endif()
  endforeach()
  list(JOIN changed_objects "|" changed_pattern)
  if(changed_pattern STREQUAL "")
    set(changed_pattern "^$")
  endif()
  set(${changed_var} ${changed} PARENT_SCOPE)
  set(${same_objects_var} "$<FILTER:$<TARGET_OBJECTS:${target}>,EXCLUDE,${changed_pattern}>"
      PARENT_SCOPE)
endfunction()
