# fish completion for corvane-plutil: commands, options, formats, value types and files.

complete -c corvane-plutil -o lint -d 'Check that each file is a valid property list'
complete -c corvane-plutil -o p -d 'Print each file for people to read'
complete -c corvane-plutil -o convert -x -a 'xml1 binary1 json openstep' -d 'Rewrite each file in a format'
complete -c corvane-plutil -o create -x -a 'xml1 binary1 json openstep' -d 'Write an empty dictionary'
complete -c corvane-plutil -o diff -x -a 'text json' -d 'Compare two files by value'
complete -c corvane-plutil -o extract -x -d 'Write the value at a key path'
complete -c corvane-plutil -o type -x -d 'Print the type of the value at a key path'
complete -c corvane-plutil -o insert -x -d 'Add a value at a key path'
complete -c corvane-plutil -o replace -x -d 'Set the value at a key path'
complete -c corvane-plutil -o remove -x -d 'Remove the value at a key path'
complete -c corvane-plutil -o help -d 'Show a summary of the command line'
complete -c corvane-plutil -o version -l version -d 'Print the version'
complete -c corvane-plutil -o o -r -F -d 'Write the result to a path'
complete -c corvane-plutil -o e -x -d 'Write the result beside the file, with this extension'
complete -c corvane-plutil -o r -d 'Indent JSON and sort its keys'
complete -c corvane-plutil -o json-fallback -d 'Write dates, data and UIDs as JSON strings and numbers'
complete -c corvane-plutil -o s -d 'Print nothing on success'
complete -c corvane-plutil -o n -d 'No newline after a raw value'
complete -c corvane-plutil -o expect -x -a 'bool integer float string date data array dictionary uid' \
    -d 'Fail unless the value is of a type'
complete -c corvane-plutil -o append -d 'Append to the array at the key path'
# The value types of -insert and -replace.
complete -c corvane-plutil -o bool -x -a 'YES NO true false' -d 'A boolean'
complete -c corvane-plutil -o integer -x -d 'An integer'
complete -c corvane-plutil -o float -x -d 'A floating-point number'
complete -c corvane-plutil -o string -x -d 'A string'
complete -c corvane-plutil -o date -x -d 'A date in ISO 8601'
complete -c corvane-plutil -o data -x -d 'Data in base64'
complete -c corvane-plutil -o xml -x -d 'An XML property list'
complete -c corvane-plutil -o json -x -d 'A JSON value'
complete -c corvane-plutil -o array -d 'An empty array'
complete -c corvane-plutil -o dictionary -d 'An empty dictionary'
# -extract keypath FORMAT
function __corvane_plutil_after_extract_keypath
    set -l tokens (commandline -opc)
    test (count $tokens) -ge 3; and test $tokens[-2] = -extract
end
complete -c corvane-plutil -n __corvane_plutil_after_extract_keypath -x -a 'xml1 binary1 json openstep raw'
