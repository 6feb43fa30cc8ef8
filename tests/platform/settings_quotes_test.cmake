# The build settings with quotes, backslashes and a line break in a secret:
# the generated header compiles, and a program built with it reads back each
# value exactly as it was set.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DCXX=<c++ compiler> -P this file
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/src/platform/settings.cmake)

set(CP_PRODUCT_NAME "Course \"Play\"")
set(CP_CONTENT_SERVER "http://127.0.0.1:8080")
set(CP_ACCOUNT_SERVER "http://127.0.0.1:8080")
set(CP_TRAINING_SERVER "http://127.0.0.1:8080")
set(CP_FREE_TEXT_SECRET "a\"b\\c")
set(CP_RATING_SECRET "ends with a backslash \\")
set(CP_ACCESS_PASSWORD "quote \" and \\\" and ??= and\nnew line")
set(CP_RESPONSE_QUIZ_SECRET "\\\\server\\share")
set(CP_HTTP_CONNECT_TIMEOUT_S 5)
set(CP_HTTP_TOTAL_TIMEOUT_S 20)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/platform)
cp_write_settings(${SOURCE_DIR}/src/platform/settings.h.in ${WORK_DIR}/platform/settings.h)

# Prints each text setting on a line of its own, its line breaks as "<NL>".
file(WRITE ${WORK_DIR}/read_back.cpp [=[
#include <iostream>
#include <string>
#include "platform/settings.h"
static void Show(std::string s) {
  for (size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, "<NL>");
  std::cout << s << "\n";
}
int main() {
  for (const char* s : {CP_SETTING_PRODUCT_NAME, CP_SETTING_FREE_TEXT_SECRET, CP_SETTING_RATING_SECRET,
                        CP_SETTING_ACCESS_PASSWORD, CP_SETTING_RESPONSE_QUIZ_SECRET})
    Show(s);
  std::cout << CP_SETTING_HTTP_TOTAL_TIMEOUT_S << "\n";
}
]=])
execute_process(COMMAND ${CXX} -std=c++20 -I ${WORK_DIR} ${WORK_DIR}/read_back.cpp
                        -o ${WORK_DIR}/read_back
                RESULT_VARIABLE built ERROR_VARIABLE buildErrors)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the settings header with quoted values does not compile:\n${buildErrors}")
endif()
execute_process(COMMAND ${WORK_DIR}/read_back OUTPUT_VARIABLE shown RESULT_VARIABLE ran)
set(expected "Course \"Play\"\na\"b\\c\nends with a backslash \\\nquote \" and \\\" and ??= and<NL>new line\n\\\\server\\share\n20\n")
if(NOT ran EQUAL 0 OR NOT shown STREQUAL expected)
  message(FATAL_ERROR "the settings read back differ:\n--- got\n${shown}--- expected\n${expected}")
endif()
message(STATUS "ok: every quoted setting reads back as set")
