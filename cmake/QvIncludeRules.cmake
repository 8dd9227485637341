# Include rules that the compiler's include paths cannot express, checked by
# the build: the desktop's window groups share one library and one include
# folder, so which group may include which is declared here and compared with
# the sources' #include lines; and the core and the report engine stay free
# of Qt's widgets and of the desktop. A rule broken fails the build with the
# file, the line and the rule (cmake/QvIncludeCheck.cmake does the reading).

set(QV_INCLUDE_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QvIncludeCheck.cmake)

# qv_desktop_group(name [USES group... | USES ALL]): declares the window group
# src/desktop/<name> and the groups whose headers it includes. A group may use
# only groups declared before it, so the declarations read from the bottom up
# and cannot make a cycle. It must use what it declares, so the table stays
# the true picture; USES ALL (the program's composition root) may include
# every group declared before it.
function(qv_desktop_group name)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  get_property(_declared GLOBAL PROPERTY QV_DESKTOP_GROUPS)
  if(name IN_LIST _declared)
    message(FATAL_ERROR "The desktop group ${name} is declared twice.")
  endif()
  set(_all OFF)
  if(ARG_USES STREQUAL "ALL")
    set(_all ON)
    set(ARG_USES ${_declared})
  endif()
  foreach(_use IN LISTS ARG_USES)
    if(NOT _use IN_LIST _declared)
      message(FATAL_ERROR "The desktop group ${name} uses ${_use}, which is not declared before it: groups are "
                          "declared from the bottom up, and a group uses only groups below it.")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QV_DESKTOP_GROUPS ${name})
  set_property(GLOBAL PROPERTY QV_DESKTOP_GROUP_USES_${name} "${ARG_USES}")
  set_property(GLOBAL PROPERTY QV_DESKTOP_GROUP_ALL_${name} ${_all})
endfunction()

# qv_desktop_group_sources(group out): the group's .cpp files, found again at
# build time, so a file added to a group folder is built without an edit.
function(qv_desktop_group_sources group out)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${group}/*.cpp)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# qv_check_desktop_groups(target [IGNORE folder...]): every source folder of
# the current directory must be a declared group; `target` is then built only
# after its groups' includes were checked against the declarations.
function(qv_check_desktop_groups target)
  cmake_parse_arguments(ARG "" "" "IGNORE" ${ARGN})
  get_property(_groups GLOBAL PROPERTY QV_DESKTOP_GROUPS)
  file(GLOB _folders LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_folder IN LISTS _folders)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_folder} AND NOT _folder IN_LIST ARG_IGNORE
       AND NOT _folder IN_LIST _groups)
      message(FATAL_ERROR "src/desktop/${_folder}/ is no declared window group: declare it and the groups it "
                          "uses with qv_desktop_group() in ${CMAKE_CURRENT_LIST_FILE}.")
    endif()
  endforeach()

  set(_rules "set(QV_CHECK_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND _rules "set(QV_CHECK_TABLE \"${CMAKE_CURRENT_LIST_FILE}\")\n")
  string(APPEND _rules "set(QV_GROUPS \"${_groups}\")\n")
  set(_all_files)
  foreach(_group IN LISTS _groups)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_group})
      message(FATAL_ERROR "The desktop group ${_group} is declared but src/desktop/${_group}/ does not exist.")
    endif()
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_group}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${_group}/*.h)
    get_property(_uses GLOBAL PROPERTY QV_DESKTOP_GROUP_USES_${_group})
    get_property(_all GLOBAL PROPERTY QV_DESKTOP_GROUP_ALL_${_group})
    string(APPEND _rules "set(QV_GROUP_USES_${_group} \"${_uses}\")\n"
           "set(QV_GROUP_ALL_${_group} ${_all})\n" "set(QV_GROUP_FILES_${_group} \"${_files}\")\n")
    list(APPEND _all_files ${_files})
  endforeach()
  qv_include_check_target(desktop_groups "${_rules}" "${_all_files}" "the desktop's group includes")
  add_dependencies(${target} qv_check_desktop_groups)
endfunction()

# qv_forbid_includes(name FOLDERS dir... WHY text [PATTERNS regex...]
#                    [HEADERS name...]): no file under the folders includes a
# header matching one of the regular expressions (matched against the name
# between the quotes or brackets) or named in HEADERS. Checked by the target
# qv_check_<name>, which the ALL target builds.
function(qv_forbid_includes name)
  cmake_parse_arguments(ARG "" "WHY" "FOLDERS;PATTERNS;HEADERS" ${ARGN})
  set(_files)
  set(_names)
  foreach(_folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${_folder}/*.cpp ${_folder}/*.h)
    list(APPEND _files ${_found})
    file(RELATIVE_PATH _name ${PROJECT_SOURCE_DIR} ${_folder})
    list(APPEND _names ${_name})
  endforeach()
  list(JOIN _names ", " _names)
  set(_rules "set(QV_CHECK_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND _rules "set(QV_FORBID_FILES \"${_files}\")\n" "set(QV_FORBID_PATTERNS \"${ARG_PATTERNS}\")\n"
         "set(QV_FORBID_HEADERS \"${ARG_HEADERS}\")\n" "set(QV_FORBID_WHY \"${ARG_WHY}\")\n")
  qv_include_check_target(${name} "${_rules}" "${_files}" "the includes of ${_names}")
endfunction()

# The names of Qt's widget headers (<QPushButton> ...) that no other Qt module
# has, to forbid them where Qt Gui is linked; empty when the widgets are not
# part of this build, leaving the QtWidgets/ pattern alone.
function(qv_qt_widget_headers out)
  set(_names)
  if(TARGET Qt6::Widgets AND TARGET Qt6::Gui)
    get_target_property(_widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(_gui_dirs Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
    list(FILTER _widget_dirs INCLUDE REGEX "/QtWidgets$")
    list(FILTER _gui_dirs INCLUDE REGEX "/QtGui$")
    if(_widget_dirs AND _gui_dirs)
      file(GLOB _names RELATIVE ${_widget_dirs} ${_widget_dirs}/Q*)
      file(GLOB _gui_names RELATIVE ${_gui_dirs} ${_gui_dirs}/Q*)
      list(FILTER _names EXCLUDE REGEX "\\.")
      if(_gui_names)
        list(REMOVE_ITEM _names ${_gui_names})
      endif()
    endif()
  endif()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# The check as a build step of its own: the rules written beside it (only
# when they change) and the script run again when a checked file or a rule
# changes; a broken rule fails the step, and so the build.
function(qv_include_check_target name rules files comment)
  set(_rules_file ${CMAKE_CURRENT_BINARY_DIR}/include_rules_${name}.cmake)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/include_rules_${name}.checked)
  file(CONFIGURE OUTPUT ${_rules_file} CONTENT "${rules}" @ONLY)
  add_custom_command(OUTPUT ${_stamp}
                     COMMAND ${CMAKE_COMMAND} -DQV_RULES=${_rules_file} -P ${QV_INCLUDE_CHECK_SCRIPT}
                     COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
                     DEPENDS ${files} ${_rules_file} ${QV_INCLUDE_CHECK_SCRIPT}
                     COMMENT "Checking ${comment}" VERBATIM)
  add_custom_target(qv_check_${name} ALL DEPENDS ${_stamp})
endfunction()
