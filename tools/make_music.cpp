// SPDX-License-Identifier: GPL-3.0-or-later
// Writes Quorrel's title and level music as a 16-bit stereo WAV on stdout:
// 24 bars at 100 beats a minute (57.6 s) in A minor, our own synthesis only.
// The piece is rendered on a ring: every tail that runs past the end wraps to
// the start, so the loop has no seam. tools/make_music.sh encodes it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 60.0 / 100.0;
constexpr int kBars = 24;
constexpr double kLength = kBars * 4 * kBeat;
constexpr double kPi = 3.14159265358979323846;

const size_t kFrames = static_cast<size_t>(kLength * kRate);
std::vector<double> left(kFrames), right(kFrames);

double midiToHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Adds a mono signal at a time and pan, wrapping around the end.
template <typename F>
void addVoice(double start, double duration, double pan, F sample)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(duration * kRate);
    const double l = std::cos(pan * kPi / 2), r = std::sin(pan * kPi / 2);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double s = sample(t);
        const size_t at = (first + i) % kFrames;
        left[at] += s * l;
        right[at] += s * r;
    }
}

double envelope(double t, double attack, double hold, double release)
{
    if (t < attack)
        return t / attack;
    if (t < attack + hold)
        return 1.0;
    const double x = (t - attack - hold) / release;
    return x < 1.0 ? (1.0 - x) * (1.0 - x) : 0.0;
}

void pad(double start, double beats, const std::vector<int>& notes)
{
    const double d = beats * kBeat;
    for (size_t k = 0; k < notes.size(); ++k) {
        const double f = midiToHz(notes[k]);
        const double pan = 0.3 + 0.4 * static_cast<double>(k) / notes.size();
        addVoice(start, d + 1.5, pan, [=](double t) {
            const double e = envelope(t, 0.8, d - 0.8, 1.5);
            const double vibrato = 1.0 + 0.002 * std::sin(2 * kPi * 4.5 * t);
            double s = 0;
            for (int h = 1; h <= 4; ++h)  // soft, hollow timbre: odd harmonics stronger
                s += std::sin(2 * kPi * f * h * vibrato * t + h) / (h * (h % 2 ? 1.0 : 2.5));
            return 0.035 * e * s;
        });
    }
}

void pluck(double start, int note, double gain, double pan)
{
    const double f = midiToHz(note);
    addVoice(start, 1.6, pan, [=](double t) {
        const double e = std::exp(-t * 3.2) * std::min(1.0, t * 400.0);
        const double bright = std::exp(-t * 7.0);
        const double s = std::sin(2 * kPi * f * t) + 0.5 * bright * std::sin(4 * kPi * f * t) +
                         0.25 * bright * std::sin(6 * kPi * f * t);
        return gain * e * s;
    });
}

void bass(double start, double beats, int note)
{
    const double f = midiToHz(note);
    const double d = beats * kBeat;
    addVoice(start, d + 0.3, 0.5, [=](double t) {
        const double e = envelope(t, 0.02, d - 0.1, 0.3);
        return 0.16 * e * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
    });
}

void kick(double start)
{
    addVoice(start, 0.35, 0.5, [](double t) {
        const double phase = 2 * kPi * (45.0 * t + 60.0 * (1 - std::exp(-t * 30.0)) / 30.0);
        return 0.35 * std::exp(-t * 11.0) * std::sin(phase);
    });
}

void hat(double start, double gain, double pan)
{
    uint32_t seed = static_cast<uint32_t>(start * 1000) * 2654435761u + 1;
    double previous = 0;
    addVoice(start, 0.08, pan, [=](double t) mutable {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / (1 << 24) * 2 - 1;
        const double high = noise - previous;  // a crude high-pass
        previous = noise;
        return gain * std::exp(-t * 60.0) * high;
    });
}

}  // namespace

int main()
{
    // Am, F, C, G: a two-bar harmony each, an eight-bar phrase, played three times.
    const int roots[4] = {57, 53, 48, 55};
    const std::vector<int> chords[4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67}};
    // The tune of the third phrase: {note, start beat, length in beats}.
    const int melody[][3] = {
        {76, 0, 2}, {74, 2, 1}, {72, 3, 1}, {71, 4, 3}, {69, 7, 1},
        {72, 8, 2}, {69, 10, 1}, {65, 11, 1}, {67, 12, 4},
        {64, 16, 2}, {67, 18, 1}, {72, 19, 1}, {71, 20, 2}, {72, 22, 1}, {74, 23, 1},
        {76, 24, 3}, {74, 27, 1}, {71, 28, 4},
    };

    for (int bar = 0; bar < kBars; ++bar) {
        const int phrase = bar / 8;
        const int harmony = (bar % 8) / 2;
        const double t0 = bar * 4 * kBeat;
        if (bar % 2 == 0)
            pad(t0, 8, chords[harmony]);
        // Arpeggio from the second phrase on, up and down the chord.
        if (phrase >= 1) {
            static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
            for (int e = 0; e < 8; ++e) {
                const int note = chords[harmony][order[e]] + 12;
                pluck(t0 + e * kBeat / 2, note, 0.07, e % 2 ? 0.7 : 0.3);
            }
        }
        // Bass: root on 1, fifth on 3, a passing octave on 4 and.
        bass(t0, 2, roots[harmony] - 12);
        bass(t0 + 2 * kBeat, 1.5, roots[harmony] - 5);
        bass(t0 + 3.5 * kBeat, 0.5, roots[harmony]);
        // Light drums under the second and third phrases.
        if (phrase >= 1) {
            kick(t0);
            kick(t0 + 2.5 * kBeat);
            for (int e = 0; e < 8; ++e)
                hat(t0 + e * kBeat / 2, e % 2 ? 0.05 : 0.08, 0.6);
        }
    }
    for (const auto& m : melody) {  // the tune over the third phrase, with a faint octave
        const double start = (16 * 4 + m[1]) * kBeat;
        pluck(start, m[0], 0.12, 0.5);
        pluck(start, m[0] + 12, 0.03, 0.45);
    }

    // A short ring delay for space; it wraps like everything else.
    const size_t delay = static_cast<size_t>(kBeat * 0.75 * kRate);
    std::vector<double> l2 = left, r2 = right;
    for (int echo = 1; echo <= 3; ++echo) {
        const double g = std::pow(0.3, echo);
        for (size_t i = 0; i < kFrames; ++i) {
            l2[(i + echo * delay) % kFrames] += g * right[i];
            r2[(i + echo * delay) % kFrames] += g * left[i];
        }
    }

    double peak = 1e-9;
    for (size_t i = 0; i < kFrames; ++i)
        peak = std::max(peak, std::max(std::abs(l2[i]), std::abs(r2[i])));
    const double gain = 0.85 / peak;

    const uint32_t dataBytes = static_cast<uint32_t>(kFrames * 4);
    auto put32 = [](uint32_t v) { std::fwrite(&v, 4, 1, stdout); };
    auto put16 = [](uint16_t v) { std::fwrite(&v, 2, 1, stdout); };
    std::fwrite("RIFF", 1, 4, stdout);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, stdout);
    put32(16);
    put16(1);
    put16(2);
    put32(kRate);
    put32(kRate * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, stdout);
    put32(dataBytes);
    for (size_t i = 0; i < kFrames; ++i) {
        const int16_t l = static_cast<int16_t>(std::lround(l2[i] * gain * 32767));
        const int16_t r = static_cast<int16_t>(std::lround(r2[i] * gain * 32767));
        std::fwrite(&l, 2, 1, stdout);
        std::fwrite(&r, 2, 1, stdout);
    }
    return 0;
}
