"""The stand-in service's answers for the map of nearby scores, tried before the game pages':
  GET tiles/Z/X/Y.png (unsigned): a 256 x 256 tile drawn here, the same bytes every time for the
      same tile: a land colour that alternates like a chess board, a graticule (the tile's edges
      and a line every 64 points) and the text "Z/X/Y" in its middle
  GET client_applications/@me/high_scores.xml with geolocation=1, when the world has "map_places"
      ({user id: [latitude, longitude]}, where each player's score was made): the board's scores
      made within the radius (miles) of lat and lng, or of the caller's place when the request
      names none, ranked, as a section "mapView" with each score's lat, lng and distance (miles
      from the centre); the caller's own score only with map_me "location" or "score", not "no".
      When nobody there has one: an empty section "mapViewNoScores"."""
import math
import re
import struct
import zlib

import game_routes
import social_routes

TILE = 256
MILES_PER_METRE = 0.000621371
EARTH_RADIUS_METRES = 6371008.8
PNG_TYPE = {"Content-Type": "image/png"}
TILE_PATH = re.compile(r"^/tiles/(\d{1,2})/(\d+)/(\d+)\.png$")

# 5 x 7 glyphs of the tile labels, rows top to bottom, "#" lit.
GLYPHS = {
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
}

_tiles = {}


def png_rgb(width, height, rows):
    """An 8-bit RGB PNG of the rows (each width * 3 bytes), written with the standard library."""
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def tile_png(z, x, y):
    """The tile's picture (kept once drawn)."""
    key = (z, x, y)
    if key in _tiles:
        return _tiles[key]
    land = (222, 232, 204) if (x + y) % 2 == 0 else (212, 226, 196)
    fine, edge, ink = (186, 204, 176), (120, 150, 128), (64, 84, 70)
    rows = [bytearray(bytes(land) * TILE) for _ in range(TILE)]

    def put(px, py, colour):
        if 0 <= px < TILE and 0 <= py < TILE:
            rows[py][px * 3:px * 3 + 3] = bytes(colour)
    for step in range(64, TILE, 64):
        for i in range(TILE):
            put(step, i, fine)
            put(i, step, fine)
    for i in range(TILE):
        put(0, i, edge)
        put(i, 0, edge)
    text = "%d/%d/%d" % (z, x, y)
    scale = 3
    width = len(text) * 6 * scale - scale
    left, top = (TILE - width) // 2, (TILE - 7 * scale) // 2
    for k, ch in enumerate(text):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, lit in enumerate(line):
                if lit == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            put(left + (k * 6 + gx) * scale + dx, top + gy * scale + dy, ink)
    _tiles[key] = png_rgb(TILE, TILE, rows)
    return _tiles[key]


def unsigned_reply(method, path):
    """(status, body, headers) of a tile, or None for other paths."""
    match = TILE_PATH.match(path)
    if method != "GET" or not match:
        return None
    z, x, y = (int(part) for part in match.groups())
    if z > 18 or x >= (1 << z) or y >= (1 << z):
        return 404, "no such tile", {"Content-Type": "text/plain"}
    return 200, tile_png(z, x, y), PNG_TYPE


def miles_between(a, b):
    """Great-circle miles between two (latitude, longitude) pairs (the haversine formula)."""
    lat1, lon1, lat2, lon2 = (math.radians(float(v)) for v in (a[0], a[1], b[0], b[1]))
    h = math.sin((lat2 - lat1) / 2) ** 2 + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2
    return 2 * EARTH_RADIUS_METRES * math.asin(min(1.0, math.sqrt(h))) * MILES_PER_METRE


def nearby(board_id, fields, user):
    places = social_routes.world["map_places"]
    if "lat" in fields and "lng" in fields:
        centre = (float(fields["lat"]), float(fields["lng"]))
    else:
        centre = places.get(user)
    radius = float(fields.get("radius", "100"))
    owners = set()
    for owner, place in places.items():
        if owner == user and fields.get("map_me") not in ("location", "score"):
            continue
        if centre is None or miles_between(centre, place) <= radius:
            owners.add(owner)
    scores = []
    for rank, owner, entry in game_routes.ranked(board_id, owners):
        place = places[owner]
        distance = miles_between(centre, place) if centre is not None else 0.0
        extra = social_routes.element("lat", "%.6f" % place[0]) + social_routes.element("lng", "%.6f" % place[1]) + \
            social_routes.element("distance", "%.2f" % distance)
        scores.append(social_routes.score_xml(board_id, owner, entry, rank).replace("</high_score>", extra + "</high_score>"))
    identifier, name = ("mapView", "Near You") if scores else ("mapViewNoScores", "Nobody Near")
    section = "<resource_section><name>%s</name><identifier>%s</identifier><resources>%s</resources></resource_section>" % (
        name, identifier, "".join(scores))
    return 200, "<resource_sections>%s</resource_sections>" % section, {"Content-Type": "application/xml; charset=utf-8"}


def signed_reply(method, path, params, user):
    """(status, body, headers) for the map's queries, or None."""
    fields = dict(params)
    if method == "GET" and path == "/client_applications/@me/high_scores.xml" and fields.get("geolocation") == "1" \
            and "map_places" in social_routes.world:
        return nearby(fields.get("leaderboard_id", ""), fields, user)
    return None
