# The benchmark's Wayland table from its measurements, one line each:
#   session screen round platform program% compositor% peak_rss_MB startup_ms|- xwayland%
# Every figure is the median over the rounds; the ratio to xcb is the
# round's total (program, compositor and XWayland) over xcb's in the same
# round and session, then its median.
function median(list,    n, v, i, j, tmp) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{
    key = $1 " " $2 " " $4
    if (!(key in program)) order[++keys] = key
    program[key] = program[key] " " $5
    compositor[key] = compositor[key] " " $6
    xwayland[key] = xwayland[key] " " $9
    sum[key] = sum[key] " " ($5 + $6 + $9)
    rss[key] = rss[key] " " $7
    if ($8 != "-") startup[key] = $8
    total[$1 " " $2 " " $3 " " $4] = $5 + $6 + $9
}
END {
    for (k in total) {
        split(k, f, " ")
        xcb = total[f[1] " " f[2] " " f[3] " xcb"]
        if (xcb > 0) ratio[f[1] " " f[2] " " f[4]] = ratio[f[1] " " f[2] " " f[4]] " " total[k] / xcb
    }
    for (i = 1; i <= keys; ++i) {
        k = order[i]
        split(k, f, " ")
        printf "| %-7s | %-9s | %-8s | %9.2f | %12.2f | %10.2f | %9.2f | %11.1f | %11s | %6s |\n", f[1], f[2],
            f[3], median(program[k]), median(compositor[k]), median(xwayland[k]), median(sum[k]),
            median(rss[k]), (k in startup) ? startup[k] : "-",
            (k in ratio) ? sprintf("%.2f", median(ratio[k])) : "-"
    }
}
