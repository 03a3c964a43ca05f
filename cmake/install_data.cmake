# Runs at install time: installs the shipped data files without ever replacing a user's file.
# The per-user install puts the data into the user's own data home, where the add mode writes
# personal.dat and where a month file may have been edited, so a second install (an upgrade)
# must tell the files it put there from the user's:
#   - personal.dat is installed only where none exists;
#   - a month file is installed where none exists, or where the one there is unchanged since an
#     earlier install put it there, by the checksum that install recorded in installed.sha256
#     beside the data (the sha256sum format); any other file there is kept, and said so.
# An install into an empty staging tree (DESTDIR, as the Debian package's) gets every file.
#
# Set by install.cmake: TAVRIN_DATA_FILES, the shipped files; TAVRIN_DATA_DESTINATION, their
# directory below the prefix (or an absolute one).

if(IS_ABSOLUTE "${TAVRIN_DATA_DESTINATION}")
  set(tavrin_data_dir "${TAVRIN_DATA_DESTINATION}")
else()
  set(tavrin_data_dir "${CMAKE_INSTALL_PREFIX}/${TAVRIN_DATA_DESTINATION}")
endif()
set(tavrin_staged_dir "$ENV{DESTDIR}${tavrin_data_dir}")
set(tavrin_list_name "installed.sha256")
set(tavrin_list_file "${tavrin_staged_dir}/${tavrin_list_name}")

# What the last install recorded: tavrin_recorded_<name> holds the checksum of the file it left.
if(EXISTS "${tavrin_list_file}")
  file(STRINGS "${tavrin_list_file}" tavrin_recorded_lines)
  foreach(tavrin_line IN LISTS tavrin_recorded_lines)
    if(tavrin_line MATCHES "^([0-9a-f]+)  (.+)$")
      set("tavrin_recorded_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

set(tavrin_list "")
foreach(tavrin_source IN LISTS TAVRIN_DATA_FILES)
  get_filename_component(tavrin_name "${tavrin_source}" NAME)
  set(tavrin_target "${tavrin_staged_dir}/${tavrin_name}")
  file(SHA256 "${tavrin_source}" tavrin_shipped)
  set(tavrin_recorded "${tavrin_recorded_${tavrin_name}}")
  set(tavrin_kept "")
  if(IS_SYMLINK "${tavrin_target}")
    set(tavrin_kept "a symbolic link")
  elseif(EXISTS "${tavrin_target}")
    file(SHA256 "${tavrin_target}" tavrin_present)
    if(tavrin_name STREQUAL "personal.dat")
      set(tavrin_kept "the user's own dates")
    elseif(NOT tavrin_present STREQUAL tavrin_shipped AND
           NOT tavrin_present STREQUAL tavrin_recorded)
      set(tavrin_kept "changed since it was installed")
    endif()
  endif()
  if(tavrin_kept)
    message(STATUS "Kept: ${tavrin_target} (${tavrin_kept})")
    # Still the checksum of what an install left, so that undoing the edit lets an upgrade in.
    if(tavrin_recorded)
      string(APPEND tavrin_list "${tavrin_recorded}  ${tavrin_name}\n")
    endif()
  else()
    file(INSTALL DESTINATION "${tavrin_data_dir}" TYPE FILE FILES "${tavrin_source}")
    string(APPEND tavrin_list "${tavrin_shipped}  ${tavrin_name}\n")
  endif()
endforeach()

message(STATUS "Installing: ${tavrin_list_file}")
file(WRITE "${tavrin_list_file}" "${tavrin_list}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${tavrin_data_dir}/${tavrin_list_name}")
