#!/bin/sh
# limit-file-size.sh MARKER BYTES RESULT
# Sets the soft file-size limit of every process whose command line holds MARKER to BYTES, after
# checking that it ignores SIGXFSZ (so that a write past the limit comes back short instead of
# ending the process), and writes "ok" or what went wrong to the file RESULT. The tests start it
# from inside Wine, whose processes are Unix processes.
marker="$1"
bytes="$2"
result="$3"
answer="no process runs with $marker in its command line"
for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    [ "$pid" = "$$" ] && continue
    tr '\0' '\n' <"$dir/cmdline" 2>/dev/null | grep -qF -- "$marker" || continue
    ignored="$(sed -n 's/^SigIgn:[[:space:]]*//p' "$dir/status")"
    # SIGXFSZ is signal 25: bit 24 of the mask.
    if [ "$(( (0x$ignored >> 24) & 1 ))" -ne 1 ]; then
        answer="process $pid does not ignore SIGXFSZ"
        break
    fi
    prlimit --pid "$pid" --fsize="$bytes:" 2>/dev/null
    soft="$(sed -n 's/^Max file size[[:space:]]*\([^[:space:]]*\).*/\1/p' "$dir/limits")"
    if [ "$soft" != "$bytes" ]; then
        answer="the file-size limit of process $pid is $soft, not $bytes"
        break
    fi
    answer=ok
done
echo "$answer" >"$result.part" && mv "$result.part" "$result"
