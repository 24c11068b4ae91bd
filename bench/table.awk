# The benchmark's table from its measurements, one line each:
#   screen round program program% xserver% peak_rss_MB startup_ms|-
# Every figure is the median over the rounds; the ratios to xpenguins and to
# the floor (a program that only wakes 64 times a second) are taken within
# each round, then their medians.
function median(list,    n, v, i, j, tmp) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{
    key = $1 " " $3
    if (!(key in program)) order[++keys] = key
    program[key] = program[key] " " $4
    server[key] = server[key] " " $5
    sum[key] = sum[key] " " ($4 + $5)
    rss[key] = rss[key] " " $6
    if ($7 != "-") startup[key] = $7
    total[$1 " " $2 " " $3] = $4 + $5
}
END {
    for (k in total) {
        split(k, f, " ")
        peer = total[f[1] " " f[2] " xpenguins"]
        if (peer > 0) ratio[f[1] " " f[3]] = ratio[f[1] " " f[3]] " " total[k] / peer
        base = total[f[1] " " f[2] " floor"]
        if (base > 0) vsfloor[f[1] " " f[3]] = vsfloor[f[1] " " f[3]] " " total[k] / base
    }
    for (i = 1; i <= keys; ++i) {
        k = order[i]
        split(k, f, " ")
        printf "| %-9s | %-9s | %9.2f | %9.2f | %9.2f | %11.1f | %12s | %12s | %9s |\n", f[1], f[2],
            median(program[k]), median(server[k]), median(sum[k]), median(rss[k]),
            (k in startup) ? startup[k] : "-", (k in ratio) ? sprintf("%.2f", median(ratio[k])) : "-",
            (k in vsfloor) ? sprintf("%.2f", median(vsfloor[k])) : "-"
    }
}
