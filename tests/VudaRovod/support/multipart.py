"""Splits a multipart/form-data body into its parts, for the stand-in service and the signing
oracle alike: (name, filename, content) per part, ValueError on a malformed body."""


def multipart_parts(content_type, body):
    # The client's header reads "multipart/form-data,boundary=..." (a comma, no space).
    boundary = None
    for piece in content_type.replace(";", ",").split(","):
        piece = piece.strip()
        if piece.startswith("boundary="):
            boundary = piece[len("boundary="):].strip('"')
    if boundary is None:
        raise ValueError("no boundary in " + content_type)
    delimiter = b"--" + boundary.encode()
    if not body.endswith(delimiter + b"--"):
        raise ValueError("the body does not end with the closing boundary")
    parts = []
    for chunk in body[: -len(delimiter + b"--")].split(delimiter)[1:]:
        if not chunk.startswith(b"\r\n"):
            raise ValueError("a boundary line does not end with CR LF")
        chunk = chunk[2:]
        if not chunk:
            continue
        part_head, _, content = chunk.partition(b"\r\n\r\n")
        if not content.endswith(b"\r\n"):
            raise ValueError("a part does not end with CR LF")
        content = content[:-2]
        disposition = {}
        for line in part_head.decode("utf-8").split("\r\n"):
            if line.lower().startswith("content-disposition:"):
                for item in line.split(";")[1:]:
                    key, _, value = item.strip().partition("=")
                    disposition[key] = value.strip('"')
        parts.append((disposition.get("name"), disposition.get("filename"), content))
    return parts
