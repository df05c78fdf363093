"""The stand-in service's answers for the dashboard's game pages, over the world of
social_routes.py (tried before its routes):
  GET client_applications/@me/high_scores.xml with friends_leaderboard=1: the board's scores of
      the caller and the people the caller follows, ranked
  GET client_applications/@me/high_scores.xml with geolocation=1: the scores of the world's
      "near_me" players ({user id: distance in miles}) as a section "mapView" (each score with
      lat, lng and distance), or, when nobody near has one, an empty section "mapViewNoScores"
  GET client_applications/ID/application_descriptions.iphone, featured_apps_by_dev.iphone and
      game_discovery_news_items/ID.iphone: small pages naming what they show"""
import html

import social_routes

HTML = {"Content-Type": "text/html; charset=utf-8"}


def ranked(board_id, owners):
    """The board's scores of those owners, best first, as score elements."""
    kept = social_routes.world.get("scores", {}).get(str(board_id), {})
    descending = str((social_routes.board(board_id) or {}).get("descending_sort_order", "1")) == "1"
    mine = [(owner, entry) for owner, entry in kept.items() if owner in owners]
    mine.sort(key=lambda item: int(item[1]["score"]), reverse=descending)
    return [(rank, owner, entry) for rank, (owner, entry) in enumerate(mine, 1)]


def near_me(board_id):
    near = social_routes.world.get("near_me", {})
    scores = []
    for rank, owner, entry in ranked(board_id, set(near)):
        body = social_routes.score_xml(board_id, owner, entry, rank)
        extra = social_routes.element("lat", "52.5") + social_routes.element("lng", "13.4") + \
            social_routes.element("distance", near[owner])
        scores.append(body.replace("</high_score>", extra + "</high_score>"))
    identifier, name = ("mapView", "Near You") if scores else ("mapViewNoScores", "Nobody Near")
    section = "<resource_section><name>%s</name><identifier>%s</identifier><resources>%s</resources></resource_section>" % (
        name, identifier, "".join(scores))
    return 200, "<resource_sections>%s</resource_sections>" % section, {"Content-Type": "application/xml; charset=utf-8"}


def page(title, text):
    body = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title><style>"
            "body { margin: 0; font-family: sans-serif; background: #17302a; color: #e8f4ea; }"
            "h1 { font-size: 20px; margin: 0; padding: 14px; background: #2d5e4a; }"
            "p { margin: 12px 14px; font-size: 15px; }</style></head><body><h1>%s</h1><p>%s</p></body></html>") % (
        html.escape(title), html.escape(title), html.escape(text))
    return 200, body, HTML


def signed_reply(method, path, params, user):
    """(status, body, headers) for the game pages' requests, or None."""
    fields = dict(params)
    parts = path.strip("/").split("/")
    if method == "GET" and path == "/client_applications/@me/high_scores.xml":
        board_id = fields.get("leaderboard_id", "")
        if fields.get("geolocation") == "1":
            return near_me(board_id)
        if fields.get("friends_leaderboard") == "1":
            followed = set(social_routes.world.get("friends", {}).get(user, [])) | {user}
            return social_routes.xml(social_routes.score_xml(board_id, owner, entry, rank)
                                     for rank, owner, entry in ranked(board_id, followed))
        return None
    if method == "GET" and len(parts) == 3 and parts[0] == "client_applications" and parts[2] == "application_descriptions.iphone":
        app = social_routes.world.get("apps", {}).get(parts[1], {})
        return page(app.get("name", "Game " + parts[1]), app.get("description", "A game of the service."))
    if method == "GET" and path == "/featured_apps_by_dev.iphone":
        return page("Featured Games", "More games by the makers of " + fields.get("client_application_id", "this game") + ".")
    if method == "GET" and len(parts) == 2 and parts[0] == "game_discovery_news_items" and parts[1].endswith(".iphone"):
        return page("News", "News item " + parts[1][:-len(".iphone")] + ": the towers hold.")
    return None
