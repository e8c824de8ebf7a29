# Precompiled headers for the test programs: GoogleTest and GoogleMock (and, for the programs
# that link Qt's widgets, those too) are parsed once instead of once per source file. Parsing
# GoogleMock alone takes over three CPU-seconds, as long as the rest of a small unoptimised
# test. A precompiled header is only taken by a compilation with the same flags (position-
# independent code, Qt's macros), so there are two: one small program owns each, built with the
# flags of its kind of test program, and every test program reuses the one of its kind. Include
# after tests/support, then call flashet_test_pch(<target>) for each test program.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/test_pch_owner.cpp"
  CONTENT "// Owns a test precompiled header; tests nothing itself.\n")

set(FLASHET_TEST_PCH_GTEST_HEADERS <gmock/gmock.h> <gtest/gtest.h> <filesystem> <string> <vector>)
add_executable(flashet_test_pch_gtest "${CMAKE_CURRENT_BINARY_DIR}/test_pch_owner.cpp")
target_link_libraries(flashet_test_pch_gtest PRIVATE flashet_test_base GTest::gmock GTest::gtest_main)
target_precompile_headers(flashet_test_pch_gtest PRIVATE ${FLASHET_TEST_PCH_GTEST_HEADERS})

# The headers most window tests include. QTest stays out: its programs define their own folders
# as macros that differ from program to program, and would refuse a shared header.
set(FLASHET_TEST_PCH_QT_HEADERS
  ${FLASHET_TEST_PCH_GTEST_HEADERS}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDir> <QLineEdit> <QListWidget> <QString>
  <QTextEdit> <QTimer> <QWidget>)

add_executable(flashet_test_pch_qt "${CMAKE_CURRENT_BINARY_DIR}/test_pch_owner.cpp")
target_link_libraries(flashet_test_pch_qt PRIVATE
  flashet_test_support Qt6::Widgets GTest::gmock GTest::gtest_main)
target_precompile_headers(flashet_test_pch_qt PRIVATE ${FLASHET_TEST_PCH_QT_HEADERS})

include("${CMAKE_CURRENT_LIST_DIR}/PchLauncher.cmake")
flashet_pch_launcher(flashet_test_pch_qt flashet_test_pch_gtest)

# Which of Qt's libraries `target` compiles against, directly or through the libraries it links:
# "Widgets" for Qt's widgets, "other" for Qt without its widgets, "" for none.
function(flashet_qt_of target result)
  set(pending ${target})
  set(seen "")
  set(found_other "")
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
      set(${result} "Widgets" PARENT_SCOPE)
      return()
    elseif(item MATCHES "^Qt6::")
      set(found_other "other")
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
  set(${result} "${found_other}" PARENT_SCOPE)
endfunction()

function(flashet_apply_test_pch target)
  flashet_qt_of(${target} qt)
  if(qt STREQUAL "Widgets")
    set(owner flashet_test_pch_qt)
  elseif(qt STREQUAL "")
    set(owner flashet_test_pch_gtest)
  else()
    return()  # Qt's macros without its widgets match neither header
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  flashet_pch_launcher(${target})
endfunction()

# flashet_test_pch(target): the test program takes the header, if it links Qt, once its folder
# has linked everything it needs (at the end of the folder's CMakeLists.txt).
function(flashet_test_pch target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL flashet_apply_test_pch [[${target}]])")
endfunction()
