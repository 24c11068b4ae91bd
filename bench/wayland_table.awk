# The benchmark's Wayland table from its measurements, one line each:
#   session screen round platform program% compositor% peak_rss_MB startup_ms|- xwayland%
# Every figure is the median over the rounds. The ratios to xcb are taken
# within each round (the same session, one platform right after the other)
# before their median: the program's own share over its share on xcb, and
# the total (program, compositor and XWayland) over xcb's total.
function median(list,    n, v, i, j, tmp) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { tmp = v[j]; v[j] = v[j - 1]; v[j - 1] = tmp }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function ratio(list) { return list == "" ? "-" : sprintf("%.2f", median(list)) }
{
    key = $1 " " $2 " " $4
    if (!(key in program)) order[++keys] = key
    program[key] = program[key] " " $5
    compositor[key] = compositor[key] " " $6
    xwayland[key] = xwayland[key] " " $9
    sum[key] = sum[key] " " ($5 + $6 + $9)
    rss[key] = rss[key] " " $7
    if ($8 != "-") startup[key] = $8
    round = $1 " " $2 " " $3 " " $4
    own[round] = $5
    total[round] = $5 + $6 + $9
}
END {
    for (k in total) {
        split(k, f, " ")
        xcb = f[1] " " f[2] " " f[3] " xcb"
        into = f[1] " " f[2] " " f[4]
        if (own[xcb] > 0) own_ratio[into] = own_ratio[into] " " own[k] / own[xcb]
        if (total[xcb] > 0) total_ratio[into] = total_ratio[into] " " total[k] / total[xcb]
    }
    for (i = 1; i <= keys; ++i) {
        k = order[i]
        split(k, f, " ")
        printf "| %-7s | %-13s | %-8s | %9.2f | %12.2f | %10.2f | %9.2f | %11.1f | %11s | %14s | %12s |\n", f[1],
            f[2], f[3], median(program[k]), median(compositor[k]), median(xwayland[k]), median(sum[k]),
            median(rss[k]), (k in startup) ? startup[k] : "-", ratio(own_ratio[k]), ratio(total_ratio[k])
    }
}
