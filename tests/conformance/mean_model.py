"""Reference model of the mean program, written in exact rational arithmetic.

The model takes the bytes of standard input and returns what the program
must produce: the bytes of standard output, the exit status and the class
name of the failure report (None after a normal run).

Every real-number operation of the program is carried out exactly with
fractions.Fraction and then rounded the way the program's arithmetic mode
rounds it:

* Extended: 64-bit significand, round to nearest with ties to even, normal
  numbers down to 2**-16382, subnormals on the fixed grid of 2**-16445, a
  result beyond the largest finite Extended (about 1.19e4932) is EOverflow.
* Double: 53-bit significand, ties to even, subnormals on the grid of
  2**-1074; a finite value that rounds beyond the largest finite Double is
  EOverflow at the store, an infinity stores silently.

Reals carry a sign of their own so that negative zeros survive:
a real is a pair (negative, magnitude) where the magnitude is a Fraction
or INF.
"""

from fractions import Fraction

INF = float("inf")

EXT_PRECISION = 64
EXT_MIN_EXPONENT = -16382
EXT_MAX = Fraction((1 << 64) - 1) * (Fraction(2) ** (16383 - 63))

DBL_PRECISION = 53
DBL_MIN_EXPONENT = -1022
DBL_MAX = Fraction((1 << 53) - 1) * (Fraction(2) ** (1023 - 52))

TOKEN_LIMIT = 64
END_OF_INPUT_BYTE = 0x1A
LINE_FEED = 0x0A

PROMPT_LINE = b"ZADEJTE CISLA A UKONCETE ZAPORNYM\r\n"


class ModelOverflow(Exception):
    """The program raises EOverflow here."""

    class_name = "EOverflow"


class ModelIntOverflow(Exception):
    """The program raises EIntOverflow here."""

    class_name = "EIntOverflow"


# ---------------------------------------------------------------------------
# Binary rounding


def _power_of_two(exponent):
    if exponent >= 0:
        return Fraction(1 << exponent)
    return Fraction(1, 1 << -exponent)


def _floor_log2(q):
    """floor(log2(q)) for a positive Fraction q."""
    n, d = q.numerator, q.denominator
    e = n.bit_length() - d.bit_length()
    if e >= 0:
        if n < (d << e):
            e -= 1
    elif (n << -e) < d:
        e -= 1
    return e


def round_binary(q, precision, min_exponent):
    """Round a non-negative Fraction to `precision` significant bits.

    Ties go to the even neighbour; below 2**min_exponent the grid stays that
    of the smallest normal binade (subnormal numbers).  The exponent range is
    unbounded above: the callers check the result against their maximum.
    """
    if q == 0:
        return Fraction(0)
    exponent = max(_floor_log2(q), min_exponent)
    ulp_exponent = exponent - (precision - 1)
    n, d = q.numerator, q.denominator
    if ulp_exponent >= 0:
        d <<= ulp_exponent
    else:
        n <<= -ulp_exponent
    units, rest = divmod(n, d)
    if 2 * rest > d or (2 * rest == d and units & 1):
        units += 1
    return units * _power_of_two(ulp_exponent)


def round_extended(q):
    """Round an exact non-negative result to Extended; EOverflow beyond range."""
    r = round_binary(q, EXT_PRECISION, EXT_MIN_EXPONENT)
    if r > EXT_MAX:
        raise ModelOverflow()
    return r


def store_double(magnitude):
    """Store an Extended magnitude (Fraction or INF) into a Double."""
    if magnitude == INF:
        return INF
    r = round_binary(magnitude, DBL_PRECISION, DBL_MIN_EXPONENT)
    if r > DBL_MAX:
        raise ModelOverflow()
    return r


def nearest_extended(q):
    """The Extended value nearest to q, without an overflow check."""
    return round_binary(q, EXT_PRECISION, EXT_MIN_EXPONENT)


# ---------------------------------------------------------------------------
# Powers of ten and the scaling by them

SMALL_POWERS = [nearest_extended(Fraction(10) ** i) for i in range(32)]
MEDIUM_POWERS = [None] + [nearest_extended(Fraction(10) ** (32 * k)) for k in range(1, 16)]
LARGE_POWERS = [None] + [nearest_extended(Fraction(10) ** (512 * j)) for j in range(1, 10)]

SCALE_LIMIT = 5120


