#!/usr/bin/env python3
"""Differential conformance test of the mean program against its reference model.

Usage: run_conformance.py [--runner CMD] [--module NAME] [--timeout SECONDS] PROGRAM [COUNT] [SEED]

Generates COUNT random inputs (3000 by default) from a fixed seed, runs the
program on each with standard input and standard output on pipes, and
compares its standard output, exit status and failure report with those of
the reference model (mean_model.py).  A set of anchor inputs with known
results runs first against the model alone and then joins the comparison.
Prints each mismatch (at most 20) and a closing line "N passed, M failed";
exits non-zero on any mismatch.

--runner CMD runs the program through CMD (words split at blanks), for
example a Windows build through wine; --module NAME is the module name that
the failure report must show (the program's file name by default);
--timeout SECONDS is the time a run may take (20 by default): a run that
takes longer is ended and counts as a failed case.
"""

import os
import random
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

sys.dont_write_bytecode = True  # leave the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import mean_model  # noqa: E402
import meantest  # noqa: E402

DEFAULT_COUNT = 3000
DEFAULT_SEED = 20240611
MAX_REPORTED = 20
RUN_TIMEOUT = 20

FAILURE_MESSAGES = {
    "EOverflow": b"Floating point overflow.",
    "EIntOverflow": b"Integer overflow.",
}

# ---------------------------------------------------------------------------
# Anchor inputs: lines of input -> the mean field and the count of the
# result line.  They pin the model to results worked out by hand.

RESULT_ANCHORS = [
    (["-1"], "    0.00", 0),
    (["12.5", "abc", "7", "-1"], "    9.75", 2),
    (["1", "2", "2", "-1"], "    1.67", 3),
    (["123456.5", "-1"], "123456.50", 1),
    (["-0", "-1"], "    0.00", 1),
    (["-1e-400", "-1"], "    0.00", 1),
    (["1e5120", "-1"], "    +Inf", 1),
    (["1e40", "-1"], " 1.0E+0040", 1),
    (["4 8", "-1"], "    4.00", 1),
    (["4 -1", "-5 abc"], "    4.00", 1),
    (["-5abc", "12abc", "12,5", "3", "-1"], "    3.00", 1),
    (["0", "-1e-320", "5"], "    0.00", 1),
    (["1e5120", "-1e5120", "1"], "    +Inf", 1),
    (["5.", ".5", "+5", "2.5e+1", "5.e3", ".", "e5", ".e5", "-1"], "  629.44", 8),
    (["0.125", "-1"], "    0.13", 1),
    (["0.015", "-1"], "    0.02", 1),
    (["1.115", "-1"], "    1.11", 1),
    (["2.675", "-1"], "    2.67", 1),
    (["9.995", "-1"], "    9.99", 1),
    (["9.999", "-1"], "   10.00", 1),
    (["99999.995", "-1"], "99999.99", 1),
    (["99999.999", "-1"], "100000.00", 1),
    (["1e20", "-1"], "100000000000000000000.00", 1),
    (["1e36", "-1"], "1000000000000000042000000000000000000.00", 1),
    (["1329227995784915872903807060280344576", "-1"], " 1.3E+0036", 1),
    (["9.96e40", "-1"], " 1.0E+0041", 1),
    (["1.06e37", "-1"], " 1.0E+0037", 1),
    (["1.7976931348623157e308", "-1"], " 1.8E+0308", 1),
    (["0e6000", "-0e6000", "-1"], "    0.00", 2),
    (["1e99999999999", "-1"], "    +Inf", 1),
    (["1e-99999999999", "7", "-1"], "    3.50", 2),
    (["1", "2", "3"], "    2.00", 3),
    ([], "    0.00", 0),
]

FAILURE_ANCHORS = [
    ["1e400"],
    ["-1e400"],
    ["1e308", "1e308"],
    ["1e4933"],
    ["1e5000"],
    ["3", "1e4932", "-1"],
]

