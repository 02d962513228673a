# Adds the entry in $ENTRY (the line `zemtor /s --print-xscreensaver-entry`
# prints) at the end of the programs list of an ~/.xscreensaver file, and
# prints the whole file with it:
#
#   ENTRY="$entry" awk -f xscreensaver-add.awk OLD > NEW
#
# At the end, not the start: `selected:` counts hacks from the top of the
# list, so every hack keeps its number. The list is the `programs:` line and
# the lines that continue it (ending in a backslash); a blank line or the
# first line without a backslash ends it. A file that holds the entry
# already comes out as it went in.

BEGIN {
    entry = ENVIRON["ENTRY"]
    if (entry !~ /\/s --root/) {
        print "xscreensaver-add.awk: ENTRY holds no zemtor entry: " entry > "/dev/stderr"
        failed = 1
        exit 2
    }
    state = "before"
}

# A Zemtor entry, whatever its options or its program's path.
function ours(line) { return index(line, "zemtor") && index(line, " /s --root") }

function continued(line) { return line ~ /\\$/ }

function ends(last) {
    state = "after"
    if (ours(last)) present = 1
    if (present) {
        print last
        return
    }
    if (last ~ /^[ \t]*$/) {
        # The usual end: a blank line after the last hack's continuation.
        print entry
        print last
        return
    }
    # A last hack without a continuation of its own: it gets one, ours ends
    # the list.
    if (last ~ /\\n[ \t]*$/) print last "\\"
    else print last " \\n\\"
    print entry
    print ""
}

state == "before" && /^programs:/ {
    state = "in"
    if (continued($0)) { print; next }
    if ($0 ~ /^programs:[ \t]*$/) {
        # An empty list on one line.
        print "programs: \\"
        ends("")
        next
    }
    ends($0)
    next
}

state == "in" {
    if (continued($0)) {
        if (ours($0)) present = 1
        print
        next
    }
    ends($0)
    next
}

{ print }

END {
    if (failed) exit 2
    if (present) {
        print "xscreensaver-add.awk: the programs list has a Zemtor entry already; nothing added" > "/dev/stderr"
        exit 0
    }
    # The file ended inside the list, or has none.
    if (state == "in") ends("")
    if (state == "before") {
        print "programs: \\"
        ends("")
    }
}
