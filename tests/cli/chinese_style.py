#!/usr/bin/env python3
"""Checks the Chinese of the texts we own against the style of docs/translation.md.

Usage: chinese_style.py FILE...  (a .po catalog, web/page_texts.js, a C++ file of texts, a
read-me, a man page, or a .help file: what a program's --help printed). Prints one line per
fault and exits 1 when there is any.

The dialog's own texts (src/texts/localized_texts.cpp) are the product's and are not checked;
where one of our texts quotes one of them, the quotation is left out before checking.
"""
import ast
import pathlib
import re
import sys
import unicodedata

HAN = r'[\u3400-\u9fff]'
# Half-width punctuation touching a Chinese character: it should be full-width.
HALF_WIDTH = re.compile(rf'{HAN}[,:;()?!]|[,;()?!]{HAN}|:{HAN}|{HAN}\.(?!\w)|{HAN} \(|\) {HAN}'
                        r'|[,:;()?!][，。：；、）]|[（，。：；、][,:;()?!]')
# An English sentence: three or more words of letters in a row, inside a Chinese text.
ENGLISH = re.compile(r"(?<![\w./-])[A-Za-z][a-z']+(?: [A-Za-z][a-z']*){2,}(?![\w/-])")
# One English word left in a Chinese sentence ("缺少 IMAGE or --manifest"): the small words an
# untranslated piece leaves behind. A {placeholder} and an option's or a value's name are no words.
ENGLISH_WORD = re.compile(r"(?<![\w./'{-])(?:or|and|of|the|is|are|not|in|to|with|from|for|by|at|on|was)(?![\w/'}-])")
# A placeholder of the command line left in English in a Chinese line (IMAGE, INT): the reader's
# word belongs there, as the Chinese manual has it.
PLACEHOLDER = re.compile(r'(?<![\w-])(?:IMAGE|INT|UINT|TEXT|PATH|FILE|SECONDS|LOCATION|NODE|TRACE)(?![\w-])')
RULES = [
    (HALF_WIDTH, 'half-width punctuation next to a Chinese character'),
    (re.compile('更新'), '更新 where our texts say 升级'),
    (re.compile('映像|镜像'), '映像 or 镜像 where our texts say 升级文件'),
    # 记录 is a station's record and nothing else: a trace is written (写入, 录制), a log holds
    # 日志条目.
    (re.compile(rf'跟踪[^。；！？]*?记录|记录[^。；！？]*?跟踪'), '记录 for a trace, where the verb is 写入 or 录制'),
    (re.compile('日志记录'), '日志记录 where a log entry is 日志条目'),
    (re.compile(r'[\d}] %(?!\w)|[\d}] %%'), 'a space before %'),
    (re.compile(r'KiB/秒'), 'KiB/秒 where the command line writes KiB/s'),
    (re.compile(r'Ctrl-'), 'Ctrl- where keys are written Ctrl+'),
    (ENGLISH, 'an English sentence inside a Chinese text'),
    (ENGLISH_WORD, 'an English word inside a Chinese text'),
    (PLACEHOLDER, 'an English placeholder inside a Chinese text'),
]
# Spaces that Chinese prose does not take ("写入 文件", "（--trace） /tmp"); a help's layout
# separates its fields with them ("--sim-scenario 场景 依赖：--simulate"), so not in a .help.
SPACES = [
    (re.compile(rf'{HAN} (?={HAN})'), 'a space between two Chinese characters'),
    (re.compile(r'[，。：；、（）“”] (?=\S)|(?<=\S) [，。：；、（）“”]'), 'a space beside full-width punctuation'),
]

ROOT = pathlib.Path(__file__).resolve().parents[2]


def dialog_texts():
    """The dialog's fixed Chinese texts, which our texts may quote as they are (whole sentences:
    a one-word text such as its button's is no quotation)."""
    source = ROOT / 'src/texts/localized_texts.cpp'
    texts = [ast.literal_eval(s) for s in re.findall(r'"(?:[^"\\]|\\.)*"', source.read_text(encoding='utf-8'))]
    return sorted((t for t in texts if re.search(HAN, t) and len(t) >= 6), key=len, reverse=True)


