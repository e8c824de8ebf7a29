"""Reads avrdude's part database (avrdude.conf.in) and resolves part inheritance.

Only what the device database needs is interpreted: part identity (id, desc, signature),
the flash memory's paging and the ISP instruction patterns of the fuse memories. Everything
else is parsed generically and kept as raw token lists.
"""

import copy
import re

_TOKEN = re.compile(r'''
      (?P<space>\s+)
    | (?P<comment>\#[^\n]*)
    | (?P<string>"(?:[^"\\]|\\.)*")
    | (?P<punct>[;=,])
    | (?P<word>[^\s;=,"\#]+)
''', re.VERBOSE)

# Top-level blocks that end with a bare ";" after their entries.
_BLOCK_KEYWORDS = ("part", "programmer", "serialadapter")


class ConfError(Exception):
    """The configuration text does not have the shape this reader understands."""


class Str(str):
    """A token that was a quoted string in the file (kept apart from bare words)."""


def tokenize(text):
    tokens = []
    pos = 0
    while pos < len(text):
        match = _TOKEN.match(text, pos)
        if match is None:
            raise ConfError(f"unreadable text at offset {pos}: {text[pos:pos + 20]!r}")
        pos = match.end()
        kind = match.lastgroup
        if kind in ("space", "comment"):
            continue
        value = match.group(kind)
        tokens.append(Str(value[1:-1]) if kind == "string" else value)
    return tokens


class _Cursor:
    def __init__(self, tokens):
        self.tokens = tokens
        self.pos = 0

    def peek(self, ahead=0):
        index = self.pos + ahead
        return self.tokens[index] if index < len(self.tokens) else None

    def take(self):
        token = self.peek()
        if token is None:
            raise ConfError("unexpected end of file")
        self.pos += 1
        return token

    def expect(self, wanted):
        token = self.take()
        if token != wanted or isinstance(token, Str):
            raise ConfError(f"expected {wanted!r}, found {token!r}")


def _read_values(cur):
    """Values after '=' up to ';' (commas dropped)."""
    values = []
    while True:
        token = cur.take()
        if token == ";" and not isinstance(token, Str):
            return values
        if token == "," and not isinstance(token, Str):
            continue
        values.append(token)


def _read_memory(cur):
    name = cur.take()
    if not isinstance(name, Str):
        raise ConfError(f"memory name must be quoted, found {name!r}")
    if cur.peek() == "=":
        # memory "lock" = NULL; removes a memory the parent defined.
        cur.take()
        if _read_values(cur) != ["NULL"]:
            raise ConfError(f"memory {name!r} can only be assigned NULL")
        return name, None
    fields = {}
    while True:
        token = cur.take()
        if token == ";" and not isinstance(token, Str):
            return name, fields
        if token == "alias":
            fields["alias"] = [cur.take()]
            cur.expect(";")
            continue
        cur.expect("=")
        fields[token] = _read_values(cur)


def _read_block(cur, keyword):
    block = {"kind": keyword, "parent": None, "fields": {}, "memories": {}}
    if cur.peek() == "parent":
        cur.take()
        block["parent"] = str(cur.take())
    while True:
        token = cur.take()
        if token == ";" and not isinstance(token, Str):
            return block
        if token == "memory" and not isinstance(token, Str):
            name, fields = _read_memory(cur)
            if fields is None:
                block["memories"][name] = None
            else:
                block["memories"].setdefault(name, {}).update(fields)
            continue
        cur.expect("=")
        block["fields"][token] = _read_values(cur)


def parse_blocks(text):
    """All part/programmer blocks of the file, in file order."""
    cur = _Cursor(tokenize(text))
    blocks = []
    while cur.peek() is not None:
        token = cur.take()
        if token in _BLOCK_KEYWORDS and not isinstance(token, Str):
            blocks.append(_read_block(cur, token))
        elif cur.peek() == "=":
            cur.take()
            _read_values(cur)
        # Anything else at top level (configure placeholders such as @HAVE_PARPORT_BEGIN@)
        # carries no part data.
    return blocks


def _first(fields, key):
    values = fields.get(key)
    return str(values[0]) if values else None


def resolve_parts(text):
    """Parts by id, each with its parent chain merged in (memories merged field by field)."""
    raw = {}
    for block in parse_blocks(text):
        if block["kind"] != "part":
            continue
        part_id = _first(block["fields"], "id")
        if part_id is None:
            raise ConfError("a part without id")
        raw[part_id] = block

    resolved = {}

    def resolve(part_id, chain=()):
        if part_id in resolved:
            return resolved[part_id]
        if part_id in chain:
            raise ConfError(f"part inheritance loops through {part_id!r}")
        if part_id not in raw:
            raise ConfError(f"unknown parent part {part_id!r}")
        block = raw[part_id]
        if block["parent"] is not None:
            base = copy.deepcopy(resolve(block["parent"], chain + (part_id,)))
        else:
            base = {"fields": {}, "memories": {}}
        base["fields"].update(block["fields"])
        for name, fields in block["memories"].items():
            if fields is None:
                base["memories"].pop(name, None)
            else:
                base["memories"].setdefault(name, {}).update(fields)
        resolved[part_id] = base
        return base

    for part_id in raw:
        resolve(part_id)
    return resolved


def parts_by_desc(text):
    """Resolved parts keyed by their description (the device name, e.g. "ATmega328P")."""
    by_desc = {}
    for part in resolve_parts(text).values():
        desc = _first(part["fields"], "desc")
        if desc is not None and desc not in by_desc:
            by_desc[desc] = part
    return by_desc


def pattern_text(values):
    """The bit pattern of an instruction value, in its 32 bit tokens.

    Two spellings exist: compact ("0101.0000--0000.0000--xxxx.xxxx--oooo.oooo", one character
    per bit, "." and "-" as separators) and spaced ("0 0 1 1 a0 0 0 0 ...", one token per bit,
    address bits possibly numbered). Either way the result is a list of one-letter bit codes.
    """
    joined = " ".join(str(v) for v in values)
    if joined.strip() == "NULL":
        return None
    bits = []
    for token in joined.split():
        if len(token) > 1 and token[0] == "a" and token[1:].isdigit():
            bits.append("a")
            continue
        bits.extend(ch for ch in token if ch not in ".-")
    if len(bits) != 32:
        raise ConfError(f"instruction pattern {joined!r} has {len(bits)} bits, not 32")
    unknown = set(bits) - set("01xaio")
    if unknown:
        raise ConfError(f"instruction pattern {joined!r} has unknown bit codes {sorted(unknown)}")
    return bits


def fuse_pattern(bits):
    """A fuse instruction in the notation of our device file: nibbles separated by blanks.

    Fuse memories hold one byte, so an address bit can only ever be 0.
    """
    chars = ["0" if b == "a" else b for b in bits]
    return " ".join("".join(chars[i:i + 4]) for i in range(0, 32, 4))


def flash_is_paged(part):
    flash = part["memories"].get("flash", {})
    if _first(flash, "paged") == "yes":
        return True
    return any(flash.get(op) and _first(flash, op) != "NULL"
               for op in ("loadpage_lo", "loadpage_hi", "writepage"))


def signature(part):
    values = part["fields"].get("signature", [])
    return [int(str(v), 0) for v in values]
