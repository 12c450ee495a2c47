# Makes orbisk-sim's manual page and its bash completion from the help texts
# the program prints, so that neither can say something the program does not:
#   cmake -DORBISK_SIM=PROGRAM -DPLUGIN_DIR=DIR -DMAN_PAGE=FILE -DCOMPLETION=FILE -P manual.cmake
# PLUGIN_DIR is the build tree's plug-in folder, which the help names as the
# default of --plugins; the page names the installed one instead.

cmake_policy(SET CMP0007 NEW)

foreach(var ORBISK_SIM PLUGIN_DIR MAN_PAGE COMPLETION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manual.cmake: ${var} is not set")
  endif()
endforeach()

# The help as a user reads it, not as this build machine's paths make it.
function(help_text out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=APPDATA HOME=~ COLUMNS=100 ${ORBISK_SIM} ${ARGN}
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "manual.cmake: '${ORBISK_SIM} ${ARGN}' failed (${status})")
  endif()
  string(REPLACE "${PLUGIN_DIR}" "PREFIX/lib/orbisk, beside the program's bin folder" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# roff: a backslash is \e, and a line may not start with a dot or a quote.
function(roff_block out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

# The words that stand first on the lines of the block headed HEADING.
function(block_words out text heading)
  string(REPLACE ";" "," text "${text}")  # a CMake list would split there
  string(FIND "${text}" "\n${heading}\n" at)
  set(words "")
  if(at GREATER -1)
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(REGEX MATCH "\n${heading}\n(  [^\n]*\n)+" block "${rest}")
    string(REGEX MATCHALL "\n  [^ \n][^\n]*" lines "${block}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^\n  ([^ ]+)" _ "${line}")
      list(APPEND words "${CMAKE_MATCH_1}")
    endforeach()
  endif()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Every option a help text names: --long forms and -x short forms.
function(options_of out text)
  string(REGEX MATCHALL "\n  (-[-a-zA-Z0-9]+)(, (-[-a-zA-Z0-9]+))*" heads "${text}")
  set(found "")
  foreach(head IN LISTS heads)
    string(REGEX MATCHALL "-[-a-zA-Z0-9]+" names "${head}")
    list(APPEND found ${names})
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(JOIN found " " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

help_text(main_help --help)
help_text(version --version)
string(STRIP "${version}" version)
block_words(commands "${main_help}" "Commands:")
if(NOT commands)
  message(FATAL_ERROR "manual.cmake: no commands found in '${ORBISK_SIM} --help'")
endif()
options_of(host_options "${main_help}")

roff_block(description "${main_help}")
set(page ".\\\" Made from the help texts of ${version}; do not edit.
.TH ORBISK-SIM 1 \"\" \"${version}\" \"User Commands\"
.SH NAME
orbisk-sim \\- the reference host for the Drovik strategy and its form installer
.SH SYNOPSIS
.B orbisk-sim
[\\fIHOST OPTIONS\\fR] \\fICOMMAND\\fR [\\fIARG\\fR ...]
.SH DESCRIPTION
${description}.SH COMMANDS
")
set(completion_cases "")
foreach(command IN LISTS commands)
  help_text(command_help help ${command})
  roff_block(block "${command_help}")
  string(APPEND page ".SS ${command}\n${block}")
  options_of(command_options "${command_help}\n${main_help}")
  string(APPEND completion_cases "    ${command}) options=\"${command_options}\" ;;\n")
endforeach()
string(APPEND page ".SH FILES
.TP
.I ~/.local/share/orbisk-sim
the data folder (run history, saved balances, e-mails, graphs and charts), unless --data-dir says another
.SH SEE ALSO
The user's guide, docs/guide.md, in the project's source or in /usr/share/doc/drovik.
")
file(WRITE "${MAN_PAGE}" "${page}")

list(JOIN commands " " command_words)
file(WRITE "${COMPLETION}" "# bash completion for orbisk-sim, made from its help texts (${version}); do not edit.
_orbisk_sim() {
  local cur=\"\${COMP_WORDS[COMP_CWORD]}\" command=\"\" options=\"${host_options}\" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case \" ${command_words} \" in *\" \${COMP_WORDS[i]} \"*) command=\"\${COMP_WORDS[i]}\"; break ;; esac
  done
  case \"\$command\" in
${completion_cases}  esac
  if [[ \"\$cur\" == -* ]]; then
    COMPREPLY=(\$(compgen -W \"\$options\" -- \"\$cur\"))
  elif [[ -z \"\$command\" ]]; then
    COMPREPLY=(\$(compgen -W \"${command_words}\" -- \"\$cur\"))
  elif [[ \"\$command\" == help ]]; then
    COMPREPLY=(\$(compgen -W \"${command_words}\" -- \"\$cur\"))
  else
    COMPREPLY=(\$(compgen -f -- \"\$cur\"))
  fi
}
complete -o filenames -F _orbisk_sim orbisk-sim
")
