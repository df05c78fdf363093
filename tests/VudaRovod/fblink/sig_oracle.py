"""The signature of the login service's REST calls, computed with hashlib for the tests: one
JSON case a line on stdin ({"params": [[name, value, is_text], ...], "secret": text}), one
hexadecimal MD5 digest a line on stdout. Only text values count, "sig" never does, the names
sorted ignoring case, each pair written "name=value" with nothing between pairs, then the secret."""
import hashlib
import json
import sys

for line in sys.stdin:
    if not line.strip():
        continue
    case = json.loads(line)
    pairs = [(name, value) for name, value, is_text in case["params"] if is_text and name != "sig"]
    pairs.sort(key=lambda pair: pair[0].lower())
    text = "".join("%s=%s" % pair for pair in pairs) + case["secret"]
    print(hashlib.md5(text.encode("utf-8")).hexdigest())