# FormatFixed for other widths and decimals: value, width, decimals, text.
FORMAT_ANCHORS = [
    (2.5, 0, 0, "3"),
    (-2.5, 0, 0, "-3"),
    (99.5, 4, 0, " 100"),
    (1.5, 0, 3, "1.500"),
    (-1.5, 10, 1, "      -1.5"),
    (-0.0, 8, 2, "   -0.00"),
    (-0.001, 8, 2, "   -0.00"),
    (-0.005, 8, 2, "   -0.01"),
    (0.00005, 8, 4, "  0.0001"),
    (1 / 3, 0, 20, "0.33333333333333331000"),
    (123.456, 0, 20, "123.45600000000000310000"),
    (1.0, 300, 2, " " * 251 + "1.00"),
    (1234.5, 8, -1, " 1.2E+0003"),
    (1234.5, 15, -1, " 1.234500E+0003"),
    (1234.5, 30, -1, "     1.23450000000000000E+0003"),
    (0.000123, 12, -1, " 1.230E-0004"),
    (0.0, 10, -1, " 0.0E+0000"),
    (-0.0, 10, -1, "-0.0E+0000"),
    (12.5, 0, -1, " 1.2E+0001"),
    (1e300, 0, 2, " 1.0E+0300"),
    (float("nan"), 0, 2, "Nan"),
    (float("inf"), 2, 2, "+Inf"),
    (float("-inf"), 8, -1, "    -Inf"),
]


def _lines_input(lines):
    return b"".join(line.encode("ascii") + b"\n" for line in lines)


def _result_output(field, count):
    return meantest.PROMPT + meantest.result_line(field, count)


def check_model_anchors():
    """Problems of the model with the anchors; an empty list when it holds."""
    problems = []
    for lines, field, count in RESULT_ANCHORS:
        want = (_result_output(field, count), 0, None)
        got = mean_model.run(_lines_input(lines))
        if got != want:
            problems.append("model: %r -> %r, expected %r" % (lines, got, want))
    for lines in FAILURE_ANCHORS:
        want = (meantest.PROMPT, 1, "EOverflow")
        got = mean_model.run(_lines_input(lines))
        if got != want:
            problems.append("model: %r -> %r, expected %r" % (lines, got, want))
    for value, width, decimals, text in FORMAT_ANCHORS:
        negative = str(value).startswith("-")
        if value != value:
            magnitude = None
        elif abs(value) == float("inf"):
            magnitude = mean_model.INF
        else:
            magnitude = Fraction(abs(value))
        got = mean_model.format_fixed(negative, magnitude, width, decimals)
        if got != text:
            problems.append(
                "model: FormatFixed(%r, %d, %d) -> %r, expected %r" % (value, width, decimals, got, text)
            )
    return problems


# ---------------------------------------------------------------------------
# Random inputs


def _digits(rng, n, lead_nonzero=False):
    s = "".join(rng.choice("0123456789") for _ in range(n))
    if lead_nonzero and n:
        s = rng.choice("123456789") + s[1:]
    return s


def _mantissa(rng):
    kind = rng.random()
    if kind < 0.3:
        return _digits(rng, rng.randint(1, 3), True)
    if kind < 0.6:
        return _digits(rng, rng.randint(0, 3)) + "." + _digits(rng, rng.randint(0, 4))
    if kind < 0.8:
        return _digits(rng, rng.randint(1, 20), True)
    return _digits(rng, rng.randint(0, 25)) + "." + _digits(rng, rng.randint(1, 25))


def _exponent(rng):
    kind = rng.randrange(8)
    if kind == 0:
        e = rng.randint(0, 40)
    elif kind == 1:
        e = rng.randint(280, 340)
    elif kind == 2:
        e = rng.randint(4890, 4970)
    elif kind == 3:
        e = rng.randint(5090, 5150)
    elif kind == 4:
        # beyond 32 bits, and the edges of the 32-bit range
        e = rng.choice([rng.randint(10 ** 9, 10 ** 13), 2147483646, 2147483647, 2147483648, 4294967296])
    elif kind == 5:
        e = rng.randint(0, 9999)
    elif kind == 6:
        e = rng.randint(300, 330)
        return rng.choice("eE") + "-" + str(e)
    else:
        e = rng.randint(1020, 1090)
        return rng.choice("eE") + "-" + str(e)
    sign = rng.choice(["", "+", "-"])
    text = str(e)
    if rng.random() < 0.05:
        text = "0" * rng.randint(1, 12) + text
    return rng.choice("eE") + sign + text


