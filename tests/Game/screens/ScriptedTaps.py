"""Writes the --input scripts of the tests that run the game's executable."""


def script_lines(steps):
    """Each step (frame, x, y) a tap (press, release a frame later), or (frame, x0, y0, x1, y1) a drag
    (press, five moves a frame apart, release)."""
    lines = []
    for step in steps:
        if len(step) == 3:
            frame, x, y = step
            lines += ["%d press %d %d" % (frame, x, y), "%d release %d %d" % (frame + 1, x, y)]
        else:
            frame, x0, y0, x1, y1 = step
            lines.append("%d press %d %d" % (frame, x0, y0))
            for k in range(1, 6):
                lines.append("%d drag %d %d" % (frame + k, x0 + (x1 - x0) * k // 5, y0 + (y1 - y0) * k // 5))
            lines.append("%d release %d %d" % (frame + 6, x1, y1))
    return "\n".join(lines) + "\n"
