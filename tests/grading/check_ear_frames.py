"""An independent check of the ear model's frame values.

Reads a window the test wrote (reference and test samples) and the frame values the model stored
for it, computes every frame again from BS.1387's formulas with Python's own math library and a
plain recursive FFT, and exits with 1 when any value differs by more than a relative 1e-9.

Usage: check_ear_frames.py SAMPLES VALUES
  SAMPLES: int32 channels, int32 samples, then float32 planes: every reference channel, then every
           test channel.
  VALUES:  one line per frame: the 11 values of every channel, then the 3 binaural values.
"""
import cmath
import math
import struct
import sys

BANDS = 109
BIN_HZ = 48000 / 2048


def fft(x):
    n = len(x)
    if n == 1:
        return list(x)
    even, odd = fft(x[0::2]), fft(x[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k] = even[k] + t
        out[k + n // 2] = even[k] - t
    return out


def band_edges():
    bark = lambda f: 7 * math.asinh(f / 650)
    hz = lambda z: 650 * math.sinh(z / 7)
    low, top = bark(80), bark(18000)
    lower, centre, upper = [], [], []
    for k in range(BANDS):
        zl = low + 0.25 * k
        zu = min(zl + 0.25, top)
        lower.append(round(hz(zl), 3))
        upper.append(18000.0 if k == BANDS - 1 else round(hz(zu), 3))
        centre.append(round(hz((zl + zu) / 2), 3))
    lower[0] = 80.0
    centre[-1] = 17690.045  # the standard's table; the Bark midpoint rounds to .044
    return lower, centre, upper


class Constants:
    def __init__(self):
        hann = [0.5 * (1 - math.cos(2 * math.pi * n / 2047)) for n in range(2048)]
        peak = 0.0
        for j in range(0, 10240, 1024):
            x = fft([hann[n] * math.sin(2 * math.pi * 1019.5 * (n + j) / 48000) for n in range(2048)])
            peak = max(peak, max(abs(x[k]) for k in range(1025)))
        self.window = [v * 10 ** 4.6 / peak for v in hann]
        self.weight = [0.0]
        for k in range(1, 1025):
            fk = k * BIN_HZ / 1000
            db = -2.184 * fk ** -0.8 + 6.5 * math.exp(-0.6 * (fk - 3.3) ** 2) - 0.001 * fk ** 3.6
            self.weight.append(10 ** (db / 10))
        lower, centre, upper = band_edges()
        self.first, self.last, self.lw, self.uw = [], [], [], []
        for b in range(BANDS):
            m = next((k for k in range(1025) if (k + 0.5) * BIN_HZ > lower[b]), 0)
            g = max((k for k in range(1025) if (k - 0.5) * BIN_HZ < upper[b]), default=0)
            self.first.append(m)
            self.last.append(g)
            self.lw.append((min((m + 0.5) * BIN_HZ, upper[b]) - max((m - 0.5) * BIN_HZ, lower[b])) / BIN_HZ)
            self.uw.append(0.0 if m == g else (min((g + 0.5) * BIN_HZ, upper[b]) - max((g - 0.5) * BIN_HZ, lower[b])) / BIN_HZ)
        self.ein = [10 ** (0.4 * 0.364 * (c / 1000) ** -0.8) for c in centre]
        self.thres = [10 ** (0.364 * (c / 1000) ** -0.8) for c in centre]
        self.s = [10 ** ((-2 - 2.05 * math.atan(c / 4000) - 0.75 * math.atan((c / 1600) ** 2)) / 10) for c in centre]
        self.lc = [1.07664 * (self.thres[i] / (self.s[i] * 1e4)) ** 0.23 for i in range(BANDS)]
        self.upper_base = [10 ** ((-24 - 230 / c) / 10 * 0.25) for c in centre]
        self.al = 10 ** (-27 / 10 * 0.25)
        self.mask = [10 ** (-(3.0 if k * 0.25 <= 12 else 0.25 * k * 0.25) / 10) for k in range(BANDS)]
        self.a = [math.exp(-1 / (46.875 * (0.008 + (100 / c) * 0.022))) for c in centre]
        self.b = [math.exp(-1 / (46.875 * (0.008 + (100 / c) * 0.042))) for c in centre]
        self.norm = [1.0] * BANDS
        self.norm = self.spread([1.0] * BANDS)

    def spread(self, e):
        """Level-dependent spreading with the power-0.4 sum, every band's weights summed to 1."""
        total = [0.0] * BANDS
        for j in range(BANDS):
            au = self.upper_base[j] * e[j] ** 0.05
            weights = [self.al ** (j - k) if k < j else au ** (k - j) for k in range(BANDS)]
            share = e[j] / sum(weights)
            for k in range(BANDS):
                total[k] += (share * weights[k]) ** 0.4
        return [total[k] ** 2.5 / self.norm[k] for k in range(BANDS)]

    def band(self, p, b):
        m, g = self.first[b], self.last[b]
        return p[m] * self.lw[b] + sum(p[m + 1:g]) + p[g] * self.uw[b]


class Channel:
    def __init__(self):
        zero = lambda: [0.0] * BANDS
        self.held = [zero(), zero()]
        self.level = [zero(), zero()]
        self.num, self.den = zero(), zero()
        self.corr = [zero(), zero()]
        self.der = [zero(), zero()]
        self.smooth = [zero(), zero()]
        self.prev = [zero(), zero()]


def frame_values(k, ch, ref, test, passes):
    power = []
    for x in (ref, test):
        spectrum = fft([k.window[n] * x[n] for n in range(2048)])
        power.append([abs(spectrum[i]) ** 2 for i in range(1025)])
    weighted = [[power[s][i] * k.weight[i] for i in range(1025)] for s in range(2)]
    noise_spectrum = [(math.sqrt(weighted[0][i]) - math.sqrt(weighted[1][i])) ** 2 for i in range(1025)]
    pitch = [[max(k.band(weighted[s], b), 1e-12) + k.ein[b] for b in range(BANDS)] for s in range(2)]
    noise = [max(k.band(noise_spectrum, b), 1e-12) for b in range(BANDS)]
    e2 = [k.spread(pitch[s]) for s in range(2)]
    e = [[0.0] * BANDS, [0.0] * BANDS]
    for s in range(2):
        for z in range(BANDS):
            ch.held[s][z] = k.a[z] * ch.held[s][z] + (1 - k.a[z]) * e2[s][z]
            e[s][z] = max(e2[s][z], ch.held[s][z])

    def loudness(x):
        return 24 / BANDS * sum(max(0.0, k.lc[z] * ((1 - k.s[z] + k.s[z] * x[z] / k.thres[z]) ** 0.23 - 1)) for z in range(BANDS))

    mod = [[0.0] * BANDS, [0.0] * BANDS]
    for s in range(2):
        for z in range(BANDS):
            level = e2[s][z] ** 0.3
            ch.der[s][z] = k.b[z] * ch.der[s][z] + (1 - k.b[z]) * 46.875 * abs(level - ch.prev[s][z])
            ch.smooth[s][z] = k.b[z] * ch.smooth[s][z] + (1 - k.b[z]) * level
            ch.prev[s][z] = level
            mod[s][z] = ch.der[s][z] / (1 + ch.smooth[s][z] / 0.3)
    mr, mt = mod
    md1 = 100 / BANDS * sum(abs(mt[z] - mr[z]) / (1 + mr[z]) for z in range(BANDS))
    md2 = 100 / BANDS * sum((0.1 if mr[z] > mt[z] else 1.0) * abs(mt[z] - mr[z]) / (0.01 + mr[z]) for z in range(BANDS))
    mw = sum(ch.smooth[0][z] / (ch.smooth[0][z] + 100 * k.ein[z] ** 0.3) for z in range(BANDS))

    for s in range(2):
        for z in range(BANDS):
            ch.level[s][z] = k.b[z] * ch.level[s][z] + (1 - k.b[z]) * e[s][z]
    test_sum = sum(ch.level[1])
    cl = (sum(math.sqrt(ch.level[0][z] * ch.level[1][z]) for z in range(BANDS)) / test_sum) ** 2 if test_sum > 0 else 1.0
    er = [x / cl for x in e[0]] if cl > 1 else list(e[0])
    et = list(e[1]) if cl > 1 else [cl * x for x in e[1]]
    rr, rt = [0.0] * BANDS, [0.0] * BANDS
    for z in range(BANDS):
        ch.num[z] = k.b[z] * ch.num[z] + et[z] * er[z]
        ch.den[z] = k.b[z] * ch.den[z] + er[z] ** 2
        if ch.num[z] >= ch.den[z]:
            rr[z], rt[z] = 1.0, ch.den[z] / ch.num[z]
        else:
            rr[z], rt[z] = ch.num[z] / ch.den[z], 1.0
    for z in range(BANDS):
        lo, hi = max(0, z - 3), min(BANDS - 1, z + 4)
        ch.corr[0][z] = k.b[z] * ch.corr[0][z] + (1 - k.b[z]) * sum(rr[lo:hi + 1]) / (hi - lo + 1)
        ch.corr[1][z] = k.b[z] * ch.corr[1][z] + (1 - k.b[z]) * sum(rt[lo:hi + 1]) / (hi - lo + 1)
    epr = [er[z] * ch.corr[0][z] for z in range(BANDS)]
    ept = [et[z] * ch.corr[1][z] for z in range(BANDS)]
    nl = 0.0
    for z in range(BANDS):
        sr, st = 0.15 * mr[z] + 0.5, 0.15 * mt[z] + 0.5
        d = st * ept[z] - sr * epr[z]
        if d > 0:
            beta = math.exp(-1.5 * (ept[z] - epr[z]) / epr[z])
            nl += (k.ein[z] / st) ** 0.23 * ((1 + d / (sr * epr[z] * beta + k.ein[z])) ** 0.23 - 1)
    nmr = [noise[z] / (k.mask[z] * e[0][z]) for z in range(BANDS)]

    floor = max(power[1][921:1024])
    bw_ref = bw_test = 0
    i = next((i for i in range(920, -1, -1) if power[0][i] >= 10 * floor), None)
    if i is not None:
        bw_ref = i + 1
        j = next((j for j in range(i, -1, -1) if power[1][j] >= 10 ** 0.5 * floor), None)
        bw_test = 0 if j is None else j + 1

    pc, qc = [], []
    for z in range(BANDS):
        lr, lt = 10 * math.log10(e[0][z]), 10 * math.log10(e[1][z])
        diff = lr - lt
        level = 0.3 * max(lr, lt) + 0.7 * lt
        step = (5.95072 * (6.39468 / level) ** 1.71332 + 9.01033e-11 * level ** 4 + 5.05622e-6 * level ** 3
                - 0.00102438 * level ** 2 + 0.0550197 * level - 0.198719) if level > 0 else 1e30
        pc.append(1 - 10 ** (-math.log10(2) * (abs(diff) / step) ** (4 if diff > 0 else 6)))
        qc.append(abs(math.trunc(diff)) / step)

    ehs = -1.0
    if passes:
        d = [math.log2(max(1e-30, power[1][j + 1]) / max(1e-30, power[0][j + 1])) for j in range(512)]
        energy = lambda l: sum(v * v for v in d[l:l + 256])
        e0 = energy(0)
        corr = [1.0]
        for l in range(1, 256):
            product = e0 * energy(l)
            corr.append(sum(d[i] * d[i + l] for i in range(256)) / math.sqrt(product) if product > 0 else 1.0)
        mean = sum(corr) / 256
        window = [(1 - math.cos(2 * math.pi * l / 255)) * math.sqrt(8 / 3) / 512 for l in range(256)]
        spectrum = fft([(corr[l] - mean) * window[l] for l in range(256)])
        p = [abs(spectrum[f]) ** 2 for f in range(129)]
        rise = next((f for f in range(1, 129) if p[f] > p[f - 1]), None)
        ehs = 0.0 if rise is None else max(p[rise:])
    values = [md1, md2, mw, max(0.0, 24 / BANDS * nl), bw_ref, bw_test, sum(nmr) / BANDS, max([0.0] + nmr), ehs,
              loudness(e[0]), loudness(e[1])]
    return values, pc, qc


def main():
    with open(sys.argv[1], 'rb') as f:
        channels, samples = struct.unpack('<ii', f.read(8))
        planes = [struct.unpack('<%df' % samples, f.read(4 * samples)) for _ in range(2 * channels)]
    with open(sys.argv[2]) as f:
        stored = [[float(v) for v in line.split()] for line in f if line.strip()]
    k = Constants()
    state = [Channel() for _ in range(channels)]
    bad = 0
    for fr, row in enumerate(stored):
        end = fr * 1024 + 2048
        frames = [(planes[c][end - 2048:end], planes[channels + c][end - 2048:end]) for c in range(channels)]
        passes = any(sum((32768 * v) ** 2 for v in x[1024:]) >= 8000 for pair in frames for x in pair)
        expected, pcs, qcs = [], [], []
        for c in range(channels):
            values, pc, qc = frame_values(k, state[c], frames[c][0], frames[c][1], passes)
            expected += values
            pcs.append(pc)
            qcs.append(qc)
        pc = [max(p[z] for p in pcs) for z in range(BANDS)]
        qc = [max(q[z] for q in qcs) for z in range(BANDS)]
        expected += [1 - math.prod(1 - p for p in pc), sum(qc), 1.0 if passes else 0.0]
        for i, (got, want) in enumerate(zip(row, expected)):
            if abs(got - want) > 1e-9 * max(1.0, abs(want)):
                print('frame %d value %d: model %.17g, check %.17g' % (fr, i, got, want))
                bad += 1
        if len(row) != len(expected):
            print('frame %d: %d values, expected %d' % (fr, len(row), len(expected)))
            bad += 1
    print('%d frames checked, %d differences' % (len(stored), bad))
    return 1 if bad or not stored else 0


if __name__ == '__main__':
    sys.exit(main())
