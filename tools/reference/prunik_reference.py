"""A model of the results of a computation run, in the program's own arithmetic.

It follows the section, the intersection with the geoid and the control data
step by step in mpmath: every formula is evaluated with a 64-bit significand
(as the program's extended type does) and rounded to a double once, where the
program stores it; the elementary functions are mpmath's at that precision.
The results screen is then laid out from those doubles with Python's own
correctly rounded formatting. Modelling the program's arithmetic step by step
is what makes the program's screens checkable digit for digit: the expected
screens in tests/dialogue/fixtures/ are its output, and the test
reference_screens makes them again.

It is not an independent, higher-precision solution: it repeats the
program's method, with the pencil root that SolveCubic gives taken as it
comes, so it shares the method's rounding and cannot tell whether a point is
accurate. That is checked against points known by construction, in the
accuracy cases of tests/geometry/.

    python3 prunik_reference.py F1x F1y F1z F2x F2y F2z a u1 u2 u3 fi ag bg
"""

import sys

from mpmath import mp, mpf

mp.prec = 64  # the extended type's significand

PI = mpf("3.1415926535897932385")  # pi rounded to 64 bits
SOLVER_TOLERANCE = mpf("1e-5")
CUBE_ROOT_CUTOFF = mpf("1e-30")
RANK_TEST_FACTOR = mpf("1e-10")


def D(x):
    """Rounds an extended value to the double that the program stores."""
    return mpf(float(x))


# The extended exponential, logarithm, arc tangent, sine and cosine are correctly rounded: the
# exact value rounded once to 64 bits. Each is evaluated at two high precisions, which must give
# the same 64-bit value; the rounding of a result so close to a midpoint that they disagree is
# not guessed.
CHECK_PRECISIONS = (256, 512)


def correctly_rounded(f, x):
    rounded = []
    for precision in CHECK_PRECISIONS:
        with mp.workprec(precision):
            y = f(x)
        rounded.append(+y)  # unary plus rounds to the working precision of 64 bits, to nearest
    if rounded[0] != rounded[1]:
        raise ArithmeticError("rounding of %s(%s) not decided at %d bits"
                              % (f.__name__, x, CHECK_PRECISIONS[-1]))
    return rounded[0]


def exp(x):
    return correctly_rounded(mp.exp, x)


def log(x):
    return correctly_rounded(mp.log, x)


def atan(x):
    return correctly_rounded(mp.atan, x)


def sin(x):
    return correctly_rounded(mp.sin, x)


def cos(x):
    return correctly_rounded(mp.cos, x)


# Vectors are lists [w, x, y, z] of doubles; matrices lists of 9 doubles.

def combine(A, B, s, t):
    return [D(s * A[c] + t * B[c]) for c in range(4)]


def dot3(A, B):
    return D((A[1] * B[1] + A[2] * B[2]) + A[3] * B[3])


def norm3(V):
    return D(mp.sqrt(dot3(V, V)))


def normalize3(V):
    length = D(mp.sqrt((V[1] * V[1] + V[2] * V[2]) + V[3] * V[3]))
    return [mpf(0), D(V[1] / length), D(V[2] / length), D(V[3] / length)]


def cross3(A, B):
    return [mpf(0), D(A[2] * B[3] - A[3] * B[2]), D(A[3] * B[1] - A[1] * B[3]),
            D(A[1] * B[2] - A[2] * B[1])]


def distance3(A, B):
    dx, dy, dz = D(A[1] - B[1]), D(A[2] - B[2]), D(A[3] - B[3])
    return D(mp.sqrt((dx * dx + dy * dy) + dz * dz))


def adjugate3(M):
    R = [mpf(0)] * 9
    for i in range(3):
        for j in range(3):
            R[3 * j + i] = D(M[3 * ((i + 1) % 3) + (j + 1) % 3] * M[3 * ((i + 2) % 3) + (j + 2) % 3]
                             - M[3 * ((i + 2) % 3) + (j + 1) % 3] * M[3 * ((i + 1) % 3) + (j + 2) % 3])
    return R


def arg_max_abs3(a0, a1, a2):
    k, m = 0, abs(a0)
    if abs(a1) > m:
        k, m = 1, abs(a1)
    if abs(a2) > m:
        k = 2
    return k


def arg_max_abs_mat3(M):
    columns = [arg_max_abs3(M[3 * i], M[3 * i + 1], M[3 * i + 2]) for i in range(3)]
    row = arg_max_abs3(*(M[3 * i + columns[i]] for i in range(3)))
    return row, columns[row]


def sign(x):
    return -1 if x < 0 else (1 if x > 0 else 0)


def cube_root(x):
    if abs(x) < CUBE_ROOT_CUTOFF:
        return mpf(0)
    return D(sign(x) * exp(log(abs(x)) / 3))


