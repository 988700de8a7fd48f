# fish completion for ombrix-make-image. Keep the options as --help lists them:
# tests/packaging/completions_test.sh fails when they differ.

complete -c ombrix-make-image -f
complete -c ombrix-make-image -s h -l help -d 'Print the help and exit'
complete -c ombrix-make-image -l version -d 'Print the version and the source revision, and exit'
complete -c ombrix-make-image -s o -l output -r -k -a '(__fish_complete_suffix .dat)' -d 'The image file to write'
complete -c ombrix-make-image -l image-version -x -d 'Firmware version, e.g. 2.31'
complete -c ombrix-make-image -l beta -x -d 'Beta number, 0 for a release'
complete -c ombrix-make-image -l size -x -d 'Payload bytes'
complete -c ombrix-make-image -l product-id -x -d 'Product id the image is for (hex)'
complete -c ombrix-make-image -l manifest -r -k -a '(__fish_complete_suffix .json)' -d 'Also put the image\'s entry into this firmware manifest'
complete -c ombrix-make-image -l notes -x -d 'The notes of the manifest entry'
complete -c ombrix-make-image -l add -r -k -a '(__fish_complete_suffix .dat)' -d 'Put this existing image into the manifest'
