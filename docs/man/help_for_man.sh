#!/bin/sh
# Runs DDSPULSE_MAN_PROGRAM with the arguments help2man gives, and marks each line of its
# "Examples:" block with "$ ", which help2man sets as a command, one a line, instead of filling
# the block into one paragraph. A program that fails fails the page too: help2man would make a
# page of what came before the failure.
help=$("$DDSPULSE_MAN_PROGRAM" "$@") || exit
printf '%s\n' "$help" | sed '/^Examples:$/,/^$/ s/^  \([^ ]\)/  $ \1/'
