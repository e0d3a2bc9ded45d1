"""Tests of the colour-name check."""

import unittest

import check_colour_names as check


def table(names):
    """A table of TABLE_SIZE names as messages 0.. in one run."""
    return {n: name for n, name in enumerate(names)}, [(0, len(names) - 1)]


def ascending(count):
    return [f"Name{n:04d}" for n in range(count)]


class ColourNames(unittest.TestCase):
    def test_ascending_names_pass(self):
        self.assertEqual(check.problems_of(*table(ascending(check.TABLE_SIZE))), [])

    def test_breaks_are_found(self):
        cases = {
            'case ignored': lambda names: names.__setitem__(5, 'NAME0003'),
            'white space': lambda names: names.__setitem__(5, 'Name 0005'),
            'missing text': lambda names: names.__setitem__(5, ''),
            'duplicate': lambda names: names.__setitem__(5, 'name0004'),
        }
        for what, spoil in cases.items():
            with self.subTest(what=what):
                names = ascending(check.TABLE_SIZE)
                spoil(names)
                self.assertTrue(check.problems_of(*table(names)))

    def test_prefix_sorts_first_and_digits_before_letters(self):
        names = ascending(check.TABLE_SIZE)
        names[100:103] = ['Name0100', 'Name01001', 'Name0100a']
        self.assertEqual(check.problems_of(*table(names)), [])

    def test_runs_are_read_from_the_source(self):
        source = '{Processor::message_number(30), Processor::message_number(45)},\n' \
                 '{ Processor::message_number(152),Processor::message_number(175) }'
        self.assertEqual(check.runs_of(source), [(30, 45), (152, 175)])

    def test_wrong_count_is_refused(self):
        self.assertTrue(check.problems_of(*table(ascending(10))))


if __name__ == '__main__':
    unittest.main()