def _halfway(rng):
    """A decimal near a halfway point of the two-decimal output."""
    whole = str(rng.choice([0, 1, 2, 9, 99, 99999, rng.randint(0, 10 ** rng.randint(1, 7))]))
    cents = "%02d" % rng.randint(0, 99)
    tail = rng.choice(["5", "5", "49", "51", "4999999999999999", "5000000000000001", "499", "50"])
    return whole + "." + cents + tail


def _near_limit(rng):
    """Texts near the edges of the Double range and of the fixed notation."""
    return rng.choice([
        "1.797693134862315" + _digits(rng, rng.randint(1, 6)) + "e308",
        "179769313486231570" + _digits(rng, rng.randint(0, 3)) + "e" + str(rng.randint(288, 291)),
        "1.3292279957849158" + _digits(rng, rng.randint(0, 4)) + "e36",
        "1.329227995784915" + _digits(rng, rng.randint(1, 6)) + "e36",
        "9.99999999999999" + _digits(rng, rng.randint(1, 5)) + "e" + str(rng.randint(30, 40)),
        _digits(rng, rng.randint(20, 37), True),
        "2.47032822920623" + _digits(rng, rng.randint(1, 5)) + "e-324",
        "4.9406564584124654e-324",
        "2.2250738585072014e-308",
        "1.18973149535723176" + _digits(rng, rng.randint(1, 5)) + "e4932",
        "3.6451995318824746" + _digits(rng, rng.randint(1, 3)) + "e-4951",
    ])


