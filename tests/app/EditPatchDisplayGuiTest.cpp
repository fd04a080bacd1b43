/*
 * Checks the Edit Patch page's picture of the synthesizer's display against colours the test
 * computes itself from the raw 4-bit picture bytes. Pictures go in either through drawScreenshot
 * or through the simulated synthesizer answering requests, and the view's 512 × 256 image is read
 * back one 4 × 4 square per display pixel. Anything that goes through the worker or timer is
 * driven by runTicks and polled with eventually, so no check assumes an immediate result.
 */
#include "support/EditPatchWindowRig.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

// The live view of the synthesizer's display on the Edit Patch page: how a picture is drawn and coloured,
// and the three display switches, through the whole window content.

namespace
{
using Bytes = std::vector<uint8_t>;

/** The colour of pixel (column, row) of a picture, computed here: 4-bit brightness, level sqrt(v / 15) of
    255, the foreground scaled by it, the background for 0. */
juce::Colour expectedColour (const Bytes& image, int column, int row, juce::uint32 fg, juce::uint32 bg)
{
    // Two pixels share a byte, low nibble first: byte 0 = 0x0F gives pixel (0, 0) level 15 and
    // pixel (1, 0) level 0; a 128-column row spans 64 bytes, so byte 64 starts row 1.
    const int p = row * 128 + column;
    const int v = p % 2 == 0 ? image[(size_t) p / 2] & 0x0F : image[(size_t) p / 2] >> 4;
    // Truncated, not rounded: v = 8 gives sqrt (8 / 15) × 255 ≈ 186.2, so 186.
    const int level = (int) (std::sqrt ((float) v) / std::sqrt (15.0f) * 255.0f);
    if (level == 0)
        return juce::Colour (bg);
    const juce::Colour f (fg);
    // Each channel is scaled and truncated on its own: yellow at level 186 gives red 255 / 255 ×
    // 186 = 186 = 0xBA, green the same, blue 0, which is the 0xFFBABA00 expected below.
    const auto scale = [level] (int c) { return (juce::uint8) (int) ((float) c / 255.0f * (float) level); };
    return juce::Colour (scale (f.getRed()), scale (f.getGreen()), scale (f.getBlue()));
}

/** Whether every 4 × 4 square of the view's image shows its pixel's colour, all over. */
bool showsPicture (const juce::Image& screen, const Bytes& image, juce::uint32 fg, juce::uint32 bg)
{
    const juce::Image::BitmapData data (screen, juce::Image::BitmapData::readOnly);
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 128; ++column)
        {
            const auto want = expectedColour (image, column, row, fg, bg);
            // Only three pixels of each square are sampled, two corners and one inside, and the
            // first mismatch ends the search, so a false result does not say where the picture
            // differs.
            for (const auto& [dx, dy] : { std::pair (0, 0), std::pair (3, 3), std::pair (1, 2) })
                if (data.getPixelColour (column * 4 + dx, row * 4 + dy) != want)
                    return false;
        }
    return true;
}

Bytes filled (uint8_t byte)
{
    // 4096 bytes at two pixels per byte fill the whole 128 × 64 picture.
    return Bytes (4096, byte);
}

Bytes patterned()
{
    Bytes image (4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (uint8_t) ((i * 7 + i / 64) & 0xFF);
    return image;
}

constexpr juce::uint32 yellow = 0xFFFFFF00, black = 0xFF000000;
} // namespace

TEST (EditPatchDisplay, LevelsFollowTheSquareRootOfTheBrightness)
{
    // The square-root law of expectedColour, one truncated level per brightness 0 to 15.
    const int levels[] = { 0, 65, 93, 114, 131, 147, 161, 174, 186, 197, 208, 218, 228, 237, 246, 255 };
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ (MainComponent::screenLevel (v), levels[v]) << v;
    EXPECT_EQ (MainComponent::screenPixelColour (186, juce::Colour (yellow), juce::Colour (black)).getARGB(),
               0xFFBABA00u);
}

