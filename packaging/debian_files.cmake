# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) in the Debian package's staged tree before it
# is packed: what Debian's policy asks of a package beyond the install rules. The manual
# pages compressed (gzip -9n, which stores no name or time), and beside the README a
# copyright file (the licence, in Debian's machine-readable form) and a changelog dated
# SOURCE_DATE_EPOCH, which scripts/release sets from the commit.
cmake_policy(VERSION 3.25)  # CPack runs this script under its oldest policies
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})

# intro(1) is also a page of Debian's manpages package (which has an intro in every
# section), and a package may not take over another's file: in the package intro's page
# carries the section suffix 1pc, as openssl's pages carry 1ssl. man 1pc intro shows it;
# flag(1) and trails(1), links to it, show it by their own names.
set(man1 ${root}/share/man/man1)
# The modes the install gives a file, for the files written here whatever the umask.
set(read_write OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(taken_names intro)
foreach(name IN LISTS taken_names)
  file(READ ${man1}/${name}.1 text)
  string(TOUPPER ${name} title)
  string(REPLACE "\n.TH ${title} 1 " "\n.TH ${title} 1pc " suffixed "${text}")
  if(suffixed STREQUAL text)
    message(FATAL_ERROR "${name}.1 has no line '.TH ${title} 1 ' to give the section 1pc")
  endif()
  file(WRITE ${man1}/${name}.1pc "${suffixed}")
  file(CHMOD ${man1}/${name}.1pc PERMISSIONS ${read_write})
  file(REMOVE ${man1}/${name}.1)
endforeach()

# Each page compressed; a page that is a link to another becomes a link to its target's
# compressed file.
file(GLOB pages ${man1}/*.1 ${man1}/*.1pc)
foreach(page IN LISTS pages)
  if(IS_SYMLINK ${page})
    file(READ_SYMLINK ${page} target)
    string(REGEX REPLACE "\\.1$" "" target_name ${target})
    if(target_name IN_LIST taken_names)
      set(target ${target}pc)
    endif()
    file(REMOVE ${page})
    file(CREATE_LINK ${target}.gz ${page}.gz SYMBOLIC)
  else()
    execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

file(READ ${CPACK_RESOURCE_FILE_LICENSE} license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "${CPACK_RESOURCE_FILE_LICENSE} is not the MIT licence this script knows: update debian_files.cmake")
endif()
set(holder ${CMAKE_MATCH_1})
# The licence's paragraphs as a field's continuation lines: a space before each line,
# a space and a dot for each empty one.
string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(WRITE ${doc}/copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${holder}
License: Expat
${terms}
")

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog "\
${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${doc}/copyright ${doc}/changelog.gz PERMISSIONS ${read_write})
