# Profile-guided builds (GCC or clang), for a build folder of their own; `make pgo` drives
# them.
#
#   HX_PGO=GENERATE  every object is instrumented; each run of a program built here adds
#                    its counts to the profile in HX_PGO_DIR when it exits.
#   HX_PGO=USE       every object is compiled with the profile in HX_PGO_DIR.
#
# The two folders share one profile although their objects lie under different build
# folders: the profile's file names are taken relative to the build folder
# (-fprofile-prefix-path), and both folders lay out their objects alike.
#
# Whoever trains writes HX_PGO_DIR/trained.stamp last. In a USE folder every object
# depends on that file, so a new profile recompiles everything and an old one nothing.
#
# The normal builds (OFF, the default) are untouched by all of this.
set(HX_PGO OFF CACHE STRING "Profile-guided build: OFF, GENERATE (instrumented) or USE")
set_property(CACHE HX_PGO PROPERTY STRINGS OFF GENERATE USE)
set(HX_PGO_DIR "${CMAKE_BINARY_DIR}/pgo-profile" CACHE PATH
    "Profile folder of a profile-guided build (written by GENERATE, read by USE)")
# How an instrumented program adds to its counters. The interpreter runs on one thread,
# but a few built-ins start threads of their own (checksum jobs, the process reaper) that
# run instrumented code beside it, and plain counter updates from two threads may lose
# counts or tangle the lists of call targets. Atomic updates cost the training runs
# (5-10 times slower than plain updates) and nothing else: the counts of one thread are
# the same either way. "single" trains in a fraction of the time, at that risk.
set(HX_PGO_UPDATE "prefer-atomic" CACHE STRING "Counter updates of a GENERATE build: prefer-atomic, atomic or single")
# Code the training never ran compiled as without a profile (ON) or for size (OFF).
option(HX_PGO_PARTIAL "USE: code the training never ran is optimised as without a profile" ON)
set(HX_PGO_HOT_FRACTION "100000000" CACHE STRING
    "USE: a block is hot when it ran at least the training's hottest count over this (GCC default 10000)")

# After every target is defined: each object of a USE folder waits for the profile.
function(hx_pgo_depend_on_profile dir)
  if(NOT HX_PGO STREQUAL "USE")
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
      list(APPEND files "${source}")
    endforeach()
    if(files)
      set_property(SOURCE ${files} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS "${HX_PGO_STAMP}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    hx_pgo_depend_on_profile("${subdir}")
  endforeach()
endfunction()

if(NOT HX_PGO OR HX_PGO STREQUAL "OFF")
  return()
endif()
if(NOT HX_PGO MATCHES "^(GENERATE|USE)$")
  message(FATAL_ERROR "HX_PGO is OFF, GENERATE or USE, not '${HX_PGO}'")
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(hx_pgo_clang TRUE)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_VERSION VERSION_LESS 11)
  set(hx_pgo_clang FALSE)
else()
  message(FATAL_ERROR "HX_PGO needs GCC 11 or later (profile file names relative to the build folder) or clang")
endif()
if(HX_SANITIZE)
  message(FATAL_ERROR "HX_PGO and HX_SANITIZE exclude each other: a sanitizer build measures nothing")
endif()
get_filename_component(HX_PGO_DIR "${HX_PGO_DIR}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
set(HX_PGO_STAMP "${HX_PGO_DIR}/trained.stamp")
set(hx_pgo_common "-fprofile-prefix-path=${CMAKE_BINARY_DIR}")
if(HX_PGO STREQUAL "USE" AND NOT EXISTS "${HX_PGO_STAMP}")
  message(FATAL_ERROR "HX_PGO=USE: no trained profile in ${HX_PGO_DIR} (build with HX_PGO=GENERATE and "
                      "train first; `make pgo` does both)")
endif()

if(hx_pgo_clang)
  # clang keeps one profile for the whole program: every instrumented run merges its raw
  # counts into a small pool of files in HX_PGO_DIR (%4m: the runtime locks the file it
  # merges into, so runs side by side are safe), and whoever trains merges the pool into
  # HX_PGO_DIR/tarvel.profdata (llvm-profdata merge), which the USE folder reads. The
  # functions are matched by name and checksum, not by object path.
  if(HX_PGO STREQUAL "GENERATE")
    file(MAKE_DIRECTORY "${HX_PGO_DIR}")
    add_compile_options(-fprofile-instr-generate=${HX_PGO_DIR}/tarvel-%4m.profraw)
    add_link_options(-fprofile-instr-generate=${HX_PGO_DIR}/tarvel-%4m.profraw)
    if(NOT HX_PGO_UPDATE STREQUAL "single")
      add_compile_options(-fprofile-update=atomic)
    endif()
  else()
    # Functions the training never ran, and a profile older than the sources, are
    # expected here, not worth a warning each.
    add_compile_options(-fprofile-instr-use=${HX_PGO_DIR}/tarvel.profdata -Wno-profile-instr-unprofiled
                        -Wno-profile-instr-out-of-date -Wno-backend-plugin)
  endif()
  return()
endif()

if(HX_PGO STREQUAL "GENERATE")
  file(MAKE_DIRECTORY "${HX_PGO_DIR}")
  add_compile_options(-fprofile-generate=${HX_PGO_DIR} -fprofile-update=${HX_PGO_UPDATE} ${hx_pgo_common})
  add_link_options(-fprofile-generate=${HX_PGO_DIR})
else()
  # Objects the training never reached have no profile at all: expected, not worth a
  # warning each. -fprofile-correction: counts written at exit while a detached thread
  # still runs may disagree slightly; smoothing them beats failing the build. A profile
  # older than the sources (this folder rebuilt by hand after an edit, without training
  # again) is a warning, not an error: the functions that changed get no profile.
  add_compile_options(-fprofile-use=${HX_PGO_DIR} -fprofile-correction -Wno-missing-profile
                      -Wno-error=coverage-mismatch ${hx_pgo_common})
  # Without it, code the training never ran is compiled for size; the training programs
  # are not the programs users run, so a path they missed may well be someone's hot one.
  if(HX_PGO_PARTIAL)
    add_compile_options(-fprofile-partial-training)
  endif()
  # A block counts as hot (inlined into, laid out for speed) when it ran at least the
  # hottest count of the training over this fraction. At the compiler's 10,000 the
  # interpreter's hottest steps (billions of runs over all training programs) leave
  # everything below a few hundred thousand runs "unlikely": the element paths of maps,
  # run a few hundred thousand times in all, were kept out of line and a map-heavy script
  # ran more instructions than the build without a profile.
  add_compile_options(--param=hot-bb-count-fraction=${HX_PGO_HOT_FRACTION})
  # No code specialised on the values the training saw (-fvpt): the interpreter's
  # remainder step, for one, was compiled for the divisor the training used most, and a
  # script dividing by any other number then ran a longer path than without a profile.
  add_compile_options(-fno-vpt)
endif()
