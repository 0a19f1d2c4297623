# Helpers shared by the subsystem folders.

# Flags of the system's own code: no exceptions, no RTTI.
set(VOCEL_SYSTEM_FLAGS -fno-exceptions -fno-rtti)

# vocel_system_library(<target> <folder> <deps...>)
# One static library from every .cpp under <folder> (its main/ subfolder
# excluded: that holds the entry points of the deliverables). Nothing is
# created while the folder has no sources yet.
function(vocel_system_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/${folder}/main/")
  set(deps)
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      list(APPEND deps ${dep})
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VOCEL_SYSTEM_FLAGS})
  target_link_libraries(${target} PUBLIC ${deps} vocel_platform)
endfunction()

# Links every system library that exists into <target>.
function(vocel_link_system target)
  foreach(lib vocel_app vocel_scheduler vocel_filemanager vocel_skin vocel_audio vocel_foundation vocel_resources vocel_platform)
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()

# vocel_load_platform_beside(<target>)
# A program that lies beside the platform library (bin/, and a staged program
# folder) names it by the path "$ORIGIN/libvocelplatform.so" and has no run
# path: the loader opens the library there at once instead of first trying a
# dozen subfolders of "$ORIGIN" that never exist, at every start. Plug-ins it
# loads, which name the library plainly, get the one loaded by its soname.
# The link leaves that path in the program's strings as its run path; the
# device tool's helper loadbeside then points the dependency at it.
function(vocel_load_platform_beside target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/libvocelplatform.so")
  add_dependencies(${target} loadbeside)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND loadbeside $<TARGET_FILE:${target}> libvocelplatform.so
                     VERBATIM)
endfunction()
