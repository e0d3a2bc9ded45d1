#!/usr/bin/env python3
"""Message catalogue tool.

  msgcat.py compile SOURCE OUTPUT
      Compiles data/messages.txt into the catalogue file "vorlex.msg".
  msgcat.py check SOURCE STAMP ROOT DIR...
      Fails when code under ROOT/DIR... uses a message number that has no
      text, or passes arguments that its pattern does not fit; touches STAMP
      when all is well.

Source format: "NUMBER<TAB>TEXT" lines, "#" comments and blank lines.
NUMBER is 0..1794, in ascending order; TEXT is an ICU message pattern with
the escapes \\n, \\t and \\\\. A "<" followed by a lower-case letter or
"/" opens a tag of the text view's mark-up and needs a ">" after it.

Catalogue file, little-endian: count (1795), text block size, 1795 offsets
into the text block, then the text block of NUL-terminated UTF-16 texts.
Numbers without a text point at one shared empty text.

Uses in code (literal numbers only; other arguments are not checked here):
  message_text(N)                  the text of N, read as it is
  message_number(N)                a number kept in a table, read as it is
  message_number(N, K)             a number kept in a table, formatted with K arguments
  format_message_text(N, a, b...)  N formatted with the arguments that follow
A number also reaches the catalogue, read as it is, through
  a helper of the file               f(int n) { ... message_text(n) ... }, called as f(N)
  a field of a table's rows          message_text(row.F) or f(row.F) with `const S& row`:
                                     N at F's place in an array of S, {..., N, ...}
  an array of numbers                message_text(A[i]) or f(A[i]): the literals of A's initialiser
"""

import os
import re
import struct
import sys

MESSAGE_COUNT = 1795


class SourceError(Exception):
    pass


# ---- source file

def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            if i + 1 >= len(text):
                raise SourceError(f"{where}: backslash at the end of the text")
            e = text[i + 1]
            if e == 'n':
                out.append('\n')
            elif e == 't':
                out.append('\t')
            elif e == '\\':
                out.append('\\')
            else:
                raise SourceError(f"{where}: unknown escape \\{e} (use \\\\ for a backslash)")
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


# Messages the program reads as data, not as sentences: the disk editor's
# converter names (192, 324, 325, 1693), the code pages' display names
# matched with them (877) and the number that selects its second font (878).
DATA_MESSAGES = {192, 324, 325, 877, 878, 1693}

PLACEHOLDER = re.compile(r'\b(TODO|FIXME|XXX|TBD)\b|^\s*\d+\s*$|^[A-Z][A-Z0-9]*_[A-Z0-9_]+$')


def read_source(path):
    """Returns {number: text}."""
    messages = {}
    last = -1
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip('\n').rstrip('\r')
            where = f"{path}:{lineno}"
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            if '\t' not in line:
                raise SourceError(f"{where}: expected NUMBER<TAB>TEXT")
            number_text, raw = line.split('\t', 1)
            if not number_text.isdigit():
                raise SourceError(f"{where}: '{number_text}' is not a message number")
            number = int(number_text)
            if number >= MESSAGE_COUNT:
                raise SourceError(f"{where}: message {number} is beyond {MESSAGE_COUNT - 1}")
            if number in messages:
                raise SourceError(f"{where}: message {number} is given twice")
            if number < last:
                raise SourceError(f"{where}: message {number} is out of order (after {last})")
            last = number
            text = unescape(raw, where)
            if not text.strip():
                raise SourceError(f"{where}: message {number} has an empty text")
            if number not in DATA_MESSAGES and PLACEHOLDER.search(text):
                raise SourceError(f"{where}: message {number} reads like a placeholder: {text!r}")
            try:
                pattern_arguments(text)
            except PatternError as e:
                raise SourceError(f"{where}: message {number}: {e}") from None
            unclosed = unclosed_tag(text)
            if unclosed is not None:
                raise SourceError(f"{where}: message {number}: the tag at {unclosed} has no '>'; "
                                  f"the text view would refuse the whole text")
            messages[number] = text
    return messages


