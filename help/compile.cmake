# Compiles help.chm: copies the pages and the screenshots into a staging
# folder, runs chmcmd there and copies the result to OUTPUT. chmcmd only warns
# about a page or picture it cannot find and still exits 0; such a warning
# fails the build here, so no broken link ships.
#   cmake -DCHMCMD=... -DSOURCE=help -DPICTURES=docs -DSTAGE=dir -DOUTPUT=help.chm -P compile.cmake
foreach(variable CHMCMD SOURCE PICTURES STAGE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "compile.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/images")
file(GLOB pages "${SOURCE}/*.html" "${SOURCE}/*.css" "${SOURCE}/*.hhp" "${SOURCE}/*.hhc" "${SOURCE}/*.hhk")
file(COPY ${pages} DESTINATION "${STAGE}")
file(GLOB pictures "${PICTURES}/*.png")
file(COPY ${pictures} DESTINATION "${STAGE}/images")

execute_process(COMMAND "${CHMCMD}" help.hhp WORKING_DIRECTORY "${STAGE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "Warning|Error" OR NOT EXISTS "${STAGE}/help.chm")
  message(FATAL_ERROR "chmcmd could not compile the help:\n${output}")
endif()
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(COPY_FILE "${STAGE}/help.chm" "${OUTPUT}")
