#!/usr/bin/env bash
# Fails when a commit made since the tree took one style has a subject
# longer than 72 characters or no blank line after it, so that
# `git log --oneline` stays readable. Older commits stay as they landed.
set -euo pipefail
cd "$(dirname "$0")/.."
since=4094620 # "Apply clang-format to the whole tree, in one style"
git rev-parse -q --verify "$since^{commit}" >/dev/null || { echo "check-commits: $since is not in this clone" >&2; exit 1; }
# Landed before this check was run on every change; kept as they are.
landed_long=(7cb0ef8647ffa5436da58f412a411ef2fedd90fb 35f50f27a5210c3cf352816f64e6744ee0f66375 23af88a2b49c247ca20fc1d6abfb52dcf3e93f02)
status=0
while read -r hash; do
    [[ " ${landed_long[*]} " == *" $hash "* ]] && continue
    subject=$(git log -1 --format=%s "$hash")
    second=$(git log -1 --format=%B "$hash" | sed -n 2p)
    if [[ ${#subject} -gt 72 ]]; then
        echo "check-commits: $hash subject has ${#subject} characters (at most 72): $subject" >&2
        status=1
    fi
    if [[ -n $second ]]; then
        echo "check-commits: $hash has no blank line after its subject" >&2
        status=1
    fi
done < <(git rev-list "$since^..HEAD")
[[ $status -eq 0 ]] && echo "check-commits: subjects since $since are short"
exit $status
