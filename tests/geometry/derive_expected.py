#!/usr/bin/env python3
"""Independent derivation of the expected values in the geometry tests, at 40 digits (mpmath).

The points are found from the three surfaces themselves (root finding), not by the program's
method, so they check the method as well as its arithmetic.
"""
from mpmath import mp, mpf, sqrt, cos, sin, pi, findroot, matrix, norm, acos, degrees, atan2

mp.dps = 40


def geoid(P, ag, bg):
    return P[0] ** 2 / ag ** 2 + P[1] ** 2 / ag ** 2 + P[2] ** 2 / bg ** 2 - 1


def end_to_end():
    F1 = matrix([2, 0, 7])
    F2 = matrix([4, 0, 7])
    a, ag, bg = mpf(8), mpf(6), mpf(5)
    u = matrix([1, 0, -1]) / sqrt(2)
    fi = mpf(60) * pi / 180
    print("end to end: F1=(2,0,7) F2=(4,0,7) a=8 u=(1,0,-1) fi=60 ag=6 bg=5")
    for guess in ([1.901281, -5.458344, 1.341541], [1.901281, 5.458344, 1.341541]):
        def eqs(x, y, z):
            P = matrix([x, y, z])
            d1 = norm(P - F1)
            return [d1 + norm(P - F2) - 2 * a,
                    ((P - F1).T * u)[0] - d1 * cos(fi),
                    geoid(P, ag, bg)]
        P = findroot(eqs, guess)
        print("  P =", [mp.nstr(c, 20) for c in P], " PF1 =", mp.nstr(norm(P - F1), 20),
              " PF2 =", mp.nstr(norm(P - F2), 20))


def ellipse_points(M, V1, V2, ag, bg, samples=20000):
    """All θ in [0, 2π) where M + cos θ V1 + sin θ V2 meets the geoid: bracketed sign changes."""
    f = lambda th: geoid(M + cos(th) * V1 + sin(th) * V2, ag, bg)
    roots = []
    prev_t, prev_f = mpf(0), f(0)
    for i in range(1, samples + 1):
        t = 2 * pi * i / samples
        ft = f(t)
        if prev_f * ft < 0:
            roots.append(findroot(f, (prev_t, t), solver="anderson"))
        prev_t, prev_f = t, ft
    return [(th, M + cos(th) * V1 + sin(th) * V2) for th in roots]


def four_point():
    M = matrix([0.1, 0.1, 0.1])
    V1 = matrix([2, 0.5, 0.2])
    V2 = matrix([-0.24, 0.8, 0.4])
    print("four points: M=(0.1,0.1,0.1) V1=(2,0.5,0.2) V2=(-0.24,0.8,0.4) ag=1.5 bg=1.2")
    for th, P in ellipse_points(M, V1, V2, mpf(1.5), mpf(1.2), 4000):
        print("  cos,sin =", mp.nstr(cos(th), 20), mp.nstr(sin(th), 20),
              " P =", [mp.nstr(c, 20) for c in P])


def two_point():
    # Unit sphere, M = (1.5, 0, 0), V1 = (1, 0, 0), V2 = (0, 0.5, 0):
    # (1.5 + c)² + 0.25·(1 − c²) = 1  <=>  c² + 4c + 2 = 0  =>  c = −2 + √2.
    c = -2 + sqrt(2)
    s = sqrt(1 - c * c)
    print("two points: cos =", mp.nstr(c, 20), " sin = ±", mp.nstr(s, 20),
          " P = (", mp.nstr(1.5 + c, 20), ", ±", mp.nstr(s / 2, 20), ", 0)")


def section_perpendicular_axis():
    # u ⟂ foci line: r1 = b²/(a − c·sin φ), r2 = b²/(a + c·sin φ).
    for c, a, fi in ((2, 3, 40), (1, 2, 30), (0.5, 7, 75)):
        b2 = mpf(a) ** 2 - mpf(c) ** 2
        phi = mpf(fi) * pi / 180
        print("perpendicular axis c=%s a=%s fi=%s:" % (c, a, fi),
              " r1 =", mp.nstr(b2 / (a - c * sin(phi)), 20),
              " r2 =", mp.nstr(b2 / (a + c * sin(phi)), 20))


end_to_end()
two_point()
four_point()
section_perpendicular_axis()
