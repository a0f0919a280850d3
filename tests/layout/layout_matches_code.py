#!/usr/bin/env python3
"""Checks the arrows of the README's Layout against the code: every room's own includes reach
exactly the rooms the Layout says it uses (the exception family aside, which it names apart)."""
import os
import re
import sys

ROOMS = ['analysis', 'exchange', 'platform', 'chart', 'results', 'datatable', 'resultsout', 'ui',
         'app', 'batch']


def claimed(readme):
    text = readme.split('## Layout', 1)[1].split('| folder |', 1)[0]
    text = ' '.join(text.split())
    uses = {room: set() for room in ROOMS}
    for clause in re.split(r'[;:.] ', text):
        match = re.fullmatch(r'(.*?)\buses? (`.*)', clause.strip().rstrip('.;'))
        if not match or 'neither' in match.group(2):
            continue
        users = re.findall(r'`(\w+)`', match.group(1))
        for user in users:
            if user not in uses:
                sys.exit(f'the Layout names a room that is not there: {user}')
            uses[user] |= set(re.findall(r'`(\w+)`', match.group(2)))
    return uses


def homes(root):
    # Each header by its name, and the headers a room's CMake files generate.
    home = {}
    for room in ROOMS + ['errors']:
        for folder, _, files in os.walk(os.path.join(root, room)):
            for name in files:
                if name.endswith('.h'):
                    home.setdefault(name, set()).add(room)
                if name == 'CMakeLists.txt':
                    text = open(os.path.join(folder, name), encoding='utf-8').read()
                    made = r'(?:GENERATE OUTPUT|configure_file\()[^\n]*?(\w+\.h)\b'
                    for header in re.findall(made, text):
                        home.setdefault(header, set()).add(room)
    return home


def actual(root):
    home = homes(root)
    uses = {room: set() for room in ROOMS}
    for room in ROOMS:
        for folder, _, files in os.walk(os.path.join(root, room)):
            for name in files:
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(folder, name)
                text = open(path, encoding='utf-8').read()
                for header in re.findall(r'#include "([^"]+)"', text):
                    base = os.path.basename(header)
                    if base.startswith('ui_') or base.endswith('.moc'):
                        continue
                    rooms = home.get(base)
                    if not rooms:
                        sys.exit(f'{path}: no room holds {header}')
                    if room in rooms:
                        continue
                    if len(rooms) > 1:
                        sys.exit(f'{path}: {header} is in more than one room: {sorted(rooms)}')
                    uses[room] |= rooms
    return uses


def main():
    root = sys.argv[1]
    readme = open(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'README.md'),
                  encoding='utf-8').read()
    said, found = claimed(readme), actual(root)
    wrong = []
    for room in ROOMS:
        code = found[room] - {'errors'}
        if said[room] != code:
            missing = ', '.join(sorted(code - said[room])) or '-'
            false = ', '.join(sorted(said[room] - code)) or '-'
            wrong.append(f'{room}: uses but the Layout leaves out: {missing}; '
                         f'the Layout says it uses, but it does not: {false}')
    if wrong:
        print('\n'.join(wrong))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
