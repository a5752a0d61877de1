# Shared build rules: one static library per folder from src/, one test executable from tests/.
# Includes are written from the repository root ("zuna-base/src/log.hpp"), so no two
# libraries' headers can shadow each other.

# g++ 12 reports every member left out of a designated initializer, even one with a default
# member initializer: that is how this code builds its option structs, so the report is noise.
set(ZUNA_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(ZUNA_WERROR)
  list(APPEND ZUNA_WARNINGS -Werror)
endif()

# zuna_library(NAME [EXACT_FP] [PUBLIC deps...] [PRIVATE deps...])
# EXACT_FP: numeric results must match to the bit, so no fused multiply-add contraction.
function(zuna_library name)
  cmake_parse_arguments(A "EXACT_FP" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE ${ZUNA_WARNINGS})
  if(A_EXACT_FP)
    target_compile_options(${name} PRIVATE -ffp-contract=off -fno-fast-math)
  endif()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# zuna_tests(LIB [ENV k=v...] [SERIAL Suite.Test...] [PRIVATE deps...]): tests/*.cpp -> LIB-tests,
# labelled LIB. SERIAL names tests that ctest runs alone.
function(zuna_tests lib)
  cmake_parse_arguments(A "" "" "ENV;SERIAL;PRIVATE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${lib}-tests ${srcs})
  target_compile_options(${lib}-tests PRIVATE ${ZUNA_WARNINGS})
  target_compile_definitions(${lib}-tests PRIVATE
      ZUNA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZUNA_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  target_link_libraries(${lib}-tests PRIVATE ${lib} ${A_PRIVATE} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${lib}-tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${lib} ENVIRONMENT "${A_ENV}")
  # Included after the discovered tests' own file, so the names exist by then (a name that
  # does not is ignored).
  if(A_SERIAL)
    set(serial ${CMAKE_CURRENT_BINARY_DIR}/${lib}-serial-tests.cmake)
    set(body "")
    foreach(t IN LISTS A_SERIAL)
      string(APPEND body "set_tests_properties([=[${t}]=] PROPERTIES RUN_SERIAL TRUE)\n")
    endforeach()
    file(WRITE ${serial} "${body}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${serial})
  endif()
endfunction()

# Sanitizers for the fuzz targets and for sources compiled into them alone.
set(ZUNA_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# zuna_fuzz_target(NAME CORPUS dir SOURCES srcs... [LIBS deps...] [RSS_LIMIT_MB n]): with clang
# a libFuzzer program, with another compiler a program that runs the same entry point over the
# files (or folders of files) named on its command line. Both run under the address and
# undefined-behaviour sanitizers, and the test NAME-corpus replays the seed corpus through it,
# labelled fuzz. Every run stops once the process holds more than RSS_LIMIT_MB (default 2048) of
# memory, so an input whose cost grows faster than its size is found, not just slow:
# `-rss_limit_mb` for libFuzzer and the replay program alike. `fuzz-targets/NAME` in the build
# folder names the program, its limit and its seeds for `scripts/fuzz-run`.
# `cmake --build <dir> --target zuna-fuzz` builds every target.
function(zuna_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS;RSS_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
  if(NOT ZUNA_FUZZ)
    return()
  endif()
  if(NOT A_RSS_LIMIT_MB)
    set(A_RSS_LIMIT_MB 2048)
  endif()
  set(flags ${ZUNA_FUZZ_FLAGS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND flags -fsanitize=fuzzer)
    set(main)
    set(replay -runs=0)
  else()
    set(main ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cc)
    set(replay)
  endif()
  add_executable(${name} ${A_SOURCES} ${main})
  target_compile_options(${name} PRIVATE ${ZUNA_WARNINGS} ${flags})
  target_link_options(${name} PRIVATE ${flags})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_dependencies(zuna-fuzz ${name})
  add_test(NAME ${name}-corpus COMMAND ${name} ${replay} -rss_limit_mb=${A_RSS_LIMIT_MB} ${A_CORPUS})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets/${name}
       CONTENT "$<TARGET_FILE:${name}>\n${A_RSS_LIMIT_MB}\n${A_CORPUS}\n")
  set_tests_properties(${name}-corpus PROPERTIES LABELS fuzz
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# zuna_track_module_links(): the track decoder's module (zuna-media-av) is loaded from the running
# program's own folder and nowhere else, so each folder of the build that holds a program gets a
# link to the module, made now and followed once the module is built.
function(zuna_track_module_links)
  if(NOT TARGET zuna-media-av)
    return()
  endif()
  get_target_property(module_dir zuna-media-av LIBRARY_OUTPUT_DIRECTORY)
  set(module_name ${CMAKE_SHARED_MODULE_PREFIX}zuna-media-av${CMAKE_SHARED_MODULE_SUFFIX})
  set(folders)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      get_target_property(out ${t} RUNTIME_OUTPUT_DIRECTORY)
      if(NOT out)
        get_target_property(out ${t} BINARY_DIR)
      endif()
      list(APPEND folders ${out})
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES folders)
  list(REMOVE_ITEM folders ${module_dir})
  set(links)
  foreach(folder IN LISTS folders)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${module_dir}/${module_name} ${folder}/${module_name} SYMBOLIC)
    list(APPEND links ${folder}/${module_name})
  endforeach()
  # Links the module again under umask 002: alone, since every decode fails while it is away.
  add_test(NAME track-module-mode
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/track-module-mode.sh ${PROJECT_BINARY_DIR}
                   ${module_dir}/${module_name} ${links})
  set_tests_properties(track-module-mode PROPERTIES LABELS zuna-media RUN_SERIAL TRUE)
endfunction()
