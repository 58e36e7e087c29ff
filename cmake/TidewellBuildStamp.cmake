# The build's stamp: the source revision and the build time that the updater
# carries.
#
# tidewell_build_stamp(<commit-var> <time-var> [SOURCE_DIR dir])
#
# The commit id is git's HEAD of SOURCE_DIR (default: the project's source
# folder), or 40 zeros outside a checkout. CMake runs again by itself when
# HEAD moves (a commit, a checkout, a reset), so the built exe never carries
# an old revision.
#
# The build time is the time this build folder first saw that revision: it is
# taken when the commit id changes (or in a new build folder) and kept as long
# as it stays the same. Taking the time at every configure would change the
# generated header each time the scripts configure, and rebuild and relink
# everything that holds the stamp although nothing changed; taking it at every
# build would mean there is never a build with nothing to do.
#
# TIDEWELL_PRODUCT_COMMIT_ID and TIDEWELL_PRODUCT_BUILD_TIME, when not empty,
# are used as they stand instead.
function(tidewell_build_stamp commit_var time_var)
  cmake_parse_arguments(ARG "" "SOURCE_DIR" "" ${ARGN})
  if(NOT ARG_SOURCE_DIR)
    set(ARG_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  endif()

  set(commit "${TIDEWELL_PRODUCT_COMMIT_ID}")
  if(commit STREQUAL "")
    _tidewell_git_head(commit ${ARG_SOURCE_DIR})
  endif()

  set(time "${TIDEWELL_PRODUCT_BUILD_TIME}")
  if(time STREQUAL "")
    if(DEFINED CACHE{_TIDEWELL_STAMPED_COMMIT} AND _TIDEWELL_STAMPED_COMMIT STREQUAL commit
       AND NOT _TIDEWELL_STAMPED_TIME STREQUAL "")
      set(time "${_TIDEWELL_STAMPED_TIME}")
    else()
      string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
      set(_TIDEWELL_STAMPED_COMMIT "${commit}" CACHE INTERNAL "Commit id the build time was taken for")
      set(_TIDEWELL_STAMPED_TIME "${time}" CACHE INTERNAL "Build time taken for that commit id")
    endif()
  endif()

  set(${commit_var} "${commit}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
endfunction()

# HEAD's commit id, and the files git changes when HEAD moves made inputs of
# the configure step. Only files that exist are named: Ninja would take a
# missing one for a file always out of date, and configure at every build.
function(_tidewell_git_head out_var source_dir)
  set(zeros "0000000000000000000000000000000000000000")
  execute_process(COMMAND git rev-parse --verify -q HEAD
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE head_result)
  execute_process(COMMAND git rev-parse --path-format=absolute --git-path HEAD --git-path packed-refs
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE git_files OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE files_result)
  if(NOT files_result EQUAL 0)
    # Not a checkout, or no git: nothing can move.
    set(${out_var} ${zeros} PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\n" ";" git_files "${git_files}")

  # The branch HEAD names, as a loose file; a branch that lives only in
  # packed-refs gets its loose file at its next commit, in the folder named.
  execute_process(COMMAND git symbolic-ref -q HEAD
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE branch_result)
  if(branch_result EQUAL 0 AND NOT branch STREQUAL "")
    execute_process(COMMAND git rev-parse --path-format=absolute --git-path ${branch}
                    WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE branch_file OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    if(EXISTS "${branch_file}")
      list(APPEND git_files "${branch_file}")
    else()
      get_filename_component(branch_folder "${branch_file}" DIRECTORY)
      list(APPEND git_files "${branch_folder}")
    endif()
  endif()

  foreach(file IN LISTS git_files)
    if(EXISTS "${file}")
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    endif()
  endforeach()

  if(head_result EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
    set(${out_var} ${head} PARENT_SCOPE)
  else()
    # A repository with no commit yet; its first one moves HEAD's branch.
    set(${out_var} ${zeros} PARENT_SCOPE)
  endif()
endfunction()
