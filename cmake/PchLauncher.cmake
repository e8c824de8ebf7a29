# ccache caches a compilation that uses a precompiled header only when told that the header's
# macros and time stamps may be trusted; without it every such compilation misses the cache.
# flashet_pch_launcher(<target>...): the targets' C++ compilations run through ccache told so.
function(flashet_pch_launcher)
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    return()
  endif()
  set(sloppiness "$ENV{CCACHE_SLOPPINESS}")
  list(APPEND sloppiness pch_defines time_macros)
  list(JOIN sloppiness "," sloppiness)
  set(launcher env "CCACHE_SLOPPINESS=${sloppiness}" ${CMAKE_CXX_COMPILER_LAUNCHER})
  set_target_properties(${ARGN} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()
