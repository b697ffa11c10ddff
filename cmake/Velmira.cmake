# Shared build settings and helpers.

set(VELMIRA_WARNINGS -Wall -Wextra -Wpedantic -Werror)

if(VELMIRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMIRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMIRA_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# velmira_subsystem(NAME [DEPS dep...]): a static library velmira_NAME from every
# .cpp below src/NAME (src/app/main.cpp and the on-demand loaders excepted). Subsystem
# libraries are named by their folder; other dependencies are passed through unchanged.
function(velmira_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  # main.cpp and the SDL, FFmpeg and libtheora stubs belong to the velmira executable alone:
  # the test programs link the app library with those libraries themselves.
  list(FILTER sources EXCLUDE REGEX
       "/src/app/(main|sdl_on_demand|ffmpeg_on_demand|theora_on_demand)\\.cpp$")
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET velmira_${dep})
      list(APPEND deps velmira_${dep})
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  if(NOT sources)
    # A subsystem with headers only (or none yet).
    add_library(velmira_${name} INTERFACE)
    target_include_directories(velmira_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src
                                                         ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(velmira_${name} INTERFACE ${deps})
    return()
  endif()
  add_library(velmira_${name} STATIC ${sources})
  target_include_directories(velmira_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src
                                                    ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(velmira_${name} PRIVATE ${VELMIRA_WARNINGS})
  target_link_libraries(velmira_${name} PUBLIC ${deps})
endfunction()

# The software compositor's AVX2 blend is the only code built for AVX2; it runs only after a CPU
# check (src/render/blend_dispatch.cpp). Source properties belong to the top-level directory,
# where the subsystem libraries are made.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/render/blend_avx2.cpp
                              ${PROJECT_SOURCE_DIR}/src/video/yuv_convert_avx2.cpp
                              PROPERTIES COMPILE_OPTIONS -mavx2)
endif()