TEST (EditPatchDisplay, PicturesAreDrawnPixelByPixelInTheDisplayColours)
{
    EditPatchWindowRig rig (false);
    auto& page = rig.page();
    const auto& screen = page.getScreenImage();
    const auto pixel = [&] (int column, int row) { return screen.getPixelAt (column * 4 + 2, row * 4 + 2).getARGB(); };

    const struct
    {
        const char* name;
        Bytes image;
    } cases[] = {
        { "all dark", filled (0x00) },
        { "all lit", filled (0xFF) },
        { "level 8", filled (0x88) },
        { "byte 0 = 0x0F",
          []
          {
              auto b = filled (0);
              b[0] = 0x0F;
              return b;
          }() },
        { "byte 64 = 0xF0",
          []
          {
              auto b = filled (0);
              b[64] = 0xF0;
              return b;
          }() },
        { "pattern", patterned() },
        { "dark first after lit",
          []
          {
              // Every pixel lit but (0, 0): byte 0 = 0xF0 makes the low nibble, pixel (0, 0), dark
              // and the high nibble, pixel (1, 0), lit; the two checks after the loop read this
              // last picture.
              auto b = filled (0xFF);
              b[0] = 0xF0;
              return b;
          }() },
    };
    for (const auto& c : cases)
    {
        page.drawScreenshot (c.image.data(), c.image.size());
        EXPECT_TRUE (showsPicture (screen, c.image, yellow, black)) << c.name;
    }
    EXPECT_EQ (pixel (0, 0), black);
    EXPECT_EQ (pixel (1, 0), yellow);

    // 0x88 puts level 8 in both nibbles, so every pixel has level 186.
    page.drawScreenshot (filled (0x88).data(), 4096);
    EXPECT_EQ (pixel (77, 33), 0xFFBABA00u);

    // Only a whole picture is drawn.
    page.drawScreenshot (filled (0x00).data(), 4095);
    // The 4095-byte all-dark call is ignored, so the level-8 picture is still there.
    EXPECT_EQ (pixel (77, 33), 0xFFBABA00u);

    // "blue LCD": the last picture again in its colours, and the next one too.
    rig.content->applyColours (rig.content->getBackgroundColour(), (int) ScreenColourStyle::blueLcd);
    // The view is redrawn from the last picture in blue on light blue without a new
    // drawScreenshot.
    EXPECT_TRUE (showsPicture (screen, filled (0x88), 0xFF0000FF, 0xFF8080FF));
    auto firstLit = filled (0);
    firstLit[0] = 0x0F;
    page.drawScreenshot (firstLit.data(), firstLit.size());
    // Level 15 gives the full foreground 0xFF0000FF, level 0 the background.
    EXPECT_EQ (pixel (0, 0), 0xFF0000FFu);
    EXPECT_EQ (pixel (1, 0), 0xFF8080FFu);
}

TEST (EditPatchDisplay, LiveViewShowsTheSynthesizersDisplayWhileOnAndShown)
{
    EditPatchWindowRig rig;
    const auto image = patterned();
    rig.synth.setScreen (image);
    const auto& screen = rig.page().getScreenImage();

    // Turning SC on also stores the liveScreenshot setting.
    rig.button ("SC").setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (rig.store().getBoolSetting (SettingId::liveScreenshot));
    ASSERT_TRUE (rig.eventually ([&] { return showsPicture (screen, image, yellow, black); }));
    for (const auto& size : { juce::Point<int> (1280, 736), juce::Point<int> (1900, 1060) })
    {
        rig.content->setSize (size.x, size.y);
        keepSnapshot (rig.content->createComponentSnapshot (rig.content->getLocalBounds()),
                      "editpatch-" + juce::String (size.x) + "x" + juce::String (size.y));
    }

    // Compressed replies draw the same.
    auto second = image;
    // Reversed so the second picture differs from the first and a stale view cannot pass.
    std::reverse (second.begin(), second.end());
    rig.synth.setScreenshotCompressed (true);
    rig.synth.setScreen (second);
    ASSERT_TRUE (rig.eventually ([&] { return showsPicture (screen, second, yellow, black); }));

    // Another tab: no more requests, the picture stays.
    rig.content->getTabs()->setCurrentTabIndex ((int) TabIndex::settings);
    // Five ticks let requests already under way finish before the records are cleared, so only
    // requests after the tab change are counted.
    rig.runTicks (5);
    rig.synth.clearRecords();
    // A new picture on the synthesizer: any request still made would change the view away from
    // second.
    rig.synth.setScreen (image);
    rig.runTicks (40);
    const auto requests = [&]
    {
        int n = 0;
        for (const auto& r : rig.synth.getReceived (ReceivedMessage::Kind::command))
            n += r.command == (uint8_t) SysExCommand::screenshotRequest ? 1 : 0;
        return n;
    };
    EXPECT_EQ (requests(), 0);
    EXPECT_TRUE (showsPicture (screen, second, yellow, black));

    // Back on the tab with the switch off: still none.
    rig.button ("SC").setToggleState (false, juce::sendNotification);
    rig.content->getTabs()->setCurrentTabIndex ((int) TabIndex::editPatch);
    // Forty ticks give the timer ample chance to request if it were going to.
    rig.runTicks (40);
    EXPECT_EQ (requests(), 0);
    EXPECT_TRUE (showsPicture (screen, second, yellow, black));
}

TEST (EditPatchDisplay, PageChangeAndMonitorSwitchesReachTheStatusAndLastARestart)
{
    EditPatchWindowRig rig;
    rig.button ("APC").setToggleState (true, juce::sendNotification);
    // Each switch sets one bit of the status flags: page change 1, monitor 2, both 3.
    EXPECT_TRUE (rig.eventually ([&] { return rig.synth.getLastStatusFlags() == 1; }));
    rig.button ("MON").setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (rig.eventually ([&] { return rig.synth.getLastStatusFlags() == 3; }));

    // After a restart APC and MON come back on and their flags are sent again, while SC starts
    // off.
    rig.restart();
    EXPECT_TRUE (rig.button ("APC").getToggleState());
    EXPECT_TRUE (rig.button ("MON").getToggleState());
    EXPECT_FALSE (rig.button ("SC").getToggleState());
    EXPECT_TRUE (rig.eventually ([&] { return rig.synth.getLastStatusFlags() == 3; }));
}
