# Run by CTest as the test NAME.list of a script or a test program whose checks or cases could not
# be listed (cmake/RavelmoorTestBatches.cmake): it fails, saying why and what to do, whatever a
# listing would say now, since none of the checks or cases ran.
#   cmake -DSUBJECT=path -DWHY=text -P RavelmoorUnlisted.cmake
message(NOTICE "[  FAILED  ] ${WHY}")
message(FATAL_ERROR "none of the checks or cases of ${SUBJECT} ran")
