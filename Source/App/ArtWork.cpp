/*
 * Draws the program's small pictures in code and saves them as image files. pictures() pairs each
 * file name with a function that draws it; install() walks that list, draws what is needed and
 * passes each image to writeImage(). The draw functions keep no state and depend only on their
 * arguments and, for lettering, the interface typeface, so they can be called in any order.
 */
#include "App/ArtWork.h"
#include "App/AtomicWrite.h"
#include "Platform/UiTypeface.h"

namespace
{
    const juce::Colour brandDeep  (0xff3a1c71);
    const juce::Colour brandMid   (0xffd76d77);
    const juce::Colour brandLight (0xffffaf7b);

    // Uses the interface typeface if there is one and the default font otherwise, so text still
    // appears without it.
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
        // For the splash box of 48 by 52 at (24, 24) this is 15.36 wide and 26 high, starting at
        // (40.32, 29.2). The corner radius is half the width, which rounds the ends fully.
        const juce::Rectangle<float> capsule (cx - w * 0.16f, area.getY() + h * 0.10f, w * 0.32f, h * 0.50f);
        g.fillRoundedRectangle (capsule, w * 0.16f);

        juce::Path cradle;
        // JUCE measures arc angles clockwise from twelve o'clock, so half pi to one and a half pi
        // runs from the right through the bottom to the left: a cup open at the top.
        cradle.addCentredArc (cx, area.getY() + h * 0.42f, w * 0.27f, h * 0.27f, 0.0f,
                              juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi * 3.0f, true);
        g.strokePath (cradle, juce::PathStrokeType (w * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The stem starts at 0.69, the lowest point of the arc (0.42 + 0.27), and ends at 0.83,
        // just inside the foot that begins at 0.82, so no gap shows.
        g.fillRect (cx - w * 0.03f, area.getY() + h * 0.69f, w * 0.06f, h * 0.14f);
        g.fillRoundedRectangle (cx - w * 0.18f, area.getY() + h * 0.82f, w * 0.36f, h * 0.06f, h * 0.03f);
    }

    // Encodes into memory first, so a failed encoding never touches the file on disk. The
    // extension picks the format: jpg gives JPEG, any other name gets PNG data.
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


    // Holds a function rather than a finished image, so listing the pictures costs no drawing.
    struct Picture
    {
        const char* fileName;
        std::function<juce::Image()> draw;
    };

    // These names are what install() looks for on disk; renaming one leaves the old file in place
    // and adds a new one.
    std::vector<Picture> pictures()
    {
        return {
            { "init-dlg.jpg",  [] { return ArtWork::drawSplash(); } },
            { "win-icon.png",  [] { return ArtWork::drawAppIcon (64); } },
            { "tray-icon.png", [] { return ArtWork::drawAppIcon (32); } },
            { "portrait.png",  [] { return ArtWork::drawPortrait(); } },
            { "win-icon-20x20.png",  [] { return ArtWork::drawModeIcon (false); } },
            { "asio-icon-20x20.png", [] { return ArtWork::drawModeIcon (true); } },
            { "yunjijia.png",        [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::effectRack, true); } },
            { "yunjijia-grey.png",   [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::effectRack, false); } },
            { "hecaisheng.png",      [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::cheerSounds, true); } },
            { "hecaisheng-grey.png", [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::cheerSounds, false); } },
            { "jiaocheng.png",       [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::news, true); } },
            { "jiaocheng-grey.png",  [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::news, false); } },
            { "xiazaixiang.png",     [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::downloads, true); } },
            { "xiazaixiang-grey.png",[] { return ArtWork::drawNavIcon (ArtWork::NavIcon::downloads, false); } },
            { "record-studio-left-icon.png",      [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::recordStudio, true); } },
            { "record-studio-left-icon-grey.png", [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::recordStudio, false); } },
            { "setting-icon.png",      [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::settings, true); } },
            { "setting-icon-grey.png", [] { return ArtWork::drawNavIcon (ArtWork::NavIcon::settings, false); } },
            { "down-sound-icon.png",  [] { return ArtWork::drawDownloadKindIcon (false); } },
            { "down-effect-icon.png", [] { return ArtWork::drawDownloadKindIcon (true); } },
            { "success-icon.png",     [] { return ArtWork::drawDownloadStatusIcon (true); } },
            { "fail-icon.png",        [] { return ArtWork::drawDownloadStatusIcon (false); } },
            { "save-record-icon.png",  [] { return ArtWork::drawSaveRecordIcon(); } },
        };
    }

    // Returns how many files were written. A picture that cannot be encoded or saved is left out
    // of the count and the rest still get their turn; 0 can mean that nothing was missing or that
    // the folder could not be made.
    int install (const juce::File& folder, bool replace)
    {
        if (! folder.createDirectory())
            return 0;

        int written = 0;
        for (auto& picture : pictures())
        {
            const auto file = folder.getChildFile (picture.fileName);
            // The tests run left to right, so with replace off an existing file is neither drawn
            // nor overwritten.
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
        // No alpha channel: the gradient fills the whole area and the picture is saved as JPEG,
        // which cannot hold transparency.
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
        // The disc and the microphone box share the centre (48, 50); moving one means moving the
        // other.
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

    // Everything scales with size, so 64 gives a corner radius of about 14 and 32 about 7. The
    // microphone box leaves equal margins left and right, and equal ones above and below.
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

    // One switch draws the navigation icons on the same canvas with a shared colour and stroke.
    // The grey and coloured versions have the same shape, so they can be swapped without a jump.
    juce::Image drawNavIcon (NavIcon which, bool coloured)
    {
        // Drawn at 4x and scaled down, for smooth edges at 30 × 30.
        constexpr int size = 120;
        juce::Image big (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (big);
            const float s = (float) size;
            const auto colour = coloured ? juce::Colour (0xffffb347) : juce::Colour (0xff9a9a9a);
            const juce::PathStrokeType stroke (s * 0.075f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            g.setColour (colour);

            switch (which)
            {
                case NavIcon::effectRack:
                {
                    // Three faders.
                    for (int i = 0; i < 3; ++i)
                    {
                        const float x = s * (0.25f + 0.25f * (float) i);
                        juce::Path track;
                        track.startNewSubPath (x, s * 0.14f);
                        track.lineTo (x, s * 0.86f);
                        g.strokePath (track, stroke);
                        const float knobY = s * (i == 0 ? 0.62f : i == 1 ? 0.32f : 0.52f);
                        g.fillRoundedRectangle (x - s * 0.1f, knobY - s * 0.07f, s * 0.2f, s * 0.14f, s * 0.04f);
                    }
                    break;
                }

                case NavIcon::cheerSounds:
                {
                    // A party horn with confetti.
                    juce::Path horn;
                    horn.startNewSubPath (s * 0.14f, s * 0.86f);
                    horn.lineTo (s * 0.34f, s * 0.36f);
                    horn.lineTo (s * 0.64f, s * 0.66f);
                    horn.closeSubPath();
                    g.fillPath (horn.createPathWithRoundedCorners (s * 0.04f));
                    // Each triple is centre x, centre y and radius: 0.62, 0.22, 0.06 is a circle
                    // around (74.4, 26.4) with radius 7.2. The first one names the tuple type,
                    // which the bare braces after it rely on.
                    for (auto [x, y, r] : { std::tuple { 0.62f, 0.22f, 0.06f }, { 0.82f, 0.38f, 0.05f },
                                            { 0.78f, 0.14f, 0.04f }, { 0.46f, 0.16f, 0.04f }, { 0.86f, 0.62f, 0.045f } })
                        g.fillEllipse (s * (x - r), s * (y - r), s * r * 2.0f, s * r * 2.0f);
                    break;
                }

                case NavIcon::news:
                {
                    // An open book.
                    juce::Path book;
                    // The outline starts at the top of the spine, runs round the left page and
                    // then the right one back to the start; the last line draws the spine itself.
                    book.startNewSubPath (s * 0.5f, s * 0.3f);
                    book.quadraticTo (s * 0.3f, s * 0.18f, s * 0.1f, s * 0.24f);
                    book.lineTo (s * 0.1f, s * 0.8f);
                    book.quadraticTo (s * 0.3f, s * 0.74f, s * 0.5f, s * 0.86f);
                    book.quadraticTo (s * 0.7f, s * 0.74f, s * 0.9f, s * 0.8f);
                    book.lineTo (s * 0.9f, s * 0.24f);
                    book.quadraticTo (s * 0.7f, s * 0.18f, s * 0.5f, s * 0.3f);
                    book.lineTo (s * 0.5f, s * 0.86f);
                    g.strokePath (book, stroke);
                    break;
                }

                case NavIcon::downloads:
                {
                    // Three separate strokes in one path: shaft, head and tray. Each
                    // startNewSubPath lifts the pen; without it a line would join the pieces.
                    juce::Path arrow;
                    arrow.startNewSubPath (s * 0.5f, s * 0.12f);
                    arrow.lineTo (s * 0.5f, s * 0.62f);
                    arrow.startNewSubPath (s * 0.28f, s * 0.42f);
                    arrow.lineTo (s * 0.5f, s * 0.64f);
                    arrow.lineTo (s * 0.72f, s * 0.42f);
                    arrow.startNewSubPath (s * 0.14f, s * 0.66f);
                    arrow.lineTo (s * 0.14f, s * 0.86f);
                    arrow.lineTo (s * 0.86f, s * 0.86f);
                    arrow.lineTo (s * 0.86f, s * 0.66f);
                    g.strokePath (arrow, stroke);
                    break;
                }

                case NavIcon::recordStudio:
                {
                    g.drawEllipse (s * 0.1f, s * 0.1f, s * 0.8f, s * 0.8f, s * 0.075f);
                    // Only the dot turns red in the coloured version; the ring has already been
                    // drawn in the shared colour.
                    g.setColour (coloured ? juce::Colour (0xffff5a5a) : colour);
                    g.fillEllipse (s * 0.3f, s * 0.3f, s * 0.4f, s * 0.4f);
                    break;
                }

                case NavIcon::settings:
                {
                    // A gear: eight teeth around a ring.
                    juce::Path gear;
                    for (int i = 0; i < 8; ++i)
                    {
                        juce::Path tooth;
                        // The tooth is built above the origin, reaching from 0.24 to 0.44 of the
                        // size away from it, so the turn goes round the gear's centre. Moving it
                        // to the middle has to come after the turn.
                        tooth.addRoundedRectangle (-s * 0.08f, -s * 0.44f, s * 0.16f, s * 0.2f, s * 0.03f);
                        tooth.applyTransform (juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::twoPi / 8.0f)
                                                  .translated (s * 0.5f, s * 0.5f));
                        gear.addPath (tooth);
                    }
                    g.fillPath (gear);
                    // The ring's radius is 0.26 with a line of 0.12, so it covers 0.20 to 0.32 and
                    // takes in the inner ends of the teeth.
                    g.drawEllipse (s * 0.24f, s * 0.24f, s * 0.52f, s * 0.52f, s * 0.12f);
                    break;
                }
            }
        }
        return big.rescaled (30, 30, juce::Graphics::highResamplingQuality);
    }

    juce::Image drawPortrait()
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff6b6f76));
        g.fillEllipse (0.0f, 0.0f, 40.0f, 40.0f);
        g.setColour (juce::Colour (0xffd9dce1));
        g.fillEllipse (13.0f, 7.0f, 14.0f, 14.0f);
        juce::Path shoulders;
        // The arc runs from nine o'clock over the top to three o'clock, with its peak at y = 25,
        // below the head that ends at 21. Filling closes it with a straight edge at 36.
        shoulders.addCentredArc (20.0f, 36.0f, 13.0f, 11.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                                 juce::MathConstants<float>::halfPi, true);
        g.fillPath (shoulders);
        return image;
    }

    juce::Image drawDownloadKindIcon (bool effect)
    {
        juce::Image image (juce::Image::ARGB, 20, 50, true);
        juce::Graphics g (image);
        g.setColour (effect ? juce::Colour (0xff7e57c2) : juce::Colour (0xffef6c00));
        g.fillRoundedRectangle (0.0f, 0.0f, 20.0f, 50.0f, 5.0f);
        // Squares off the right-hand corners by painting over the right half, so just the left
        // ones stay rounded.
        g.fillRect (10.0f, 0.0f, 10.0f, 50.0f);
        g.setColour (juce::Colours::white);
        if (effect)
        {
            // Three sliders: the rack.
            for (int i = 0; i < 3; ++i)
            {
                const float x = 5.0f + (float) i * 5.0f;
                g.drawLine (x, 15.0f, x, 35.0f, 1.2f);
                g.fillEllipse (x - 2.0f, i == 1 ? 28.0f : 18.0f, 4.0f, 4.0f);
            }
        }
        else
        {
            // A note: the cheer sound.
            g.fillEllipse (4.0f, 29.0f, 7.0f, 6.0f);
            g.drawLine (10.5f, 31.0f, 10.5f, 16.0f, 1.5f);
            g.drawLine (10.5f, 16.0f, 15.0f, 19.0f, 1.5f);
        }
        return image;
    }

    juce::Image drawDownloadStatusIcon (bool ok)
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        g.setColour (ok ? juce::Colour (0xff2e9d4f) : juce::Colour (0xffd83b3b));
        g.fillEllipse (1.0f, 1.0f, 18.0f, 18.0f);
        g.setColour (juce::Colours::white);
        juce::Path mark;
        if (ok)
        {
            mark.startNewSubPath (5.5f, 10.5f);
            mark.lineTo (8.5f, 13.5f);
            mark.lineTo (14.5f, 6.5f);
        }
        else
        {
            mark.startNewSubPath (6.5f, 6.5f);
            mark.lineTo (13.5f, 13.5f);
            // A new sub-path, or the cross would get an extra line down its right side.
            mark.startNewSubPath (13.5f, 6.5f);
            mark.lineTo (6.5f, 13.5f);
        }
        g.strokePath (mark, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    juce::Image drawModeIcon (bool asio)
    {
        // The ASIO picture is 40 wide to make room for the word, although its file name says
        // 20x20; code that places it should go by the image's own width.
        juce::Image image (juce::Image::ARGB, asio ? 40 : 20, 20, true);
        juce::Graphics g (image);
        g.setColour (asio ? juce::Colour (0xffe2574c) : juce::Colour (0xff3b7dd8));
        g.fillRoundedRectangle (image.getBounds().toFloat().reduced (1.0f), 3.0f);
        g.setColour (juce::Colours::white);

        if (asio)
        {
            g.setFont (uiFont (11.0f, juce::Font::bold));
            g.drawText ("JACK", image.getBounds(), juce::Justification::centred);
            return image;
        }

        // A loudspeaker with one sound wave: the desktop's own sound server.
        juce::Path speaker;
        speaker.startNewSubPath (4.0f, 8.0f);
        speaker.lineTo (7.0f, 8.0f);
        speaker.lineTo (11.0f, 4.5f);
        speaker.lineTo (11.0f, 15.5f);
        speaker.lineTo (7.0f, 12.0f);
        speaker.lineTo (4.0f, 12.0f);
        speaker.closeSubPath();
        g.fillPath (speaker);

        juce::Path wave;
        // From 0.6 to pi - 0.6, about 34 to 146 degrees, the arc is even about three o'clock, so
        // the wave bulges to the right of the speaker.
        wave.addCentredArc (11.0f, 10.0f, 4.5f, 4.5f, 0.0f, 0.6f, juce::MathConstants<float>::pi - 0.6f, true);
        g.strokePath (wave, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    juce::Image drawSaveRecordIcon()
    {
        // A floppy disk, drawn at 4x for smooth edges at 20 × 20.
        constexpr float s = 80.0f;
        juce::Image big (juce::Image::ARGB, (int) s, (int) s, true);
        {
            juce::Graphics g (big);
            g.setColour (juce::Colour (0xff3b7dd8));
            juce::Path body;
            body.startNewSubPath (s * 0.08f, s * 0.08f);
            body.lineTo (s * 0.76f, s * 0.08f);
            // This slanted line cuts off the upper right corner. The rounding below has a radius
            // of 4.8 pixels, 1.2 after scaling.
            body.lineTo (s * 0.92f, s * 0.24f);
            body.lineTo (s * 0.92f, s * 0.92f);
            body.lineTo (s * 0.08f, s * 0.92f);
            body.closeSubPath();
            g.fillPath (body.createPathWithRoundedCorners (s * 0.06f));

            g.setColour (juce::Colours::white);
            g.fillRoundedRectangle (s * 0.24f, s * 0.08f, s * 0.46f, s * 0.26f, s * 0.03f);
            g.fillRoundedRectangle (s * 0.2f, s * 0.5f, s * 0.6f, s * 0.34f, s * 0.04f);
            // Back to the body colour: the slot lies on the white shutter (0.12 to 0.30 within
            // 0.08 to 0.34), so it has to be painted after it.
            g.setColour (juce::Colour (0xff3b7dd8));
            g.fillRect (s * 0.54f, s * 0.12f, s * 0.1f, s * 0.18f);
        }
        return big.rescaled (20, 20, juce::Graphics::highResamplingQuality);
    }

    // Keeps files that are already there, so pictures changed by hand survive; installAll() below
    // overwrites them.
    int installMissing (const juce::File& imagesFolder) { return install (imagesFolder, false); }
    int installAll (const juce::File& imagesFolder)     { return install (imagesFolder, true); }
}
