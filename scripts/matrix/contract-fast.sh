#!/usr/bin/env bash
# A compiler launcher that puts -ffp-contract=fast -march=native after the project's own flags,
# so that they win: the build of a careless project, to show the near-whole tables catch it.
exec "$@" -ffp-contract=fast -march=native