def arc_cos(x):
    if x > 0:
        return D(atan(mp.sqrt(1 - x * x) / x))
    if x < 0:
        return D(atan(mp.sqrt(1 - x * x) / x) + PI)
    return D(PI / 2)


def sinh(x):
    return D((exp(x) - exp(-x)) / 2)


def cosh(x):
    return D((exp(x) + exp(-x)) / 2)


def arsinh(x):
    return D(log(x + mp.sqrt(x * x + 1)))


def arcosh(x):
    return D(log(x + mp.sqrt(x * x - 1)))


def solve_cubic(c2, c1, c0):
    h = D(c2 / 3)
    p = D((c1 - c2 * h) / 3)
    q = D((h * h - c1 / 2) * h + c0 / 2)
    if abs(p) <= SOLVER_TOLERANCE:
        t = cube_root(D(-2 * q))
    elif abs(q) <= SOLVER_TOLERANCE:
        t = mpf(0)
    else:
        s = D(mp.sqrt(abs(p)))
        R = D(sign(q) * s)
        rho = D(abs(q) / (abs(p) * s))
        if p < -SOLVER_TOLERANCE and abs(q) <= (-p) * s:
            t = D(-2 * R * cos(arc_cos(rho) / 3))
        elif p < -SOLVER_TOLERANCE:
            t = D(-2 * R * cosh(D(arcosh(rho) / 3)))
        else:
            t = D(-2 * R * sinh(D(arsinh(rho) / 3)))
    return D(t - c2 / 3)


def compute_section(F1, F2, a, u, fi):
    S = combine(F1, F2, mpf(0.5), mpf(0.5))
    Dv = combine(F1, S, mpf(1), mpf(-1))
    c = norm3(Dv)
    e1 = combine(F1, S, D(1 / c), D(-1 / c))
    b2 = D(a * a - c * c)
    u = normalize3(u)
    cos_alpha = dot3(u, e1)
    sin_alpha = D(mp.sqrt(1 - cos_alpha * cos_alpha))
    e2 = normalize3(combine(u, e1, mpf(1), -cos_alpha))
    e3 = cross3(e1, e2)
    phi = D((PI * fi) / 180)
    cos_phi, sin_phi = D(cos(phi)), D(sin(phi))
    cos_t1 = D(cos_phi * cos_alpha - sin_phi * sin_alpha)
    sin_t1 = D(sin_phi * cos_alpha + cos_phi * sin_alpha)
    g1 = combine(e1, e2, cos_t1, sin_t1)
    cos_t2 = D(cos_phi * cos_alpha + sin_phi * sin_alpha)
    sin_t2 = D((-sin_phi) * cos_alpha + cos_phi * sin_alpha)
    g2 = combine(e1, e2, cos_t2, sin_t2)
    r1 = D(b2 / (a + c * cos_t1))
    r2 = D(b2 / (a + c * cos_t2))
    P1 = combine(F1, g1, mpf(1), r1)
    P2 = combine(F1, g2, mpf(1), r2)
    M = combine(P1, P2, mpf(0.5), mpf(0.5))
    V1 = combine(P1, M, mpf(1), mpf(-1))
    W = combine(S, M, mpf(-1), mpf(1))
    m1, m2 = dot3(e1, W), dot3(e2, W)
    a2 = D(a * a)
    t = D(mp.sqrt((1 - m1 * m1 / a2) * b2 - m2 * m2))
    V2 = combine(e1, e3, mpf(0), t)
    return M, V1, V2, u


