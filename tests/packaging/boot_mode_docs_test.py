#!/usr/bin/env python3
"""What README.md, both man pages and the zip's README.txt say of boot mode holds: the USB ids
they name are the ones the program searches under (src/device/device_ids.h), the line they show
for `list` has the shape the program prints in that language, and the words and exit code they
quote for no controller are the program's. The Chinese manual, rendered as man renders it, has
no space where two Chinese characters or full-width punctuation meet.

Usage: boot_mode_docs_test.py OMBRIX_UPDATE SOURCE_ROOT
"""
import os
import pathlib
import re
import subprocess
import sys

program, root = sys.argv[1], pathlib.Path(sys.argv[2])
failures = []


def fail(text):
    failures.append(text)


def read(relative):
    return (root / relative).read_text(encoding='utf-8')


def run(args, language):
    env = dict(os.environ, LC_ALL=language)
    return subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=60)


ids = read('src/device/device_ids.h')
vendor = re.search(r'kBootVendorId = 0x([0-9A-Fa-f]{4})', ids).group(1).lower()
products = [p.lower() for p in re.findall(r'0x([0-9A-Fa-f]{4})', re.search(r'g_bootProductIds\{([^}]*)\}', ids).group(1))]
assert products, 'no product ids in device_ids.h'

ENGLISH = {'README.md', 'docs/man/ombrix-update.1', 'packaging/windows/README.txt#en'}
docs = {
    'README.md': read('README.md'),
    'docs/man/ombrix-update.1': read('docs/man/ombrix-update.1'),
    'docs/man/zh_CN/ombrix-update.1': read('docs/man/zh_CN/ombrix-update.1'),
}
zip_readme = read('packaging/windows/README.txt')
split = zip_readme.index('-' * 40)
docs['packaging/windows/README.txt#en'] = zip_readme[:split]
docs['packaging/windows/README.txt#zh'] = zip_readme[split:]

# What the program prints for one controller in boot mode, and for none, in each language.
printed = {}
for language in ('C', 'zh_CN.UTF-8'):
    one = run(['--simulate', 'list'], language)
    none = run(['--simulate', '--sim-scenario', 'absent', 'list'], language)
    printed[language] = (one.stdout.splitlines()[0], (none.stderr + none.stdout).strip(), none.returncode)


def shape(line):
    """A list line with its location and path taken out: what does not depend on the system."""
    line = line.replace('\\-', '-')
    return re.sub(r'^\* \S+  \S+  ', '* LOCATION  PATH  ', line.strip())


for name, text in docs.items():
    language = 'C' if name in ENGLISH else 'zh_CN.UTF-8'
    plain = text.replace('\\-', '-').replace('\\(lq', '"').replace('\\(rq', '"')
    plain = re.sub(r'\\f[BIRP]|\\c|\\:', '', plain)
    # The ids, as lsusb and the Device Manager show them: every one the program searches under.
    for product in products:
        for written in (f'{vendor}:{product}', f'VID_{vendor.upper()}&PID_{product.upper()}'):
            if written not in plain and not (written.count(':') and name.startswith('packaging')):
                fail(f'{name}: does not name {written}')
    for found in re.findall(r'\b([0-9a-f]{4}):([0-9a-f]{4})\b', plain):
        if found[0] == vendor and found[1] not in products:
            fail(f'{name}: names {found[0]}:{found[1]}, which the program does not search under')
    one, none, code = printed[language]
    examples = [line for line in plain.splitlines() if line.strip().startswith('* ') and ' e7a3:' in line]
    if not examples:
        fail(f'{name}: shows no line of list')
    for example in examples:
        if shape(example) != shape(one):
            fail(f'{name}: list line {example.strip()!r} is not shaped as the program prints {one!r}')
    if none not in plain:
        fail(f'{name}: does not quote what list says with no controller: {none!r}')
    if not re.search(rf'(exits with|exit code|退出码为) {code}\b', plain):
        fail(f'{name}: does not give the exit code {code} of list with no controller')

# The Chinese manual as man renders it, at a few widths: no space between Chinese characters,
# none after or before full-width punctuation.
CJK = r'[\u3400-\u9fff]'
PUNCT = r'[\u3000-\u303f\uff00-\uffef]'
stray = re.compile(rf'{CJK} +{CJK}|{PUNCT} +\S|\S +{PUNCT}')
for width in (60, 80, 200):
    rendered = subprocess.run(['groff', '-k', '-Tutf8', '-mandoc', f'-rLL={width}n', '-P-cbou',
                               str(root / 'docs/man/zh_CN/ombrix-update.1')],
                              capture_output=True, text=True, timeout=60, check=True).stdout
    for line in rendered.splitlines():
        for match in stray.finditer(line.strip()):
            fail(f'zh_CN/ombrix-update.1 at {width} columns: a space in {line.strip()[max(0, match.start() - 6):match.end() + 6]!r}')

for failure in failures:
    print('FAIL:', failure)
sys.exit(1 if failures else 0)