def _double_midpoint(rng):
    """A decimal close to a point halfway between two neighbouring Doubles.

    Which way such a number rounds depends on every rounding of the reading:
    the digit loop beyond 19 digits, the power-of-ten tables and the store.
    """
    # The result line shows the last bits of a Double only from about 2^53
    # to 2^120, where it prints 18 or 19 significant digits.
    binade = rng.choice([rng.randint(53, 119)] * 4 + [rng.randint(-1074, 1023)])
    if binade < -1022:
        low = rng.randint(1, 1 << 20) * Fraction(2) ** -1074
        ulp = Fraction(2) ** -1074
    else:
        low = Fraction(rng.randint(1 << 52, (1 << 53) - 1)) * Fraction(2) ** (binade - 52)
        ulp = Fraction(2) ** (binade - 52)
    target = low + ulp / 2 + ulp * Fraction(rng.randint(-3, 3), 1 << rng.randint(9, 16))
    digits = rng.randint(17, 45)
    exponent = len(str(target.numerator // target.denominator)) - 1 if target >= 1 else 0
    while Fraction(10) ** exponent > target:
        exponent -= 1
    scale = exponent - digits + 1
    text = str(round(target / Fraction(10) ** scale))
    # Leading and trailing zeros and the place of the point change how the
    # work is split between the digit loop and the scaling, not the value;
    # trailing zeros bring in the rounded table entries beyond 10^27.
    if rng.random() < 0.5:
        zeros = rng.randint(0, max(0, 58 - len(text)))
        text += "0" * zeros
        scale -= zeros
    text = "0" * rng.randint(0, max(0, min(15, 59 - len(text) - len(str(scale))))) + text
    point = rng.randint(0, len(text))
    return "%s.%se%d" % (text[:point], text[point:], scale + len(text) - point)


def number_text(rng):
    kind = rng.random()
    if kind < 0.06:
        text = _double_midpoint(rng)
    elif kind < 0.25:
        text = _mantissa(rng)
    elif kind < 0.45:
        text = _mantissa(rng) + _exponent(rng)
    elif kind < 0.6:
        text = _halfway(rng)
    elif kind < 0.7:
        # long digit strings around 19 and 64 digits, the point anywhere
        n = rng.choice([18, 19, 20, 21, 40, 62, 63, 64, 65, 70, 90])
        text = _digits(rng, n, rng.random() < 0.7)
        if rng.random() < 0.5:
            cut = rng.randint(0, n)
            text = text[:cut] + "." + text[cut:]
        if rng.random() < 0.3:
            text += _exponent(rng)
    elif kind < 0.8:
        text = _near_limit(rng)
    else:
        text = rng.choice([
            ".", "e5", ".e5", "5.", ".5", "0", "00", "0.0", "0e6000", "0e99999999999",
            "0.000e-7000", "1E-2", "5.e3", "2.5e+1", ".0", "+.", "-.", "1e5120", "1e9999",
            "1e-5000", "1e-9999", "1e4932", "1e-4951", "1e-4940",
        ])
    if rng.random() < 0.12:
        text = "+" + text
    return text


def negative_text(rng):
    return "-" + rng.choice([
        "1", "0.5", str(rng.randint(1, 10 ** 6)), _mantissa(rng) or "1", "1e-400", "1e-320",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1e5120", "1e99999999999",
        "1e-99999999999", "0", "0.0", ".", "e5", "1e300", _mantissa(rng) + _exponent(rng),
    ])


def invalid_text(rng):
    return rng.choice([
        "1,5", "12,5", "1.5.2", "5abc", "12abc", "abc", "+", "-", "1e", "1e+", "1e-", "e", "E",
        "+-5", "-+5", "$10", "INF", "NAN", "nan", "Inf", "0x10", "1d5", "1e5x", "1.2.", "..",
        "1e5.5", "1ee5", "e+", "--1", "++1", "-5abc", "1_000", "'7'", "1e+-2", "5%",
        "1e400x", "-1x", "9" * 63 + "x",
    ])


def token_bytes(rng):
    kind = rng.random()
    if kind < 0.7:
        return number_text(rng).encode("ascii")
    if kind < 0.92:
        return invalid_text(rng).encode("ascii")
    # bytes from 0x80 to 0xFF inside an otherwise valid number
    base = bytearray(number_text(rng).encode("ascii"))
    base.insert(rng.randint(0, len(base)), rng.randint(0x80, 0xFF))
    return bytes(base)


BLANKS = b" \t\r\x00\x01\x0b\x0c\x1f "


def _blanks(rng, most):
    return bytes(rng.choice(BLANKS) for _ in range(rng.randint(0, most)))


def line_bytes(rng, token):
    head = _blanks(rng, 3) if rng.random() < 0.3 else b""
    if rng.random() < 0.04:
        head += b" " * rng.randint(120, 300)  # a line longer than the buffer
    tail = b""
    r = rng.random()
    if r < 0.15:
        tail = b" " + token_bytes(rng)
    elif r < 0.22:
        tail = _blanks(rng, 4) + negative_text(rng).encode("ascii")
    elif r < 0.27:
        tail = b"\r" + token_bytes(rng)  # a CR does not end the line
    elif r < 0.3:
        tail = b" " + b"x" * rng.randint(100, 300)
    elif r < 0.4:
        tail = _blanks(rng, 3)
    ending = b"\r\n" if rng.random() < 0.2 else b"\n"
    empty_lines = b"\n" * rng.randint(1, 2) if rng.random() < 0.1 else b""
    return empty_lines + head + token + tail + ending


def random_input(rng):
    parts = []
    style = rng.random()
    if style < 0.1:
        # a few values around one magnitude, so that sums and means round
        base = _halfway(rng) if rng.random() < 0.5 else number_text(rng)
        for _ in range(rng.randint(2, 6)):
            parts.append(line_bytes(rng, (base[:-1] + rng.choice("0123456789")).encode("ascii")))
    elif style < 0.2:
        # values close to halfway between two Doubles, alone on their lines
        for _ in range(rng.choice([1, 1, 2, 3])):
            parts.append(_double_midpoint(rng).encode("ascii") + b"\n")
    else:
        for _ in range(rng.randint(0, 10)):
            parts.append(line_bytes(rng, token_bytes(rng)))
    if rng.random() < 0.8:
        parts.append(line_bytes(rng, negative_text(rng).encode("ascii")))
        for _ in range(rng.randint(0, 2)):
            parts.append(line_bytes(rng, token_bytes(rng)))
    data = b"".join(parts)
    if data and rng.random() < 0.15:
        data = data.rstrip(b"\n")  # no final line end
    if rng.random() < 0.07:
        cut = rng.randint(0, len(data))
        data = data[:cut] + b"\x1a" + data[cut:]
    if rng.random() < 0.03:
        data = b""
    return data


def anchor_inputs():
    inputs = [_lines_input(lines) for lines, _, _ in RESULT_ANCHORS]
    inputs += [_lines_input(lines) for lines in FAILURE_ANCHORS]
    inputs += [
        b"12\x1a\n-1\n",
        b"5\r6\n-1\n",
        b"1" * 70 + b"\n-1\n",
        b"1" * 63 + b"x\n-1\n",
        b"1" * 64 + b"x\n-1\n",
        b" " * 200 + b"7" + b" " * 200 + b"\n-1\n",
        b"\n\n \t\n3\n\n-1",
        b"-1\n1e400\n",
        b"1\xe9\n2\n-1\n",
        b"12",
    ]
    return inputs


# ---------------------------------------------------------------------------
# Running and comparing


def expected_stderr(failure, module):
    if failure is None:
        return b""
    return meantest.masked_report(failure.encode(), module.encode(), FAILURE_MESSAGES[failure])


def run_program(program, data, retried=None):
    """Runs the program on the input: (stdout, status, the report masked).
    With a runner, a run that gives status 1 and no output at all (not even
    the prompt, nor a report saying why) is run once more and noted in
    retried: wine, under load, now and then starts a process whose standard
    handles cannot be written.  The program itself gives the same result
    each time, so a fault of its own shows again.  The NoEnd of a run that
    had to be ended."""
    for attempt in range(2):
        try:
            r = program.run(data)
        except meantest.NoEnd as no_end:
            return no_end
        silent = r.status == 1 and r.out == b"" and r.err == b""
        if retried is None or not silent or attempt == 1:
            break
        retried.append(data)
    return r.out, r.status, meantest.mask_report(r.err)


def main(argv):
    args = list(argv[1:])
    runner = ""
    module = None
    timeout = RUN_TIMEOUT
    while len(args) >= 2 and args[0] in ("--runner", "--module", "--timeout"):
        if args[0] == "--runner":
            runner = args[1]
        elif args[0] == "--module":
            module = args[1]
        else:
            timeout = float(args[1])
        del args[:2]
    if not args or args[0].startswith("--"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program = meantest.Program(args[0], runner, timeout)
    count = int(args[1]) if len(args) > 1 else DEFAULT_COUNT
    seed = int(args[2]) if len(args) > 2 else DEFAULT_SEED
    if module is None:
        module = os.path.basename(program.path)
    started = time.monotonic()

    problems = check_model_anchors()
    if problems:
        tally = meantest.Tally()
        for p in problems:
            print(p)
            tally.add(False)
        return tally.close()

    rng = random.Random(seed)
    inputs = anchor_inputs() + [random_input(rng) for _ in range(count)]
    with ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
        retried = [] if program.runner else None
        results = list(pool.map(lambda data: run_program(program, data, retried), inputs))

    tally = meantest.Tally()
    for data, got in zip(inputs, results):
        if isinstance(got, meantest.NoEnd):
            if not tally.add(False) and tally.failed <= MAX_REPORTED:
                print("TIMEOUT input %r: %s" % (data, got))
            continue
        model_out, model_status, failure = mean_model.run(data)
        want = (model_out, model_status, expected_stderr(failure, module))
        if not tally.add(got == want) and tally.failed <= MAX_REPORTED:
            print("MISMATCH input %r" % data)
            print("  expected: stdout %r, status %d, stderr %r" % want)
            print("  got:      stdout %r, status %d, stderr %r" % got)
    print("(%d inputs, seed %d, %.1f s)" % (len(inputs), seed, time.monotonic() - started))
    if retried:
        print("%d runs gave no output at all and were run once more: %r" % (len(retried), retried))
    return tally.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
