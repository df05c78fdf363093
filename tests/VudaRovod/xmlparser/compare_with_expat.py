#!/usr/bin/env python3
"""Runs our XML event dumper over real XML files that Debian installs and compares the
elements, attributes and text it reports with Python's xml.parsers.expat.

Documented differences, checked rather than skipped:
  - an internal DTD subset is refused (error 18), as are encodings other than UTF-8,
    ISO-8859-1 and US-ASCII (error 17);
  - an entity reference expat skips (no declaration available) is kept as written.
Usage: compare_with_expat.py DUMPER DIR_OR_FILE...
"""
import os
import re
import subprocess
import sys
import xml.parsers.expat

SUFFIXES = ('.xml', '.conf', '.cat')
DOCTYPE_SUBSET = re.compile(rb'<!DOCTYPE[^>\[]*\[', re.S)
ENCODING = re.compile(rb'^(?:\xef\xbb\xbf)?<\?xml[^>]*encoding\s*=\s*["\']([A-Za-z0-9._-]+)["\']')
SUPPORTED = {'utf-8', 'iso-8859-1', 'us-ascii'}


def escape(text):
    return text.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')


def split_name(name):
    uri, sep, local = name.rpartition('\x01')
    return '{%s}%s' % (uri, local) if sep else '{}' + name


def expat_events(data):
    """Events in our dump format, from one namespace-aware and one plain expat pass."""
    names = []  # (element name, [attribute names]) in namespace form, document order

    ns = xml.parsers.expat.ParserCreate(namespace_separator='\x01')
    ns.ordered_attributes = True
    ns.StartElementHandler = lambda name, attrs: names.append(
        (split_name(name), [split_name(attrs[i]) for i in range(0, len(attrs), 2)]))
    ns.SkippedEntityHandler = lambda name, is_param: None
    ns.Parse(data, True)

    out = []
    text = []
    order = iter(names)

    def flush():
        if text:
            out.append('T ' + escape(''.join(text)))
            text.clear()

    def start(name, attrs):
        flush()
        element, attribute_names = next(order)
        out.append('S %s %s' % (element, name))
        plain = [(attrs[i], attrs[i + 1]) for i in range(0, len(attrs), 2)
                 if attrs[i] != 'xmlns' and not attrs[i].startswith('xmlns:')]
        for expanded, (qname, value) in zip(attribute_names, plain):
            out.append('A %s %s=%s' % (expanded, qname, escape(value)))

    def end(name):
        flush()
        out.append('E ' + name)

    plain = xml.parsers.expat.ParserCreate()
    plain.ordered_attributes = True
    plain.StartElementHandler = start
    plain.EndElementHandler = end
    plain.CharacterDataHandler = text.append
    plain.SkippedEntityHandler = lambda name, is_param: text.append('&%s;' % name)
    plain.Parse(data, True)
    flush()
    return out


def files_under(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
        for root, _, names in os.walk(path):
            for name in sorted(names):
                full = os.path.join(root, name)
                if name.endswith(SUFFIXES) and os.path.isfile(full) and not os.path.islink(full):
                    yield full


def run_dumper(dumper, files):
    results = {}
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        output = subprocess.run([dumper] + batch, check=True, stdout=subprocess.PIPE).stdout
        current = None
        for line in output.decode('utf-8', 'surrogateescape').split('\n'):
            if line.startswith('### result '):
                _, _, ok, code = line.split(' ')
                results[current] = (int(ok), int(code), events)
                current = None
            elif line.startswith('### '):
                current = line[4:]
                events = []
            elif current is not None:
                events.append(line)
    return results


def main():
    dumper, paths = sys.argv[1], sys.argv[2:]
    files = sorted(set(files_under(paths)))
    if not files:
        print('no XML files found under', paths)
        return 1
    ours = run_dumper(dumper, files)
    compared = refused_as_documented = expat_refused = 0
    failures = []
    for path in files:
        with open(path, 'rb') as handle:
            data = handle.read()
        ok, code, events = ours[path]
        try:
            expected = expat_events(data)
        except xml.parsers.expat.ExpatError as error:
            expat_refused += 1
            if ok:
                failures.append('%s: expat refuses it (%s) but we accepted it' % (path, error))
            continue
        encoding = ENCODING.match(data)
        if DOCTYPE_SUBSET.search(data) and not ok and code == 18:
            refused_as_documented += 1
            continue
        if encoding and encoding.group(1).decode().lower() not in SUPPORTED and not ok and code == 17:
            refused_as_documented += 1
            continue
        if not ok:
            failures.append('%s: we failed with error %d' % (path, code))
            continue
        if events != expected:
            for i, (a, b) in enumerate(zip(events + [''] * len(expected), expected + [''] * len(events))):
                if a != b:
                    failures.append('%s: event %d differs:\n  ours:  %r\n  expat: %r' % (path, i, a[:200], b[:200]))
                    break
            continue
        compared += 1
    print('%d files agree with expat, %d refused as documented, %d refused by both' % (
        compared, refused_as_documented, expat_refused))
    for failure in failures[:20]:
        print('FAIL', failure)
    print('%d passed, %d failed' % (compared + refused_as_documented + expat_refused, len(failures)))
    return 1 if failures or compared == 0 else 0


if __name__ == '__main__':
    sys.exit(main())
