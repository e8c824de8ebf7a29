# Every deliverable is staged in build/stage/ in its install layout, so programs run from the
# build tree exactly as they will once installed:
#   bin/                  programs
#   lib/flashet/          the install directory (LibPath): hidport/hidport.so, AVR/devices.xml, ...
#   lib/flashet-sim/      the same tree, with the virtual programmer as hidport/hidport.so
set(FLASHET_STAGE_DIR "${CMAKE_BINARY_DIR}/stage")
set(FLASHET_STAGE_BIN "${FLASHET_STAGE_DIR}/bin")
set(FLASHET_STAGE_LIBPATH "${FLASHET_STAGE_DIR}/lib/flashet")
set(FLASHET_STAGE_SIM_LIBPATH "${FLASHET_STAGE_DIR}/lib/flashet-sim")

# flashet_stage_program(target): a program of the product, staged in bin/ and installed there.
function(flashet_stage_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${FLASHET_STAGE_BIN}")
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

# flashet_stage_module(target tree subdir name): a library loaded by path at run time, staged
# and installed as lib/<tree>/<subdir>/<name>.so with only its intended exports visible.
function(flashet_stage_module target tree subdir name)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${FLASHET_STAGE_DIR}/lib/${tree}/${subdir}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # clang links its sanitizer runtimes into programs only, so modules keep those symbols open.
  if(NOT FLASHET_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION "lib/${tree}/${subdir}")
endfunction()

# flashet_stage_data(source tree relative): a data file staged and installed below lib/<tree>/.
function(flashet_stage_data source tree relative)
  configure_file("${source}" "${FLASHET_STAGE_DIR}/lib/${tree}/${relative}" COPYONLY)
  get_filename_component(dir "${relative}" DIRECTORY)
  install(FILES "${source}" DESTINATION "lib/${tree}/${dir}")
endfunction()

# flashet_link_into_sim_tree(target): a library of lib/flashet/ that the virtual programmer's
# tree, lib/flashet-sim/, holds as a link to it, staged and installed so. Each finds its tree by
# the folder it was loaded from (platform/dynlib_self.h), so the link's tree stays its own. Only
# FlashetLib.so may not be linked: the loader takes one file under two names for one library, so
# a process that opened one tree's FlashetLib.so would be handed it again for the other tree's,
# where two files let the second refuse (lib/own_core.h).
function(flashet_link_into_sim_tree target)
  set(file_name "$<TARGET_FILE_NAME:${target}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E create_symlink "../flashet/${file_name}"
            "${FLASHET_STAGE_SIM_LIBPATH}/${file_name}"
    VERBATIM)
  install(CODE "
    set(sim_tree \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/flashet-sim\")
    file(MAKE_DIRECTORY \"\${sim_tree}\")
    message(STATUS \"Linking: \${sim_tree}/${file_name}\")
    file(CREATE_LINK \"../flashet/${file_name}\" \"\${sim_tree}/${file_name}\" SYMBOLIC)
  ")
endfunction()
