"""Tests of the catalogue compiler and the message-use check."""

import os
import struct
import tempfile
import unittest

import msgcat


def uses(code):
    return list(msgcat.find_uses('x.cpp', code))


class PatternArguments(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('No arguments at all', set()),
            ('Disk {0} of {1}', {0, 1}),
            ('{0, plural, one {# file} other {# files}} in {1}', {0, 1}),
            ('{0,choice,0#no disks|1#one disk|1<{0,number,integer} disks}', {0}),
            ('{2,number,#,##0.00} left', {2}),
            ("Can't open {0}", {0}),
            ("Quoted '{braces}' and {0}", {0}),
            ("It''s {1}", {1}),
            ('{0, select, fat {FAT} other {{1} file system}}', {0, 1}),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(msgcat.pattern_arguments(text), expected)

    def test_bad_patterns(self):
        for text in ['Open {0', 'Stray } brace', '{name} is named', '{0, plural, one}', "'{unclosed"]:
            with self.subTest(text=text):
                with self.assertRaises(msgcat.PatternError):
                    msgcat.pattern_arguments(text)


class FindUses(unittest.TestCase):
    def test_counts_arguments_at_top_level(self):
        self.assertEqual(uses('x = Processor::format_message_text(12, a, f(b, c), g<1>{d, e});'),
                         [(1, 'format_message_text', 12, 3)])

    def test_forms(self):
        code = '\n'.join([
            'auto a = Processor::message_text(7);',
            'int t[] = {message_number(8), message_number(9, 2)};',
            'auto b = format_message_text(0x0A);',
        ])
        self.assertEqual(uses(code), [(1, 'message_text', 7, None), (2, 'message_number', 8, None),
                                      (2, 'message_number', 9, 2), (3, 'format_message_text', 10, 0)])

    def test_ignores_comments_strings_declarations_and_variables(self):
        code = '\n'.join([
            '// message_text(1)',
            '/* format_message_text(2, a) */',
            'auto s = "message_text(3)";',
            "auto r = R\"(message_text(4))\";",
            'const char16_t* message_text(int number);',
            'auto v = message_text(number);',
            'auto w = my_message_text(5);',
        ])
        self.assertEqual(uses(code), [])


class Check(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        os.mkdir(os.path.join(self.dir.name, 'src'))

    def check(self, code, messages):
        with open(os.path.join(self.dir.name, 'src', 'a.cpp'), 'w') as f:
            f.write(code)
        return msgcat.check_uses(messages, msgcat.source_files(self.dir.name, ['src']))

    def test_problems(self):
        messages = {1: 'Plain', 2: 'Wiped {0} of {1}', 3: 'Done {0}'}
        cases = [
            ('message_text(1);', 0),
            ('message_text(5);', 1),          # no text
            ('message_text(2);', 1),          # pattern takes arguments
            ('format_message_text(2, a);', 1),  # {1} not passed
            ('format_message_text(2, a, b);', 0),
            ('format_message_text(3, a, b);', 0),  # more than used is fine
            ('message_number(2, 1);', 1),
            ('message_text(1795);', 1),
        ]
        for code, count in cases:
            with self.subTest(code=code):
                self.assertEqual(len(self.check(code, messages)), count)


    def test_numbers_handed_on(self):
        # Numbers that reach message_text through a helper of the file, a
        # field of a table's rows or an array are checked as well.
        messages = {1: 'Plain', 2: 'Wiped {0} of {1}'}
        helper = 'FXWString caption(int number) { return FXWString(message_text(number)); }\n'
        rows = ('struct row { int offset; int kind; int caption; };\n'
                'void build(const row* rows) { for (int i = 0; i < 2; ++i) { const row& r = rows[i]; '
                'caption(r.caption); } }\n')
        cases = [
            (helper + 'auto a = caption(1);', 0),
            (helper + 'auto a = caption(5);', 1),               # no text
            (helper + 'auto a = caption(2);', 1),               # read as it is, but takes arguments
            (helper + 'auto a = caption(5, x);', 0),            # another function of that name
            (helper + rows + 'constexpr row kRows[] = {{3, 1, 1}, {11, 2, 5}};', 1),
            (helper + rows + 'constexpr row kRows[] = {{3, 1, 1}, {11, 2, message_number(1)}};', 0),
            (helper + rows + 'constexpr row kRows[] = {{3, 5, 1}};', 0),  # only the caption's place
            ('static constexpr int texts[] = {1, 7};\nauto t = message_text(texts[k]);', 1),
            ('int f(int n) { return n + 1; }\nauto b = f(5);', 0),      # no helper of the catalogue
        ]
        for code, count in cases:
            with self.subTest(code=code):
                self.assertEqual(len(self.check(code, messages)), count, self.check(code, messages))


class Compile(unittest.TestCase):
    def test_layout(self):
        data = msgcat.compile_catalogue({0: 'A', 5: 'Bé'})
        count, size = struct.unpack_from('<II', data)
        self.assertEqual(count, 1795)
        offsets = struct.unpack_from('<1795I', data, 8)
        block = data[8 + 4 * 1795:]
        self.assertEqual(len(block), size)

        def text(n):
            start = offsets[n]
            end = block.index(b'\0\0', start)
            while (end - start) % 2:
                end = block.index(b'\0\0', end + 1)
            return block[start:end].decode('utf-16-le')

        self.assertEqual(text(0), 'A')
        self.assertEqual(text(5), 'Bé')
        self.assertEqual(text(1), '')
        self.assertEqual(block[-2:], b'\0\0')

    def test_source_errors(self):
        bad = ['7 no tab', '1795\tToo far', '3\tB\n2\tA', '4\tA\n4\tB', '5\tTODO', '6\tDISK_FULL_TEXT',
               '8\t  ', '9\tbad \\q escape', '10\tunbalanced {0', '11\tPress <b to go on',
               '12\tSee <bold>this</bold> and </b', '13\tTwo <a> and <link url=x']
        for source in bad:
            with self.subTest(source=source):
                with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as f:
                    f.write(source + '\n')
                try:
                    with self.assertRaises(msgcat.SourceError):
                        msgcat.read_source(f.name)
                finally:
                    os.unlink(f.name)

    def test_mark_up_that_closes(self):
        for text in ['a <b>bold</b> word', 'x < y and 3 <4', '<B is no tag', 'A <tag> and a > later',
                     'ends with <']:
            with self.subTest(text=text):
                self.assertIsNone(msgcat.unclosed_tag(text))
        self.assertEqual(msgcat.unclosed_tag('ok <b>x</b> then <i'), 17)

    def test_escapes(self):
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as f:
            f.write('# comment\n\n1\tLine one\\nLine two\\tand a \\\\ backslash\n')
        try:
            self.assertEqual(msgcat.read_source(f.name), {1: 'Line one\nLine two\tand a \\ backslash'})
        finally:
            os.unlink(f.name)


if __name__ == '__main__':
    unittest.main()
