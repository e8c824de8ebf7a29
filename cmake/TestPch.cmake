# A precompiled header for the test programs that link Qt: Qt's widgets, GoogleTest and
# GoogleMock are parsed once instead of once per source file, which takes a quarter off each of
# their compilations. The other test programs parse GoogleTest alone, which costs them about as
# much as loading a precompiled header would, so they compile as they are. One small program
# owns the header, built with the flags of the test programs (a precompiled header is only taken
# by a compilation with the same flags); each Qt test program reuses it. Include after
# tests/support, then call flashet_test_pch(<target>) for each test program.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The headers most window tests include. QTest stays out: its programs define their own folders
# as macros that differ from program to program, and would refuse a shared header.
set(FLASHET_TEST_PCH_HEADERS
  <gmock/gmock.h> <gtest/gtest.h>
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDir> <QLineEdit> <QListWidget> <QString>
  <QTextEdit> <QTimer> <QWidget>)

file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/test_pch_owner.cpp"
  CONTENT "// Owns the window tests' precompiled header; tests nothing itself.\n")
add_executable(flashet_test_pch_qt "${CMAKE_CURRENT_BINARY_DIR}/test_pch_owner.cpp")
target_link_libraries(flashet_test_pch_qt PRIVATE
  flashet_test_support Qt6::Widgets GTest::gmock GTest::gtest_main)
target_precompile_headers(flashet_test_pch_qt PRIVATE ${FLASHET_TEST_PCH_HEADERS})

# ccache caches a compilation that uses a precompiled header only when told that the header's
# macros and time stamps may be trusted; without it every window test would miss the cache.
set(FLASHET_TEST_PCH_LAUNCHER "")
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(sloppiness "$ENV{CCACHE_SLOPPINESS}")
  list(APPEND sloppiness pch_defines time_macros)
  list(JOIN sloppiness "," sloppiness)
  set(FLASHET_TEST_PCH_LAUNCHER env "CCACHE_SLOPPINESS=${sloppiness}" ${CMAKE_CXX_COMPILER_LAUNCHER})
  set_target_properties(flashet_test_pch_qt PROPERTIES CXX_COMPILER_LAUNCHER "${FLASHET_TEST_PCH_LAUNCHER}")
endif()

# Whether `target` compiles against Qt's widgets, which the header holds, directly or through
# the libraries it links.
function(flashet_links_qt target result)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    # A library linked only privately lends no headers or macros, so it cannot make the
    # program's compilations match the header's.
    if(item MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    if(item IN_LIST seen OR NOT TARGET "${item}")
      continue()
    endif()
    list(APPEND seen "${item}")
    if(item STREQUAL "Qt6::Widgets")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property ${properties})
      get_target_property(libraries ${item} ${property})
      if(libraries)
        list(APPEND pending ${libraries})
      endif()
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

function(flashet_apply_test_pch target)
  flashet_links_qt(${target} links_qt)
  if(links_qt)
    target_precompile_headers(${target} REUSE_FROM flashet_test_pch_qt)
    if(FLASHET_TEST_PCH_LAUNCHER)
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${FLASHET_TEST_PCH_LAUNCHER}")
    endif()
  endif()
endfunction()

# flashet_test_pch(target): the test program takes the header, if it links Qt, once its folder
# has linked everything it needs (at the end of the folder's CMakeLists.txt).
function(flashet_test_pch target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL flashet_apply_test_pch [[${target}]])")
endfunction()
