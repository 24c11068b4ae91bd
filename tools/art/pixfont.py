"""A tiny pixel font for the few letters the pictures carry (ICO, PNG, W,
e ...).  Each glyph is a grid of '#' and '.' rows, 5 pixels high."""

GLYPHS3 = {  # 3 wide x 5 high
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "N": ["#.#", "###", "###", "#.#", "#.#"],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
}

GLYPHS5 = {  # 4/5 wide x 7 high, for bigger letters
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "C": [".###", "#...", "#...", "#...", "#...", "#...", ".###"],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "P": ["###.", "#..#", "#..#", "###.", "#...", "#...", "#..."],
    "N": ["#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"],
    "G": [".###", "#...", "#...", "#.##", "#..#", "#..#", ".###"],
}


def draw_text(canvas, x, y, text, colour, glyphs=GLYPHS3, gap=1, scale=1):
    """Draw pixel letters with their top-left corner at (x, y)."""
    for ch in text:
        g = glyphs[ch]
        for r, row in enumerate(g):
            for c, v in enumerate(row):
                if v == "#":
                    canvas.rect(x + c * scale, y + r * scale,
                                x + (c + 1) * scale, y + (r + 1) * scale, colour)
        x += (len(g[0]) + gap) * scale
    return x


def text_width(text, glyphs=GLYPHS3, gap=1, scale=1):
    return sum((len(glyphs[c][0]) + gap) * scale for c in text) - gap * scale
