# Makes an installable manual page from a source in man/: the version filled in, a break
# point (\:) after each Japanese character, since groff breaks lines only at spaces, and the
# result compressed as Debian keeps manual pages. Run with -DSOURCE= -DOUTPUT= -DVERSION=.
file(READ ${SOURCE} text)
string(REPLACE "@TINTEL_VERSION@" "${VERSION}" text "${text}")
get_filename_component(name ${OUTPUT} NAME_WE)
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(page ${folder}/${name}.1)
file(WRITE ${page}.in "${text}")
# No break before closing punctuation nor after opening brackets.
execute_process(
  COMMAND perl -CSD -Mutf8 -pe "s/([^\\x00-\\x7F])(?=[^\\s\\\\、。，．）」』)])/\$1\\\\:/g unless /^\\.\\\\\"/ or /^\\.TH/"
  INPUT_FILE ${page}.in OUTPUT_FILE ${page} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not render ${SOURCE}")
endif()
# -n: no name or time stamp, so two builds give the same bytes.
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not compress ${page}")
endif()