def intersect_with_geoid(M, V1, V2, ag, bg):
    """Returns (linesFound, [(valid, [P1, P2]) for lines 1 and 2])."""
    q = [mpf(-1), D(1 / (ag * ag)), D(1 / (ag * ag)), D(1 / (bg * bg))]
    X = [M, V1, V2]
    G = [D(((X[i][0] * X[j][0]) * q[0] + (X[i][1] * X[j][1]) * q[1])
           + (X[i][2] * X[j][2]) * q[2] + (X[i][3] * X[j][3]) * q[3])
         for i in range(3) for j in range(3)]
    A = adjugate3(G)
    c2 = D((-G[0] + G[4]) + G[8])
    c1 = D((A[0] - A[4]) - A[8])
    c0 = D(((-G[0]) * A[0] - G[1] * A[1]) - G[2] * A[2])
    lam = solve_cubic(c2, c1, c0)
    H = list(G)
    H[0], H[4], H[8] = D(G[0] - lam), D(G[4] + lam), D(G[8] + lam)
    B = adjugate3(H)
    rB, cB = arg_max_abs_mat3(B)
    hmax = max(abs(h) for h in H)
    if abs(B[3 * rB + cB]) <= RANK_TEST_FACTOR * hmax:
        return False, []
    p = [D((sign(B[cB]) * B[j] + sign(B[3 + cB]) * B[3 + j]) + sign(B[6 + cB]) * B[6 + j])
         for j in range(3)]
    if (B[0] + B[4]) + B[8] >= 0:
        return False, []
    k = arg_max_abs3(*p)
    k1, k2 = (k + 1) % 3, (k + 2) % 3
    h11, h12, h22 = H[3 * k1 + k1], H[3 * k1 + k2], H[3 * k2 + k2]
    mu = D((h11 + h22) / 4 + h12 / 2)
    rho = D(mp.sqrt(h12 * h12 - h11 * h22))
    m = arg_max_abs3(h11, h22, mu)
    if m == 0:
        z1, z2 = (D(-h12 + rho), h11), (D(-h12 - rho), h11)
    elif m == 1:
        z1, z2 = (h22, D(-h12 - rho)), (h22, D(-h12 + rho))
    else:
        z1 = (D((h22 - h12) + rho), D((h11 - h12) - rho))
        z2 = (D((h22 - h12) - rho), D((h11 - h12) + rho))
    lines = []
    for z in (z1, z2):
        Z = [mpf(0)] * 3
        Z[k1], Z[k2] = z
        l0 = D(p[1] * Z[2] - p[2] * Z[1])
        l1 = D(p[2] * Z[0] - p[0] * Z[2])
        l2 = D(p[0] * Z[1] - p[1] * Z[0])
        nu = D(l1 * l1 + l2 * l2)
        l0sq = D(l0 * l0)
        delta = D(nu - l0sq)
        if delta < 0:
            lines.append((False, []))
            continue
        tau = D(mp.sqrt(delta))
        crossings = [(D(((-l0) * l1 + l2 * tau) / nu), D(((-l0) * l2 - l1 * tau) / nu)),
                     (D(((-l0) * l1 - l2 * tau) / nu), D(((-l0) * l2 + l1 * tau) / nu))]
        points = []
        for cos_t, sin_t in crossings:
            offset = combine(V1, V2, cos_t, sin_t)
            points.append(combine(M, offset, mpf(1), mpf(1)))
        lines.append((True, points))
    return True, lines


def control_values(P, F1, F2, u, ag, bg):
    PF1 = distance3(F1, P)
    PF2 = distance3(P, F2)
    total = D(PF1 + PF2)
    diff = combine(P, F1, mpf(1), mpf(-1))
    cosine = D(dot3(diff, u) / (norm3(diff) * norm3(u)))
    cosine = min(max(cosine, mpf(-1)), mpf(1))
    angle = D((180 * arc_cos(cosine)) / PI)
    x, y, z = P[1], P[2], P[3]
    residual = D(((x * x) / (ag * ag) + (y * y) / (ag * ag)) + (z * z) / (bg * bg) - 1)
    return PF1, PF2, total, angle, residual


def format_real(v):
    v = float(v)
    text = "%.14e" % abs(v)
    mantissa, exponent = text.split("e")
    exponent = int(exponent)
    sign_position = "-" if (v < 0 or (v == 0 and str(v).startswith("-"))) else " "
    return "%s%sE%s%04d" % (sign_position, mantissa, "-" if exponent < 0 else "+", abs(exponent))


def results_text(values):
    """The stage's output, as the program writes it (line ends included)."""
    F1 = [mpf(1)] + [mpf(v) for v in values[0:3]]
    F2 = [mpf(1)] + [mpf(v) for v in values[3:6]]
    a = mpf(values[6])
    u = [mpf(0)] + [mpf(v) for v in values[7:10]]
    fi, ag, bg = (mpf(v) for v in values[10:13])
    M, V1, V2, u = compute_section(F1, F2, a, u, fi)
    found, lines = intersect_with_geoid(M, V1, V2, ag, bg)
    blank = " " * 80
    out = ""
    if found:
        out += blank + "V Y S L E D K Y \n" + blank
        for i, (valid, points) in enumerate(lines, start=1):
            for j, P in enumerate(points if valid else [], start=1):
                out += "      P(%d,%d)=[%s,%s,%s]\n" % (i, j, format_real(P[1]),
                                                       format_real(P[2]), format_real(P[3]))
    out += blank + "                K o n t r o l n i    u d a j e: \n" + blank
    for i, (valid, points) in enumerate(lines, start=1):
        for j, P in enumerate(points if valid else [], start=1):
            PF1, PF2, total, angle, residual = control_values(P, F1, F2, u, ag, bg)
            out += ("P%d%d)Pruvodice:PF1=%s,PF2=%sSuma=%s    Odchylka vektoru P-F1 a u:%s stupnu.\n"
                    % (i, j, format_real(PF1), format_real(PF2), format_real(total),
                       format_real(angle)))
            out += ("   Dosazenim do l.str.rovnice x2/a2+y2/a2+z2/b2-1=0 dostaneme %s\n"
                    % format_real(residual))
    return out


if __name__ == "__main__":
    sys.stdout.write(results_text([float(v) for v in sys.argv[1:14]]))
