# The build settings header: the CMake cache values (server addresses, product
# name, secrets, timeouts) as C++ macros. Text settings are written as C string
# literals, their quotes, backslashes and line breaks escaped, so that a secret
# holding `"` or `\` builds and keeps its value.
#
#   cp_write_settings(<template> <output header>)
# reads the settings from the calling scope: the template names each text
# setting as @<NAME>_C_STRING@ (its escaped text) and each number as @<NAME>@.

set(CP_TEXT_SETTINGS CP_PRODUCT_NAME CP_CONTENT_SERVER CP_ACCOUNT_SERVER CP_TRAINING_SERVER
    CP_FREE_TEXT_SECRET CP_RATING_SECRET CP_ACCESS_PASSWORD CP_RESPONSE_QUIZ_SECRET)

# `value` as the inside of a C string literal.
function(cp_c_string_escape out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  # "??" would start a trigraph in older dialects; "?\?" reads the same everywhere.
  string(REPLACE "??" "?\\?" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(cp_write_settings template output)
  foreach(name IN LISTS CP_TEXT_SETTINGS)
    cp_c_string_escape(${name}_C_STRING "${${name}}")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
