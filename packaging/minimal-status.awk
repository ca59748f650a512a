# Prints the dpkg status paragraphs of a minimal system: the installed
# essential and required packages, apt, and everything they depend on.
BEGIN { RS = ""; FS = "\n" }
{
    name = ""; installed = 0; seed = 0; deps = ""; provides = ""
    for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^Package: /) name = substr(line, 10)
        else if (line ~ /^Status: .* installed$/) installed = 1
        else if (line == "Essential: yes" || line == "Priority: required") seed = 1
        else if (line ~ /^(Pre-)?Depends: /) deps = deps "," substr(line, index(line, ":") + 2)
        else if (line ~ /^Provides: /) provides = substr(line, 11)
    }
    if (!installed) next
    paragraph[name] = $0
    depends[name] = deps
    if (seed || name == "apt") queue[++tail] = name
    n = split(provides, p, ",")
    for (j = 1; j <= n; j++) { v = p[j]; gsub(/^ +| *\(.*$|:.*$/, "", v); provider[v] = name }
}
END {
    for (head = 1; head <= tail; head++) {
        name = queue[head]
        if (name in kept) continue
        kept[name] = 1
        n = split(depends[name], d, /[,|]/)
        for (j = 1; j <= n; j++) {
            dep = d[j]; gsub(/^ +| *\(.*$|:.*$| +$/, "", dep)
            if (dep == "") continue
            if (!(dep in paragraph) && (dep in provider)) dep = provider[dep]
            if ((dep in paragraph) && !(dep in kept)) queue[++tail] = dep
        }
    }
    for (name in kept) print paragraph[name] "\n"
}
