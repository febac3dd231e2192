#!/usr/bin/env python3
"""Splits a callgrind profile of play frames by whose code ran: Bullet's (its libraries and the
Bullet headers inlined into ours), the physics glue around it (src/platform/bullet), the game's own
code (the game folders), the rest of the engine (src/platform), libraries and standard templates.

Every instruction is counted once, in the function that executed it (inlined code goes with the
function it was inlined into, but for Bullet's headers). It also sums the game's hooks with all
they call outside the physics (the calls into the game from outside it, less the game's calls into
the physics), an upper bound for the game's part that does not depend on inlining.

Usage: frame_split.py CALLGRIND_OUT
"""
import collections
import re
import sys

GAME = ('gameplay', 'theme', 'state', 'menu', 'ads', 'diag')


class Names:
    """callgrind's name compression: "(12) name" defines an id, "(12)" uses it."""

    def __init__(self):
        self.ids = {}

    def __call__(self, kind, text):
        m = re.match(r'\((\d+)\)(?: (.*))?$', text)
        if not m:
            return text
        key = (kind, m.group(1))
        if m.group(2) is not None:
            self.ids[key] = m.group(2)
        return self.ids.get(key, '?')


def category(obj, file, inlined_from=None):
    lib = (obj or '').rsplit('/', 1)[-1]
    if 'libBullet' in lib or 'libLinearMath' in lib:
        return 'bullet'
    if inlined_from and '/include/bullet/' in inlined_from:
        return 'bullet'
    if lib and not (lib.startswith('busgame') or lib.startswith('bench_')):
        return 'libraries'
    if file and '/include/bullet/' in file:
        return 'bullet'
    if file and '/src/' in file:
        rel = file.rsplit('/src/', 1)[1]
        top = rel.split('/', 1)[0]
        if rel.startswith('platform/bullet/'):
            return 'physics glue'
        if top in GAME:
            return 'game'
        if top == 'platform':
            return 'engine'
        return top
    return 'std templates'


def split(path):
    name = Names()
    self_cost = collections.Counter()
    into_game = 0       # calls into the game from outside it, with all they called
    game_to_physics = 0  # the game's own calls into the physics (rays and other queries)
    frames = 0
    obj = file = fn = inl = None
    cobj = cfile = cfn = None
    call_pending = False
    with open(path) as f:
        for line in f:
            head = line[:4]
            if head.startswith('ob='):
                obj = name('ob', line[3:].strip())
            elif head.startswith('fl='):
                file = name('fl', line[3:].strip())
                inl = None
            elif head.startswith(('fi=', 'fe=')):
                inl = name('fl', line[3:].strip())
            elif head.startswith('fn='):
                fn = name('fn', line[3:].strip())
                inl = None
            elif head == 'cob=':
                cobj = name('ob', line[4:].strip())
            elif head in ('cfi=', 'cfl='):
                cfile = name('fl', line[4:].strip())
            elif head == 'cfn=':
                cfn = name('fn', line[4:].strip())
            elif line.startswith('calls='):
                call_pending = True
                if cfn == 'bg::Engine::frame(double)':
                    frames += int(line[6:].split()[0])
            elif line[:1].isdigit() or line[:1] in '+-*':
                cost = int(line.split()[1])
                if call_pending:
                    call_pending = False
                    caller = category(obj, file)
                    callee = category(cobj or obj, cfile or file)
                    if caller != 'game' and callee == 'game' and cfn != fn:
                        into_game += cost
                    if caller == 'game' and (callee in ('physics glue', 'bullet')
                                             or (cfn or '').startswith('bg::Physics::')):
                        game_to_physics += cost
                    cobj = cfile = None
                else:
                    self_cost[category(obj, file, inl)] += cost
    return self_cost, into_game - game_to_physics, frames


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cost, game_inclusive, frames = split(sys.argv[1])
    total = sum(cost.values())
    frames = max(frames, 1)
    print(f'{frames} frames, {total:,} instructions')
    print(f'{"code":16s} {"instructions":>14s} {"share":>6s} {"a frame":>9s}')
    for k, v in cost.most_common():
        print(f'{k:16s} {v:>14,} {100 * v / total:5.1f}% {v / frames / 1000:7.1f} k')
    if not cost['game'] or not cost['engine'] or not cost['bullet']:
        # Without line tables every function lands in one heap and the ratio below means nothing.
        print('frame_split: no game, engine or Bullet code found: is the build without debug info?',
              file=sys.stderr)
        return 2
    bullet = cost['bullet']
    physics = bullet + cost['physics glue']
    own = cost['game'] / max(bullet, 1)
    print(f'game code / Bullet: {own:.2f}   game code / physics (Bullet and its glue): '
          f'{cost["game"] / max(physics, 1):.2f}')
    print(f'game hooks with all they call outside the physics: {game_inclusive / frames / 1000:.1f} k '
          f'a frame, {game_inclusive / max(physics, 1):.2f} of the physics, '
          f'{game_inclusive / max(bullet, 1):.2f} of Bullet')
    return 0 if own <= 0.5 else 1


if __name__ == '__main__':
    sys.exit(main())
