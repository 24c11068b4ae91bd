# Every picture, pointer and icon compiled into the program, listed once.
# The Qt resources, the Windows resource script and the asset tests are all
# made from these lists. Paths are relative to the source tree.
#
# DESKHUNT_ICON_PICTURES  Form2.Image1(0..26), in index order
# DESKHUNT_BURST_FRAMES   Form2.Image2(0..3), in playing order
# DESKHUNT_PROGRAM_ICON   the program icon, also the program file's own
# DESKHUNT_SIGHTS         the large sight, then the small sight
# DESKHUNT_ASSETS         all of them
set(DESKHUNT_ICON_PICTURES)
foreach(k RANGE 0 26)
    string(REGEX REPLACE "^(.)$" "0\\1" kk ${k})
    list(APPEND DESKHUNT_ICON_PICTURES assets/icon${kk}.gif)
endforeach()
set(DESKHUNT_BURST_FRAMES)
foreach(f RANGE 0 3)
    list(APPEND DESKHUNT_BURST_FRAMES assets/burst${f}.gif)
endforeach()
set(DESKHUNT_PROGRAM_ICON assets/deskhunt.ico)
set(DESKHUNT_SIGHTS assets/sight_large.cur assets/sight_small.cur)
set(DESKHUNT_ASSETS ${DESKHUNT_PROGRAM_ICON} ${DESKHUNT_SIGHTS} ${DESKHUNT_ICON_PICTURES}
    ${DESKHUNT_BURST_FRAMES})