def po_texts(text):
    """The translations of a catalog (msgstr and msgstr[n]), each joined from its lines."""
    found, current = [], None
    for line in text.splitlines():
        if line.startswith('msgstr'):
            current = [ast.literal_eval(line[line.index('"'):])]
            found.append(current)
        elif line.startswith('"') and current is not None:
            current.append(ast.literal_eval(line))
        else:
            current = None
    return [''.join(parts) for parts in found]


def js_texts(text):
    """The values of the Chinese label table of the page."""
    start = text.index('const chineseLabels = {')
    block = text[start:text.index('\n};', start)]
    return [ast.literal_eval("'" + v + "'") for v in re.findall(r":\s*'((?:[^'\\]|\\.)*)'", block)]


def cpp_texts(text):
    """The string literals of a C++ file that hold Chinese."""
    texts = [ast.literal_eval(s) for s in re.findall(r'u8?"(?:[^"\\]|\\.)*"|"(?:[^"\\]|\\.)*"',
                                                        text.replace('u8"', '"'))]
    return [t for t in texts if re.search(HAN, t)]


def prose_lines(text):
    """The lines of a read-me or man page that hold Chinese, without indented examples and
    without groff requests and escapes."""
    lines = []
    for line in text.splitlines():
        if line.startswith('.') and not re.search(HAN, line):
            continue
        line = re.sub(r'^\.(B|I|BR|IR|RB|RI|SH|SS|TP|IP)\s+', '', line)
        line = re.sub(r'\\f[BIRP]|\\\(..|\\-|\\&|\\:|\\e|\\ ', lambda m: '-' if m.group() == '\\-' else '', line)
        if re.search(HAN, line) and not line.startswith('  '):
            lines.append(line)
    return lines


def columns(char):
    """The columns a character takes on a terminal, as the command line counts them."""
    return 2 if unicodedata.east_asian_width(char) in 'WF' else 1


def misaligned_rows(text):
    """The rows of a help whose second column starts elsewhere than the other rows' of its
    table (the lines between two blank ones): a name padded by its bytes and not by the columns
    it takes. A description below a long name begins where that column is."""
    faults = []
    for table in re.split(r'\n\s*\n', text):
        starts = []
        for line in table.splitlines():
            row = re.match(r'^(  \S.*?)( {2,})(\S.*)$', line)
            below = re.match(r'^( {4,})\S', line)
            if row:
                starts.append((sum(map(columns, row.group(1) + row.group(2))), line))
            elif below:
                starts.append((len(below.group(1)), None))
        if not starts:
            continue
        found = [column for column, _ in starts]
        column = max(set(found), key=found.count)
        faults += [line for at, line in starts if line is not None and at != column]
    return faults


def texts_of(path):
    text = path.read_text(encoding='utf-8-sig')
    if path.suffix == '.help':
        return [text]
    if path.suffix in ('.po', '.pot'):
        return po_texts(text)
    if path.suffix == '.js':
        return js_texts(text)
    if path.suffix in ('.cpp', '.h'):
        return cpp_texts(text)
    return prose_lines(text)


def main(paths):
    quoted = dialog_texts()
    faults = 0
    for name in paths:
        path = pathlib.Path(name)
        if path.suffix == '.help':
            for line in misaligned_rows(path.read_text(encoding='utf-8')):
                print(f'{path}: a column padded by bytes, not by display width: {line!r}')
                faults += 1
        for text in texts_of(path):
            for fixed in quoted:
                text = text.replace(fixed, '“”')
            # A line without Chinese (a command to type, a path) is not a Chinese sentence.
            for line in (line for line in text.split('\n') if re.search(HAN, line)):
                for rule, what in RULES + ([] if path.suffix == '.help' else SPACES):
                    for match in rule.finditer(line):
                        print(f'{path}: {what}: “{match.group()}” in {line!r}')
                        faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