def unclosed_tag(text):
    """Where a '<' starts a tag of the mark-up (a lower-case letter or '/'
    after it) with no '>' anywhere after it, else None. The text view shows
    nothing of such a text, and catalogue texts reach it from many callers."""
    for i, c in enumerate(text):
        if c == '<' and i + 1 < len(text) and ('a' <= text[i + 1] <= 'z' or text[i + 1] == '/'):
            if '>' not in text[i + 1:]:
                return i
    return None


# ---- ICU message patterns

class PatternError(Exception):
    pass


COMPLEX_TYPES = {'plural', 'select', 'selectordinal'}


def pattern_arguments(text):
    """The set of argument numbers an ICU message pattern refers to."""
    args = set()
    end = _parse_message(text, 0, args, nested=False)
    if end != len(text):
        raise PatternError(f"unbalanced '}}' at {end}")
    return args


def _skip_quote(text, i):
    """At an apostrophe: returns the index after the quoted part."""
    if i + 1 < len(text) and text[i + 1] == "'":
        return i + 2
    if i + 1 < len(text) and text[i + 1] in '{}':
        j = i + 1
        while j < len(text):
            if text[j] == "'":
                if j + 1 < len(text) and text[j + 1] == "'":
                    j += 2
                    continue
                return j + 1
            j += 1
        raise PatternError("quoted text without its closing apostrophe")
    return i + 1


def _parse_message(text, i, args, nested):
    """Reads message text up to an unmatched '}' (when nested) or the end."""
    while i < len(text):
        c = text[i]
        if c == "'":
            i = _skip_quote(text, i)
        elif c == '{':
            i = _parse_argument(text, i + 1, args)
        elif c == '}':
            if nested:
                return i
            return i
        else:
            i += 1
    if nested:
        raise PatternError("'{' without its '}'")
    return i


def _read_token(text, i):
    j = i
    while j < len(text) and text[j] not in ',}{':
        j += 1
    return text[i:j].strip(), j


def _parse_argument(text, i, args):
    name, i = _read_token(text, i)
    if i >= len(text) or text[i] == '{':
        raise PatternError("'{' without its '}'")
    if not name.isdigit():
        raise PatternError(f"argument '{name}' is not a number")
    args.add(int(name))
    if text[i] == '}':
        return i + 1
    kind, i = _read_token(text, i + 1)
    if i >= len(text) or text[i] == '{':
        raise PatternError("'{' without its '}'")
    if text[i] == '}':
        return i + 1
    i += 1  # the comma before the style
    if kind in COMPLEX_TYPES:
        while True:
            while i < len(text) and text[i].isspace():
                i += 1
            if i >= len(text):
                raise PatternError("'{' without its '}'")
            if text[i] == '}':
                return i + 1
            while i < len(text) and not text[i].isspace() and text[i] not in '{}':
                i += 1
            while i < len(text) and text[i].isspace():
                i += 1
            if i >= len(text) or text[i] != '{':
                raise PatternError(f"{kind} case without its message")
            i = _parse_message(text, i + 1, args, nested=True) + 1
    if kind == 'choice':
        return _parse_message(text, i, args, nested=True) + 1
    # number, date, time and the like: a style up to the matching brace
    depth = 0
    while i < len(text):
        c = text[i]
        if c == "'":
            i = _skip_quote(text, i)
            continue
        if c == '{':
            depth += 1
        elif c == '}':
            if depth == 0:
                return i + 1
            depth -= 1
        i += 1
    raise PatternError("'{' without its '}'")


# ---- compiling

def compile_catalogue(messages):
    block = bytearray(b'\0\0')  # offset 0: the shared empty text
    offsets = []
    for number in range(MESSAGE_COUNT):
        text = messages.get(number)
        if text is None:
            offsets.append(0)
            continue
        offsets.append(len(block))
        block += text.encode('utf-16-le') + b'\0\0'
    header = struct.pack('<II', MESSAGE_COUNT, len(block))
    return header + struct.pack(f'<{MESSAGE_COUNT}I', *offsets) + bytes(block)


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                os.utime(path)
                return
    except OSError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)


