# fish completion for corvane-convert: options, formats, extensions, folders and files.

complete -c corvane-convert -l to -x -a 'xml1 binary1 json' -d 'Export format of every file'
complete -c corvane-convert -l xml-extension -x -a 'plist xml' -d 'Extension of XML results'
complete -c corvane-convert -l csv-rows -d 'CSV/TSV files become arrays of rows'
complete -c corvane-convert -l json-fallback -d 'To JSON: dates and data become strings instead of failing the file'
complete -c corvane-convert -s q -l quiet -d 'No progress line'
complete -c corvane-convert -l out -x -a '(__fish_complete_directories)' -d 'Where the results go'
complete -c corvane-convert -s h -l help -d 'Print a summary of the options'
complete -c corvane-convert -l version -d 'Print the version'