def scale_by_power_of_ten(v, n):
    """Scale the Extended magnitude v (a Fraction) by 10**n through the tables.

    Returns a Fraction or INF; a product beyond the Extended range raises
    ModelOverflow.  A zero scaled by 10**5120 or more stays zero.
    """
    if n == 0:
        return v
    if n >= SCALE_LIMIT:
        return Fraction(0) if v == 0 else INF
    if n <= -SCALE_LIMIT:
        return Fraction(0)
    m = abs(n)
    factors = [SMALL_POWERS[m % 32]]
    if (m // 32) % 16:
        factors.append(MEDIUM_POWERS[(m // 32) % 16])
    if m // 512:
        factors.append(LARGE_POWERS[m // 512])
    for f in factors:
        v = round_extended(v * f if n > 0 else v / f)
    return v


# ---------------------------------------------------------------------------
# Number text


def _digits_run(text, i):
    j = i
    while j < len(text) and 0x30 <= text[j] <= 0x39:
        j += 1
    return j


def text_to_real(token):
    """Convert a token (bytes) to (valid, negative, magnitude).

    The magnitude is a Fraction or INF; it matters only for a valid token.
    May raise ModelOverflow from the scaling.
    """
    if any(b >= 0x80 for b in token):
        return False, False, Fraction(0)
    i = 0
    negative = False
    if i < len(token) and token[i] in b"+-":
        negative = token[i] == 0x2D
        i += 1
    if i == len(token):
        return False, negative, Fraction(0)
    int_end = _digits_run(token, i)
    int_digits = token[i:int_end]
    i = int_end
    frac_digits = b""
    if i < len(token) and token[i] == 0x2E:
        frac_end = _digits_run(token, i + 1)
        frac_digits = token[i + 1:frac_end]
        i = frac_end
    exponent = 0
    if i < len(token) and token[i] in b"Ee":
        i += 1
        exp_negative = False
        if i < len(token) and token[i] in b"+-":
            exp_negative = token[i] == 0x2D
            i += 1
        exp_end = _digits_run(token, i)
        if exp_end == i:
            return False, negative, Fraction(0)
        exponent = int(token[i:exp_end])
        if exp_negative:
            exponent = -exponent
        i = exp_end
    if i != len(token):
        return False, negative, Fraction(0)

    m = Fraction(0)
    for digit in int_digits + frac_digits:
        m = round_extended(m * 10)
        m = round_extended(m + (digit - 0x30))
    # The decimal exponent saturates; any exponent past +-5120 has the same
    # effect, so the exact difference serves.
    return True, negative, scale_by_power_of_ten(m, exponent - len(frac_digits))


# ---------------------------------------------------------------------------
# Writing reals


def scale_decimal(a):
    """(M, e) with a ~ M * 10**e and M from 1 to under 16 (or zero)."""
    e = 0
    while a != 0:
        k = (_floor_log2(a) * 19728) // 65536
        if k == 0:
            break
        e += k
        a = scale_by_power_of_ten(a, -k)
    return a, e


def produce_digits(n, m):
    """(carry, digits) of the scaled value m, rounded to n digits."""
    y = round(round_extended(m * 10 ** 17))
    carry = 0
    if y >= 10 ** 18:
        y -= 10 ** 18
        carry = 1
    digits = [int(ch) for ch in "%018d" % y]
    if n >= 18:
        return carry, digits + [0] * (n - 18)
    kept = digits[:n]
    if digits[n] >= 5:
        pos = n - 1
        while pos >= 0:
            if kept[pos] == 9:
                kept[pos] = 0
                pos -= 1
            else:
                kept[pos] += 1
                break
        if pos < 0:
            carry += 1
    return carry, kept


def _pad(body, w):
    return " " * max(w - len(body), 0) + body


def _exponent_form(negative, m, e, w):
    n = min(max(w - 8, 2), 18)
    carry, digits = produce_digits(n, m)
    if carry:
        e += 1
        shown = [carry] + digits[: n - 1]
    else:
        shown = digits
    body = (
        ("-" if negative else " ")
        + str(shown[0])
        + "."
        + "".join(map(str, shown[1:]))
        + "E"
        + ("+" if e >= 0 else "-")
        + "%04d" % abs(e)
    )
    return _pad(body, w)


def format_fixed(negative, magnitude, width, decimals):
    """Text of an Extended real (negative, magnitude) as the program writes it.

    magnitude is a Fraction, INF or None for a NaN.
    """
    w = min(width, 255)
    if magnitude is None:
        return _pad("Nan", w)
    if magnitude == INF:
        return _pad("-Inf" if negative else "+Inf", w)
    a = magnitude
    if decimals < 0:
        m, e = scale_decimal(a)
        return _exponent_form(negative, m, e, w)
    d = min(decimals, 216)
    if a < 10:
        m, e = a, 0
    else:
        m, e = scale_decimal(a)
        if e > 35:
            return _exponent_form(negative, m, e, w)
    integer_digits = e + 1
    carry, digits = produce_digits(integer_digits + d, m)
    if carry:
        digits = [carry] + digits
        integer_digits += 1
    body = ("-" if negative else "") + "".join(map(str, digits[:integer_digits]))
    if d > 0:
        body += "." + "".join(map(str, digits[integer_digits:integer_digits + d]))
    return _pad(body, w)


# ---------------------------------------------------------------------------
# The run


def _is_blank(b):
    return b <= 0x20


def run(data):
    """Model one run: input bytes -> (stdout bytes, exit status, failure class)."""
    end = data.find(bytes([END_OF_INPUT_BYTE]))
    if end >= 0:
        data = data[:end]
    size = len(data)
    pos = 0
    count = 0
    total = Fraction(0)  # Sum: a non-negative Fraction or INF
    try:
        while True:
            while pos < size and _is_blank(data[pos]):
                pos += 1
            if pos == size:
                break  # the input has ended before a token: the entry ends
            start = pos
            while pos < size and not _is_blank(data[pos]) and pos - start < TOKEN_LIMIT:
                pos += 1
            valid, negative, magnitude = text_to_real(data[start:pos])
            value = store_double(magnitude)
            line_end = data.find(bytes([LINE_FEED]), pos)
            pos = size if line_end < 0 else line_end + 1
            if not valid:
                continue
            if negative and value != 0:
                break
            if value != 0:
                total = INF if INF in (total, value) else store_double(round_extended(total + value))
            if count == 2147483647:
                raise ModelIntOverflow()
            count += 1
        mean = Fraction(0)
        if count > 0:
            mean = INF if total == INF else store_double(round_extended(total / count))
    except (ModelOverflow, ModelIntOverflow) as failure:
        return PROMPT_LINE, 1, failure.class_name
    line = (
        b"ari. prumer je "
        + format_fixed(False, mean, 8, 2).encode("ascii")
        + b" z "
        + str(count).encode("ascii")
        + b" hodnot\r\n"
    )
    return PROMPT_LINE + line, 0, None
