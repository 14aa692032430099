"""Glimmora's pattern, rebuilt in Python so a screenshot can be matched to the exact frame
of the unseeded sequence it shows."""

M = 1 << 32
A, C = 214013, 2531011
TILE = 64


def _skip(n):
    """Coefficients (a, c) of n generator steps: state -> a * state + c."""
    a, c = 1, 0
    for _ in range(n):
        a, c = (a * A) % M, (c * A + C) % M
    return a, c


TILE_DRAWS = 3 * TILE * TILE
_TILE_A, _TILE_C = _skip(TILE_DRAWS)


def _next(s):
    s = (s * A + C) % M
    return s, (s >> 16) & 0x7FFF


def tile_rgb(state, rows=TILE):
    """The first `rows` rows of the tile drawn from `state`, as RGB bytes per row."""
    out = []
    s = state
    for _ in range(rows):
        row = bytearray()
        for _ in range(TILE):
            s, r = _next(s)
            s, g = _next(s)
            s, b = _next(s)
            row += bytes((255 * (r & 1), 255 * (g & 1), 255 * (b & 1)))
        out.append(bytes(row))
    return out


def frame_copies(state, width, height):
    """Draws of one step after the tile: returns (state after the step, downward copy rows)."""
    s = (state * _TILE_A + _TILE_C) % M
    for _ in range(TILE, width, TILE):
        s, _ = _next(s)
    downs = []
    y = TILE
    while y < height:
        s, v = _next(s)
        y -= v % 16
        downs.append(y)
        y += TILE
    return s, downs


def render(state, width, height):
    """The whole picture of the step that starts at `state`, as RGB rows."""
    tile = tile_rgb(state)
    reps = (width + TILE - 1) // TILE
    rows = [(t * reps)[: 3 * width] for t in tile[: min(TILE, height)]]
    rows += [None] * (height - len(rows))
    _, downs = frame_copies(state, width, height)
    for y in downs:
        strip = rows[:TILE]
        for i in range(TILE):
            if y + i < height:
                rows[y + i] = strip[i]
    return rows


def find_frame(rows, width, height, max_frames=4000):
    """Index of the step of the sequence from state 1 whose picture `rows` shows, or None."""
    s = 1
    top = rows[0][: 3 * TILE]
    for k in range(max_frames):
        if tile_rgb(s, rows=1)[0] == top and render(s, width, height) == rows:
            return k
        s, _ = frame_copies(s, width, height)
    return None
