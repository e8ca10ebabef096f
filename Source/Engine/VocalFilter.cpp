#include "Engine/VocalFilter.h"

namespace
{
    constexpr double sampleLimit = 2147483646.0;

    std::shared_ptr<VocalFilter> processFilter;   // accessed with std::atomic_load / atomic_store
}

double VocalFilter::Cascade::process (double x)
{
    for (size_t k = 0; k < sections.size(); ++k)
    {
        auto& s = sections[k];
        x *= gains[k];
        const auto w = x - s.a1 * s.w1 - s.a2 * s.w2;
        x = s.b0 * w + s.b1 * s.w1 + s.b2 * s.w2;
        s.w2 = s.w1;
        s.w1 = w;
    }
    return x * gains[3];
}

VocalFilter::VocalFilter()
{
    // Elliptic responses, 1 dB pass-band ripple, at least 60 dB stop band (44100 Hz).
    highPass.sections = { { { 1.0, -1.99961161613464, 1.0, -1.98319923877716, 0.984938204288483 },
                            { 1.0, -1.99993813037872, 1.0, -1.89672601222992, 0.902845621109009 },
                            { 1.0, -1.99938142299652, 1.0, -1.99601697921753, 0.997189044952393 } } };
    highPass.gains = { 2.10277462005615, 21.9092445373535, 0.018203672021627, 1.0 };

    lowPass.sections = { { { 1.0, -1.9986252784729, 1.0, -1.99338626861572, 0.993690013885498 },
                           { 1.0, -1.99138867855072, 1.0, -1.98838150501251, 0.988463938236237 },
                           { 1.0, -1.99913680553436, 1.0, -1.99779438972473, 0.998248934745789 } } };
    lowPass.gains = { 0.468318969011307, 0.220794752240181, 0.00960045773536, 1.0 };
}

void VocalFilter::reset()
{
    for (auto* cascade : { &highPass, &lowPass })
        for (auto& s : cascade->sections)
            s.w1 = s.w2 = 0;
}

double VocalFilter::processFrame (double left, double right)
{
    const auto side = highPass.process (left - right);
    const auto low = lowPass.process (left);
    return side - low;
}

void VocalFilter::process (double* interleaved, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
    {
        auto* frame = interleaved + 2 * i;
        const auto out = std::trunc (juce::jlimit (-sampleLimit, sampleLimit, processFrame (frame[0], frame[1])));
        frame[0] = out;
        frame[1] = out;
    }
}

bool initVocalFilter (int type)
{
    if (type != 2)
        return false;

    std::atomic_store (&processFilter, std::make_shared<VocalFilter>());
    return true;
}

void releaseVocalFilter()
{
    std::atomic_store (&processFilter, std::shared_ptr<VocalFilter>());
}

std::shared_ptr<VocalFilter> getVocalFilter()
{
    return std::atomic_load (&processFilter);
}
