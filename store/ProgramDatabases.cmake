# The empty databases, made from the schema by the build: the pristine copies in
# <pristine> (tests lay out scratch program folders from them), and in the program
# folder <program> the trace database's template, Save/vlm40_data.mdb, and the trace,
# comparison and list databases of Data/. mkschema is the executable target that
# writes them.
#
# The template and the pristine copies follow every change of the schema. A database
# of Data/ holds the user's traces once the program has run in its folder, so the
# build and the install write one only where none is there yet; one made by an older
# schema stays as it is, and the program says so when it opens it.
function(velmar_program_databases schema pristine program)
  set(databases vlm40_data.mdb vlm40_pic.mdb vlm40_list.mdb)
  list(TRANSFORM databases PREPEND ${pristine}/ OUTPUT_VARIABLE made)
  add_custom_command(
    OUTPUT ${made} ${program}/Save/vlm40_data.mdb
    COMMAND mkschema ${schema} ${pristine}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${program}/Save
    COMMAND ${CMAKE_COMMAND} -E copy ${pristine}/vlm40_data.mdb ${program}/Save/vlm40_data.mdb
    DEPENDS mkschema ${schema}
    COMMENT "Making the empty databases")
  # Runs on every build, so that a database removed by hand comes back empty. The
  # databases of Data/ are no outputs of the build: cleaning the build leaves them.
  list(JOIN databases , names)
  add_custom_target(program_databases ALL
    COMMAND ${CMAKE_COMMAND} -DFROM=${pristine} -DTO=${program}/Data -DNAMES=${names}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CopyMissing.cmake
    DEPENDS ${made} ${program}/Save/vlm40_data.mdb
    COMMENT "Adding the databases the program folder lacks"
    VERBATIM)

  install(FILES ${pristine}/vlm40_data.mdb DESTINATION Save)
  install(CODE "
    get_filename_component(data \"\${CMAKE_INSTALL_PREFIX}/Data\" ABSOLUTE)
    foreach(name ${databases})
      if(EXISTS \"\$ENV{DESTDIR}\${data}/\${name}\")
        message(STATUS \"Kept: \$ENV{DESTDIR}\${data}/\${name}\")
      else()
        file(INSTALL DESTINATION \"\${data}\" TYPE FILE FILES \"${pristine}/\${name}\")
      endif()
    endforeach()")
endfunction()
