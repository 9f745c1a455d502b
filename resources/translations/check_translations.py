#!/usr/bin/python3
"""Checks that every translatable text of the given source folders has a finished translation,
with the same %1..%9 placeholders, in every given .ts file.

Translatable texts are found in C++ sources as
  tr("...")                       context: the class of the member function (or class body)
  X::tr("...")                    context: X
  QCoreApplication::translate("C", "...")
  QT_TR_NOOP / QT_TRANSLATE_NOOP("C", "...")
  helper("...")                   where helper is a one-line function of the same file
                                  returning QCoreApplication::translate("C", its argument)
A tr() or helper call whose argument is not a string literal cannot be checked and is an error.

usage: check_translations.py ROOT --dirs DIR... --ts FILE...
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r'%(\d)')


def tokenize(text):
    """Identifiers, string literals (('str', value)), numbers and punctuation, with lines;
    comments and character literals dropped."""
    toks = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            line += text.count('\n', i, j)
            i = j
        elif c == 'R' and i + 1 < n and text[i + 1] == '"':
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            delim = ')' + m.group(1) + '"'
            start = i + m.end()
            j = text.find(delim, start)
            toks.append(('str', text[start:j], line))
            line += text.count('\n', i, j)
            i = j + len(delim)
        elif c == '"':
            j = i + 1
            buf = []
            while j < n and text[j] != '"':
                if text[j] == '\\' and j + 1 < n:
                    nxt = text[j + 1]
                    buf.append({'n': '\n', 't': '\t', 'r': '\r', '"': '"', '\\': '\\', "'": "'"}.get(nxt, '\\' + nxt))
                    j += 2
                else:
                    buf.append(text[j])
                    j += 1
            toks.append(('str', ''.join(buf), line))
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            i = j + 1
        elif c.isalpha() or c == '_':
            m = re.match(r'[A-Za-z_]\w*', text[i:])
            toks.append(('id', m.group(0), line))
            i += m.end()
        elif c.isdigit():
            m = re.match(r'[\w.]+', text[i:])
            i += m.end()
        elif text.startswith('::', i) or text.startswith('->', i):
            toks.append(('p', text[i:i + 2], line))
            i += 2
        else:
            toks.append(('p', c, line))
            i += 1
    # Adjacent literals are one literal.
    out = []
    for t in toks:
        if t[0] == 'str' and out and out[-1][0] == 'str':
            out[-1] = ('str', out[-1][1] + t[1], out[-1][2])
        else:
            out.append(t)
    return out


def texts_of(path):
    """(context, source, line) of every translatable text of a file, and the errors."""
    toks = tokenize(open(path, encoding='utf-8').read())
    found, errors = [], []

    def is_(k, kind, value=None):
        return 0 <= k < len(toks) and toks[k][0] == kind and (value is None or toks[k][1] == value)

    # helper(const char *x) { return QCoreApplication::translate("C", x); }
    helpers = {}
    for k in range(len(toks)):
        if (is_(k, 'id') and is_(k + 1, 'p', '(') and is_(k + 2, 'id', 'const') and is_(k + 3, 'id', 'char')
                and is_(k + 4, 'p', '*') and is_(k + 5, 'id') and is_(k + 6, 'p', ')') and is_(k + 7, 'p', '{')
                and is_(k + 8, 'id', 'return') and is_(k + 9, 'id', 'QCoreApplication') and is_(k + 10, 'p', '::')
                and is_(k + 11, 'id', 'translate') and is_(k + 12, 'p', '(') and is_(k + 13, 'str')):
            helpers[toks[k][1]] = (toks[k + 13][1], k)

    stack = []          # ('ns', None) / ('class', name) / ('block', context)
    pending = None      # class of a member function whose body has not opened yet
    for k, (kind, value, line) in enumerate(toks):
        in_block = any(s[0] == 'block' for s in stack)
        if kind == 'p' and value == '{':
            if is_(k - 1, 'id', 'namespace') or (is_(k - 1, 'id') and is_(k - 2, 'id', 'namespace')):
                stack.append(('ns', None))
            elif not in_block and _class_head(toks, k):
                stack.append(('class', _class_head(toks, k)))
            else:
                ctx = pending if not in_block else next((s[1] for s in reversed(stack) if s[0] == 'block'), None)
                if ctx is None:
                    ctx = next((s[1] for s in reversed(stack) if s[0] == 'class'), None)
                stack.append(('block', ctx))
                pending = None if not in_block else pending
            continue
        if kind == 'p' and value == '}':
            if stack:
                stack.pop()
            continue
        if kind == 'p' and value == ';' and not in_block:
            pending = None
            continue
        if kind != 'id':
            continue
        if not in_block and is_(k + 1, 'p', '::') and (is_(k + 2, 'id') or is_(k + 2, 'p', '~')) \
                and value not in ('std', 'Qt', 'QCoreApplication') and not is_(k - 1, 'p', '::'):
            after = k + 3 if is_(k + 2, 'id') else k + 4
            if is_(after, 'p', '('):
                pending = value

        def context_here():
            if not in_block and pending:
                return pending
            for s in reversed(stack):
                if s[0] in ('block', 'class') and s[1]:
                    return s[1]
            return None

        if value == 'tr' and is_(k + 1, 'p', '(') and not is_(k - 1, 'p', '.') and not is_(k - 1, 'p', '->'):
            if is_(k - 1, 'p', '::'):
                ctx = toks[k - 2][1]
            else:
                ctx = context_here()
            if is_(k + 2, 'str'):
                found.append((ctx, toks[k + 2][1], line))
            else:
                errors.append('%s:%d: tr() without a string literal' % (path, line))
        elif value in ('translate', 'QT_TRANSLATE_NOOP') and is_(k + 1, 'p', '(') and is_(k + 2, 'str') \
                and is_(k + 3, 'p', ','):
            if is_(k + 4, 'str'):
                found.append((toks[k + 2][1], toks[k + 4][1], line))
        elif value == 'QT_TR_NOOP' and is_(k + 1, 'p', '(') and is_(k + 2, 'str'):
            found.append((context_here(), toks[k + 2][1], line))
        elif value in helpers and is_(k + 1, 'p', '(') and k != helpers[value][1]:
            if is_(k + 2, 'str'):
                found.append((helpers[value][0], toks[k + 2][1], line))
            else:
                errors.append('%s:%d: %s() without a string literal' % (path, line, value))
    return found, errors


def _class_head(toks, k):
    """The class name when the '{' at k opens a class or struct body."""
    j = k - 1
    while j >= 0 and not (toks[j][0] == 'p' and toks[j][1] in (';', '{', '}', ')')):
        if toks[j][0] == 'id' and toks[j][1] in ('class', 'struct') and j + 1 < len(toks) and toks[j + 1][0] == 'id':
            return toks[j + 1][1]
        j -= 1
    return None


def load_ts(path):
    done = {}
    for ctx in ET.parse(path).getroot().iter('context'):
        name = ctx.findtext('name')
        for m in ctx.iter('message'):
            tr = m.find('translation')
            if tr is None or tr.get('type') in ('unfinished', 'obsolete', 'vanished') or not (tr.text or '').strip():
                continue
            done[(name, m.findtext('source'))] = tr.text
    return done


def main(argv):
    if '--dirs' not in argv or '--ts' not in argv:
        print(__doc__)
        return 2
    root = argv[1]
    dirs = argv[argv.index('--dirs') + 1:argv.index('--ts')]
    ts_files = argv[argv.index('--ts') + 1:]
    texts, problems = [], []
    for d in dirs:
        for base, _, files in sorted(os.walk(os.path.join(root, d))):
            for f in sorted(files):
                if f.endswith(('.cpp', '.h')):
                    path = os.path.join(base, f)
                    found, errors = texts_of(path)
                    rel = os.path.relpath(path, root)
                    texts += [(c, s, rel, l) for c, s, l in found]
                    problems += [e.replace(path, rel) for e in errors]
    for c, s, rel, l in texts:
        if c is None:
            problems.append('%s:%d: no context for "%s"' % (rel, l, s))
    for ts in ts_files:
        done = load_ts(ts)
        name = os.path.basename(ts)
        for c, s, rel, l in texts:
            if c is None:
                continue
            tr = done.get((c, s))
            if tr is None:
                problems.append('%s: "%s" (%s, %s:%d) has no translation' % (name, s, c, rel, l))
            elif sorted(PLACEHOLDER.findall(tr)) != sorted(PLACEHOLDER.findall(s)):
                problems.append('%s: "%s" (%s) is translated with other placeholders: "%s"' % (name, s, c, tr))
    for p in problems:
        print(p)
    print('%d translatable texts in %s, %d .ts files, %d problems'
          % (len(texts), ', '.join(dirs), len(ts_files), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
