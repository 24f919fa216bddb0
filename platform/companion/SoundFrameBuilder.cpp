/*
 * Computes the frames the header describes with a real FFT from kissfft. Push appends cleaned
 * samples to a sliding history; each time the history fills a window, Emit windows it, transforms
 * it, sums each band's weighted bin powers and writes the signed loudness into a frame. The
 * constructor fixes everything that depends on the rate up front (window, hop, full-scale power,
 * transform set-up and the bin-to-band weights), so the work per frame is one transform and the
 * band sums.
 */
#include "companion/SoundFrameBuilder.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ivra::companion {
namespace {

constexpr size_t kWindowAt48k = 2048;
constexpr size_t kHopAt48k = 512;
constexpr double kReferenceRate = 48000.0;

// Strips every factor of 2, 3 and 5: 1920 ends at 1, while 1890 ends at 7. It needs n > 0, which
// the caller's loop from 2 ensures.
bool OnlyTwoThreeFive(size_t n) {
    for (size_t factor : {2, 3, 5}) {
        while (n % factor == 0) n /= factor;
    }
    return n == 1;
}

}  // namespace

struct SoundFrameBuilder::Transform {
    kiss_fftr_cfg config = nullptr;
    std::vector<kiss_fft_cpx> spectrum;
    ~Transform() { kiss_fftr_free(config); }
};

size_t SoundFrameBuilder::WindowSizeFor(uint32_t sampleRate) {
    // At 44100 Hz the wanted length is 1881.6. The nearest even 2-3-5 length is 1920, which is
    // 38.4 away, against 62.4 for 1944 and 81.6 for 1800. The strict < keeps the smaller length on
    // a tie.
    const double wanted = static_cast<double>(kWindowAt48k) * sampleRate / kReferenceRate;
    size_t best = 2;
    for (size_t n = 2; n <= static_cast<size_t>(wanted * 2) + 2; n += 2) {
        if (OnlyTwoThreeFive(n) &&
            std::abs(static_cast<double>(n) - wanted) < std::abs(static_cast<double>(best) - wanted)) {
            best = n;
        }
    }
    return best;
}

// The hop scales with the rate and is rounded: 44100 Hz gives 470.4, so 470. It is at least 1, so
// Push always shrinks the history.
SoundFrameBuilder::SoundFrameBuilder(uint32_t sampleRate)
    : sampleRate_(sampleRate),
      hop_(std::max<size_t>(1, static_cast<size_t>(std::lround(kHopAt48k * sampleRate / kReferenceRate)))),
      transform_(std::make_unique<Transform>()) {
    if (sampleRate == 0) throw std::invalid_argument("a sample rate of 0");
    const size_t size = WindowSizeFor(sampleRate);
    window_.resize(size);
    double squares = 0;
    for (size_t n = 0; n < size; ++n) {
        // Periodic Hann.
        window_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / size));
        squares += static_cast<double>(window_[n]) * window_[n];
    }
    // A sine of amplitude 1 puts N x sum(w^2) / 4 into the bins above 0
    // (Parseval, half of its power on each side of the spectrum).
    fullScalePower_ = static_cast<double>(size) * squares / 4.0;
    transform_->config = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    if (!transform_->config) throw std::runtime_error("cannot set up the sound transform");
    transform_->spectrum.resize(size / 2 + 1);

    // Bin k covers (k - 1/2) .. (k + 1/2) times the bin width; a band takes
    // the part of each bin it overlaps, so narrow low bands still see the
    // bin their frequencies fall in, and a bin's power is counted once.
    const double binHz = static_cast<double>(sampleRate) / size;
    // The ratio is about 1.2855, so band 0 spans 30 to 38.6 Hz. At 48 kHz a bin is 23.4375 Hz
    // wide: bin 1 (11.7 to 35.2 Hz) adds 0.22 of its power and bin 2 adds 0.146. The loop starts
    // at bin 1, so the constant (0 Hz) bin never counts.
    const double ratio = std::pow(kHighestHz / kLowestHz, 1.0 / kBands);
    for (size_t band = 0; band < kBands; ++band) {
        const double low = kLowestHz * std::pow(ratio, static_cast<double>(band));
        const double high = low * ratio;
        for (size_t bin = 1; bin <= size / 2; ++bin) {
            const double binLow = (static_cast<double>(bin) - 0.5) * binHz;
            const double binHigh = binLow + binHz;
            const double overlap = std::min(high, binHigh) - std::max(low, binLow);
            if (overlap > 0) bands_[band].push_back({bin, overlap / binHz});
        }
    }
    // Silence before the first samples, so the first frame comes one hop in.
    history_.assign(size - hop_, 0.0f);
    windowed_.resize(size);
}

SoundFrameBuilder::~SoundFrameBuilder() = default;

void SoundFrameBuilder::Push(std::span<const float> samples, const FrameSink& frame) {
    const size_t size = window_.size();
    for (float sample : samples) {
        // NaN and infinite samples become silence, and samples outside -1..1 are clipped.
        history_.push_back(std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f);
        if (history_.size() < size) continue;
        Emit(frame);
        // The hop's oldest samples go, leaving size - hop, so the next frame comes after another
        // hop of samples.
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(hop_));
    }
}

void SoundFrameBuilder::Emit(const FrameSink& frame) {
    const size_t size = window_.size();
    for (size_t n = 0; n < size; ++n) windowed_[n] = history_[n] * window_[n];
    kiss_fftr(transform_->config, windowed_.data(), transform_->spectrum.data());

    light::SoundFrame values{};
    for (size_t band = 0; band < kBands; ++band) {
        double power = 0;
        for (const BinShare& share : bands_[band]) {
            const kiss_fft_cpx& bin = transform_->spectrum[share.bin];
            power += share.weight * (static_cast<double>(bin.r) * bin.r + static_cast<double>(bin.i) * bin.i);
        }
        int32_t loudness = 0;
        // A band with no power stays at 0, which keeps log10(0) out of the result.
        if (power > 0) {
            const double db = 10.0 * std::log10(power / fullScalePower_);
            // -70 dB maps to 0 and 0 dB to kFullScale; for example, -35 dB gives 35 / 70 x 720 =
            // 360. Louder than full scale clamps to 720.
            const double scaled = (db - kFloorDb) / -kFloorDb * kFullScale;
            loudness = static_cast<int32_t>(std::lround(std::clamp(scaled, 0.0, static_cast<double>(kFullScale))));
        }
        loudness_[band] = loudness;
        for (size_t k = 0; k < 4; ++k) values[5 * band + k] = sign_ * loudness;
    }
    // The sign flips on every frame, even when no sink is given.
    sign_ = -sign_;
    if (frame) frame(values);
}

}  // namespace ivra::companion