# ---- checking uses in code

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')


def strip_code(code):
    """Blanks out comments and the contents of string and character literals,
    keeping line breaks so that line numbers stay right."""
    out = []
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if code.startswith('//', i):
            j = code.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif code.startswith('/*', i):
            j = code.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', code[i:j]))
            i = j
        elif c == 'R' and code.startswith('R"', i) and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == '_') or code[i - 1] in 'uU8L'):
            m = re.match(r'R"([^(\s]*)\(', code[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            close = ')' + m.group(1) + '"'
            j = code.find(close, i + m.end())
            j = n if j < 0 else j + len(close)
            out.append('""' + re.sub(r'[^\n]', ' ', code[i + 2:j]))
            i = j
        elif c in '"\'':
            if c == "'" and i > 0 and code[i - 1].isalnum() and i + 1 < n and code[i + 1].isalnum():
                out.append(c)  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and code[j] != c and code[j] != '\n':
                j += 2 if code[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else code[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


CALL = re.compile(r'(?<![A-Za-z0-9_])(message_text|message_number|format_message_text)\s*\(')


def split_arguments(code, start):
    """From just after '(', returns (arguments, index after ')') splitting at
    top-level commas; None when the parentheses do not close."""
    depth = 0
    args = []
    current = []
    i = start
    while i < len(code):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                if c != ')':
                    return None
                args.append(''.join(current).strip())
                return args, i + 1
            depth -= 1
        elif c == ',' and depth == 0:
            args.append(''.join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    return None


LITERAL = re.compile(r'^(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*$')


def literal_value(text):
    text = text.replace("'", '')
    m = LITERAL.match(text)
    return int(m.group(1), 0) if m else None


def find_uses(path, code, stripped=None):
    """Yields (line, function, number, argument count or None)."""
    if stripped is None:
        stripped = strip_code(code)
    for m in CALL.finditer(stripped):
        split = split_arguments(stripped, m.end())
        if split is None:
            continue
        args, _ = split
        if not args or not args[0]:
            continue
        number = literal_value(args[0])
        if number is None:
            continue  # a parameter or an expression: not a use of a fixed message
        line = stripped.count('\n', 0, m.start()) + 1
        function = m.group(1)
        if function == 'format_message_text':
            yield line, function, number, len(args) - 1
        elif function == 'message_number' and len(args) == 2:
            count = literal_value(args[1])
            if count is None:
                raise SourceError(f"{path}:{line}: message_number({number}, ...) needs a literal argument count")
            yield line, function, number, count
        elif len(args) == 1:
            yield line, function, number, None
        else:
            raise SourceError(f"{path}:{line}: {function} takes one message number")


# ---- numbers handed on: helpers, table fields and arrays

INT_TYPE = r'(?:const\s+)?(?:std::)?(?:int|int32_t|uint32_t|unsigned|long)'
HELPER = re.compile(r'(?<![A-Za-z0-9_:.>])([A-Za-z_]\w*)\s*\(\s*' + INT_TYPE + r'\s+([A-Za-z_]\w*)\s*\)\s*(?:const\s*)?\{')
FIELD = re.compile(r'^([A-Za-z_]\w*)\s*(?:\.|->)\s*([A-Za-z_]\w*)$')
ELEMENT = re.compile(r'^([A-Za-z_]\w*)\s*\[')
STRUCT = re.compile(r'\b(?:struct|class)\s+([A-Za-z_]\w*)\s*(?::[^{;]*)?\{')


def closing_brace(code, start):
    """From just after '{', the index of its matching '}' (or the end)."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == '{':
            depth += 1
        elif code[i] == '}':
            if depth == 0:
                return i
            depth -= 1
    return len(code)


def find_helpers(stripped):
    """Functions of the file that hand their one integer parameter to the
    catalogue as it is: {name}."""
    helpers = set()
    for m in HELPER.finditer(stripped):
        name, parameter = m.group(1), m.group(2)
        if name in ('message_text', 'message_number', 'format_message_text', 'if', 'while', 'for', 'switch'):
            continue
        body = stripped[m.end():closing_brace(stripped, m.end())]
        for call in CALL.finditer(body):
            split = split_arguments(body, call.end())
            if split and split[0] and split[0][0] == parameter and call.group(1) == 'message_text':
                helpers.add(name)
    return helpers


def handed_arguments(stripped, helpers):
    """(line, first argument) of every call of message_text and of the
    file's helpers."""
    names = ['message_text'] + sorted(helpers)
    pattern = re.compile(r'(?<![A-Za-z0-9_])(' + '|'.join(map(re.escape, names)) + r')\s*\(')
    for m in pattern.finditer(stripped):
        split = split_arguments(stripped, m.end())
        # A helper takes one argument; another arity is another function.
        if split and split[0] and split[0][0] and (m.group(1) == 'message_text' or len(split[0]) == 1):
            yield stripped.count('\n', 0, m.start()) + 1, m.group(1), split[0][0]


def declared_type(stripped, variable):
    """The type S of `S& variable` or `S* variable` in the file, or None."""
    m = re.search(r'(?<![A-Za-z0-9_])([A-Za-z_][\w:]*)\s*(?:&|\*)\s*' + re.escape(variable) + r'\b', stripped)
    if not m:
        return None
    name = m.group(1).split('::')[-1]
    return None if name in ('auto', 'const') else name


def struct_fields(stripped):
    """{struct name: [field names in order]} of the file."""
    found = {}
    for m in STRUCT.finditer(stripped):
        body = stripped[m.end():closing_brace(stripped, m.end())]
        fields = []
        depth = 0
        declaration = []
        for c in body:
            if c in '({[':
                depth += 1
            elif c in ')}]':
                depth -= 1
            if c == ';' and depth == 0:
                text = ''.join(declaration).strip()
                declaration = []
                if not text or '(' in text or text.startswith(('using', 'static', 'friend', 'enum', 'public',
                                                                'private', 'protected', 'typedef')):
                    continue
                text = re.split(r'[=\[{]', text)[0].strip()
                words = re.findall(r'[A-Za-z_]\w*', text)
                if len(words) >= 2:
                    fields.append(words[-1])
                continue
            declaration.append(c)
        found[m.group(1)] = fields
    return found


def top_level_items(code, start):
    """From just after '{', yields (index, text) of the brace list's items."""
    depth = 0
    item_start = start
    for i in range(start, len(code)):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                if code[item_start:i].strip():
                    yield item_start, code[item_start:i].strip()
                return
            depth -= 1
        elif c == ',' and depth == 0:
            yield item_start, code[item_start:i].strip()
            item_start = i + 1


def handed_numbers(texts):
    """Yields (path, line, how, number): literal numbers that reach the
    catalogue through helpers, table fields and arrays; texts maps each
    path to its code with comments and literals blanked."""
    wanted_fields = {}      # (struct, field name) -> paths that read it
    wanted_arrays = {}      # path -> array names
    for path, stripped in texts.items():
        if 'message_text' not in stripped:
            continue
        helpers = find_helpers(stripped)
        for line, name, argument in handed_arguments(stripped, helpers):
            if name != 'message_text':
                number = literal_value(argument)
                if number is not None:
                    yield path, line, name, number
            field = FIELD.match(argument)
            if field:
                struct = declared_type(stripped, field.group(1))
                if struct:
                    wanted_fields.setdefault((struct, field.group(2)), set()).add(path)
            element = ELEMENT.match(argument)
            if element:
                wanted_arrays.setdefault(path, set()).add(element.group(1))
    structs = {}
    names = {struct for struct, _ in wanted_fields}
    for stripped in texts.values():
        if any(name in stripped for name in names):
            structs.update((k, v) for k, v in struct_fields(stripped).items() if k in names)
    tables = []
    for struct, field in sorted(wanted_fields):
        if field in structs.get(struct, []):
            pattern = re.compile(r'(?<![A-Za-z0-9_])' + re.escape(struct) +
                                 r'\s+[A-Za-z_]\w*\s*\[[^\]]*\]\s*=\s*\{')
            tables.append((struct, field, structs[struct].index(field), pattern))
    for path, stripped in texts.items():
        for struct, field, index, pattern in tables:
            if struct not in stripped:
                continue
            for m in pattern.finditer(stripped):
                for at, row in top_level_items(stripped, m.end()):
                    if not row.startswith('{'):
                        continue
                    fields = split_arguments(row[1:-1] + ')', 0)
                    if fields and index < len(fields[0]):
                        number = literal_value(fields[0][index])
                        if number is not None:
                            yield path, stripped.count('\n', 0, at) + 1, f"{struct}::{field}", number
        for array in sorted(wanted_arrays.get(path, ())):
            initialiser = re.compile(r'(?<![A-Za-z0-9_])' + re.escape(array) + r'\s*\[[^\]]*\]\s*=\s*\{')
            for m in initialiser.finditer(stripped):
                for at, item in top_level_items(stripped, m.end()):
                    number = literal_value(item)
                    if number is not None:
                        yield path, stripped.count('\n', 0, at) + 1, f"{array}[]", number


def check_uses(messages, files):
    problems = []
    codes = {}
    for path in files:
        with open(path, encoding='utf-8', errors='replace') as f:
            code = f.read()
        codes[path] = (code, strip_code(code))
    for path, line, how, number in handed_numbers({path: stripped for path, (_, stripped) in codes.items()}):
        where = f"{path}:{line}"
        if number >= MESSAGE_COUNT:
            problems.append(f"{where}: {how}({number}): there are only {MESSAGE_COUNT} messages")
        elif number not in messages:
            problems.append(f"{where}: {how}({number}) reaches message_text, but message {number} has no text "
                            f"in data/messages.txt")
        elif pattern_arguments(messages[number]):
            problems.append(f"{where}: {how}({number}) reaches message_text, which reads the text as it is, "
                            f"but its pattern takes arguments")
    for path, (code, stripped) in codes.items():
        try:
            uses = list(find_uses(path, code, stripped))
        except SourceError as e:
            problems.append(str(e))
            continue
        for line, function, number, count in uses:
            where = f"{path}:{line}"
            if number >= MESSAGE_COUNT:
                problems.append(f"{where}: {function}({number}): there are only {MESSAGE_COUNT} messages")
                continue
            text = messages.get(number)
            if text is None:
                problems.append(f"{where}: {function}({number}): message {number} has no text in data/messages.txt")
                continue
            used = pattern_arguments(text)
            if count is None:
                if used:
                    problems.append(f"{where}: {function}({number}) reads the text as it is, but its pattern "
                                    f"takes arguments {sorted(used)}: format it with format_message_text")
                continue
            missing = sorted(a for a in used if a >= count)
            if missing:
                problems.append(f"{where}: {function}({number}) passes {count} argument(s), but the pattern "
                                f"uses {', '.join('{%d}' % a for a in missing)}")
    return problems


def source_files(root, dirs):
    for d in dirs:
        top = os.path.join(root, d)
        for base, subdirs, names in os.walk(top):
            subdirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(base, name)


def main(argv):
    if len(argv) == 4 and argv[1] == 'compile':
        messages = read_source(argv[2])
        write_if_changed(argv[3], compile_catalogue(messages))
        return 0
    if len(argv) >= 5 and argv[1] == 'check':
        messages = read_source(argv[2])
        problems = check_uses(messages, source_files(argv[4], argv[5:]))
        if problems:
            for p in problems:
                print(p, file=sys.stderr)
            print(f"message check: {len(problems)} problem(s)", file=sys.stderr)
            return 1
        with open(argv[3], 'w') as f:
            f.write('ok\n')
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv))
    except (SourceError, PatternError) as e:
        print(f"error: {e}", file=sys.stderr)
        sys.exit(1)
