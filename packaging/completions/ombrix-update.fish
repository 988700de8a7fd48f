# fish completion for ombrix-update. The options of the program, then each command's own; the
# program's options may also stand after the command. Keep them as --help lists them:
# tests/packaging/completions_test.sh fails when they differ.

set -l commands list info check flash
complete -c ombrix-update -f

complete -c ombrix-update -n "not __fish_seen_subcommand_from $commands" -a list -d 'List the controllers in boot mode'
complete -c ombrix-update -n "not __fish_seen_subcommand_from $commands" -a info -d "Show an image's header"
complete -c ombrix-update -n "not __fish_seen_subcommand_from $commands" -a check -d "Compare the flash with an image; writes nothing"
complete -c ombrix-update -n "not __fish_seen_subcommand_from $commands" -a flash -d 'Update the controller with an image'

complete -c ombrix-update -s h -l help -d 'Print the help and exit'
complete -c ombrix-update -l version -d 'Print the version and the source revision, and exit'
complete -c ombrix-update -l simulate -d 'Talk to the built-in simulated controller instead of hidraw'
complete -c ombrix-update -l sim-scenario -x -a 'ready absent late old-version never-back no-answer stray-report refused-piece arrivals' -d 'What the simulated controller does'
complete -c ombrix-update -l sim-count -x -d 'How many simulated controllers are attached'
complete -c ombrix-update -s v -l verbose -d 'Also print the diagnostic lines'
complete -c ombrix-update -l trace -r -F -d 'Record the run in FILE'
complete -c ombrix-update -l replay -r -F -d 'Run against a controller that answers from TRACE'
complete -c ombrix-update -l no-keep-trace -d 'Keep no trace of this run in the cache folder'

complete -c ombrix-update -n '__fish_seen_subcommand_from list info check' -l json -d 'Print JSON'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -l json -d 'Print the summary as JSON'
complete -c ombrix-update -n '__fish_seen_subcommand_from list check flash' -l manifest -r -k -a '(__fish_complete_suffix .json)' -d 'A firmware manifest'
complete -c ombrix-update -n '__fish_seen_subcommand_from check flash' -l device -x -a '(__fish_complete_path /dev/hidraw)' -d 'The controller: its location, or its node'
complete -c ombrix-update -n '__fish_seen_subcommand_from check flash' -l all -d 'Every controller attached'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -s y -l yes -d 'Update without asking for confirmation'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -s q -l quiet -d 'Print only the result'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -l wait -x -d 'Wait up to SECONDS for a controller'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -l watch -d 'A station: update each controller as it is plugged in'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -l count -x -d 'With --watch: end once N have finished'
complete -c ombrix-update -n '__fish_seen_subcommand_from flash' -l log -r -F -d 'With --watch: append a JSON line per controller'

# The firmware image.
complete -c ombrix-update -n '__fish_seen_subcommand_from info check flash' -k -a '(__fish_complete_suffix .dat)'
