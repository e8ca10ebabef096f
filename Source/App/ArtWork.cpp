#include "App/ArtWork.h"
#include "App/AtomicWrite.h"
#include "Platform/UiTypeface.h"

namespace
{
    const juce::Colour brandDeep  (0xff3a1c71);
    const juce::Colour brandMid   (0xffd76d77);
    const juce::Colour brandLight (0xffffaf7b);

    juce::Font uiFont (float height, int style = juce::Font::plain)
    {
        if (auto face = getUiTypeface())
            return juce::Font (face).withHeight (height).withStyle (style);
        return juce::Font (height, style);
    }

    /** A stylised microphone with sound waves, in a box of the given bounds. */
    void drawMicrophone (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        const auto w = area.getWidth();
        const auto h = area.getHeight();
        const auto cx = area.getCentreX();

        g.setColour (colour);
        const juce::Rectangle<float> capsule (cx - w * 0.16f, area.getY() + h * 0.10f, w * 0.32f, h * 0.50f);
        g.fillRoundedRectangle (capsule, w * 0.16f);

        juce::Path cradle;
        cradle.addCentredArc (cx, area.getY() + h * 0.42f, w * 0.27f, h * 0.27f, 0.0f,
                              juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi * 3.0f, true);
        g.strokePath (cradle, juce::PathStrokeType (w * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.fillRect (cx - w * 0.03f, area.getY() + h * 0.69f, w * 0.06f, h * 0.14f);
        g.fillRoundedRectangle (cx - w * 0.18f, area.getY() + h * 0.82f, w * 0.36f, h * 0.06f, h * 0.03f);
    }

    bool writeImage (const juce::File& file, const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        bool encoded = false;

        if (file.hasFileExtension ("jpg"))
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.92f);
            encoded = jpeg.writeImageToStream (image, out);
        }
        else
        {
            juce::PNGImageFormat png;
            encoded = png.writeImageToStream (image, out);
        }

        return encoded && writeFileAtomically (file, out.getData(), out.getDataSize());
    }


    struct Picture
    {
        const char* fileName;
        std::function<juce::Image()> draw;
    };

    std::vector<Picture> pictures()
    {
        return {
            { "init-dlg.jpg",  [] { return ArtWork::drawSplash(); } },
            { "win-icon.png",  [] { return ArtWork::drawAppIcon (64); } },
            { "tray-icon.png", [] { return ArtWork::drawAppIcon (32); } },
        };
    }

    int install (const juce::File& folder, bool replace)
    {
        if (! folder.createDirectory())
            return 0;

        int written = 0;
        for (auto& picture : pictures())
        {
            const auto file = folder.getChildFile (picture.fileName);
            if ((replace || ! file.existsAsFile()) && writeImage (file, picture.draw()))
                ++written;
        }
        return written;
    }
}

namespace ArtWork
{
    juce::Image drawSplash()
    {
        juce::Image image (juce::Image::RGB, 300, 100, true);
        juce::Graphics g (image);

        g.setGradientFill (juce::ColourGradient (brandDeep, 0.0f, 0.0f, brandMid, 300.0f, 100.0f, false));
        g.fillAll();

        // Soft sound waves behind the text.
        g.setColour (brandLight.withAlpha (0.25f));
        for (int i = 0; i < 4; ++i)
        {
            juce::Path wave;
            wave.startNewSubPath (0.0f, 70.0f + (float) i * 6.0f);
            for (int x = 0; x <= 300; x += 6)
                wave.lineTo ((float) x, 70.0f + (float) i * 6.0f
                                            + 8.0f * std::sin ((float) x * 0.035f + (float) i * 0.9f));
            g.strokePath (wave, juce::PathStrokeType (1.4f));
        }

        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (16.0f, 18.0f, 64.0f, 64.0f);
        drawMicrophone (g, { 24.0f, 24.0f, 48.0f, 52.0f }, juce::Colours::white);

        g.setColour (juce::Colours::white);
        g.setFont (uiFont (30.0f, juce::Font::bold));
        g.drawText ("Zuvtone", 92, 16, 200, 36, juce::Justification::centredLeft);

        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.setFont (uiFont (14.0f));
        g.drawText (juce::String::fromUTF8 ("直播音效声卡助手 · 正在启动…"), 94, 54, 200, 22, juce::Justification::centredLeft);
        return image;
    }

    juce::Image drawAppIcon (int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        const auto s = (float) size;

        g.setGradientFill (juce::ColourGradient (brandDeep, 0.0f, 0.0f, brandMid, s, s, false));
        g.fillRoundedRectangle (0.0f, 0.0f, s, s, s * 0.22f);
        drawMicrophone (g, { s * 0.18f, s * 0.12f, s * 0.64f, s * 0.76f }, juce::Colours::white);
        return image;
    }

    int installMissing (const juce::File& imagesFolder) { return install (imagesFolder, false); }
    int installAll (const juce::File& imagesFolder)     { return install (imagesFolder, true); }
}
