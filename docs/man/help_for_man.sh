#!/bin/sh
# Runs DDSPULSE_MAN_PROGRAM with the arguments help2man gives, and marks each line of its
# "Examples:" block with "$ ", which help2man sets as a command, one a line, instead of filling
# the block into one paragraph.
"$DDSPULSE_MAN_PROGRAM" "$@" | sed '/^Examples:$/,/^$/ s/^  \([^ ]\)/  $ \1/'
